// Missing shared data: a skip on a developer's machine, a failure under CI,
// and nothing at all when the data is there.
#include "tests/support/sharedskip.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

void needs(bool present) { QX_SKIP_WITHOUT_SHARED(present) << "no corpus at /nowhere"; }

void setci(const char* value) {
#ifdef _WIN32
    _putenv_s("CI", value ? value : "");
#else
    if (value)
        setenv("CI", value, 1);
    else
        unsetenv("CI");
#endif
}

TEST(sharedskip, SkipsOutsideCiAndFailsUnderIt) {
    const char* const before = std::getenv("CI");
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    using result = ::testing::TestPartResult;
    const struct {
        const char* ci;
        bool present;
        int reports;  // 0 or 1
        result::Type type;
    } cases[] = {
        {nullptr, false, 1, result::kSkip},  {"false", false, 1, result::kSkip},
        {"1", false, 1, result::kSkip},      {"true", false, 1, result::kFatalFailure},
        {"true", true, 0, result::kSuccess}, {nullptr, true, 0, result::kSuccess},
    };
    for (const auto& c : cases) {
        const std::string what = std::string("CI=") + (c.ci ? c.ci : "(unset)") + (c.present ? ", present" : "");
        setci(c.ci);
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            needs(c.present);
        }
        ASSERT_EQ(results.size(), c.reports) << what;
        if (c.reports == 0) continue;
        EXPECT_EQ(results.GetTestPartResult(0).type(), c.type) << what;
        EXPECT_NE(std::string(results.GetTestPartResult(0).message()).find("no corpus at /nowhere"), std::string::npos)
            << what;
    }
    setci(kept ? kept->c_str() : nullptr);
}

}  // namespace
