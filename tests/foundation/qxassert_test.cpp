#include "foundation/qxassert.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest's own regular expressions on Windows know \d but no brackets;
// POSIX extended ones know brackets but no \d.
#ifdef _WIN32
#define QX_LINE_PATTERN "qxassert_test.cpp:\\d+: "
#else
#define QX_LINE_PATTERN "qxassert_test.cpp:[0-9]+: "
#endif

int checkedhalf(int n) {
    qxassert(n % 2 == 0);
    return n / 2;
}

TEST(qxassert, PassesAHeldConditionThrough) { EXPECT_EQ(checkedhalf(8), 4); }

#if defined(QX_ASSERTS)
TEST(qxassertDeathTest, ABrokenConditionAbortsNamingIt) {
    EXPECT_DEATH(checkedhalf(3), QX_LINE_PATTERN "check failed: n % 2 == 0");
}
#else
TEST(qxassert, ABrokenConditionIsNotEvaluatedInRelease) {
    int evaluated = 0;
    qxassert(++evaluated == 0);
    EXPECT_EQ(evaluated, 0);
}
#endif

}  // namespace
