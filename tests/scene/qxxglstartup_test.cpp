// The programs' start-up sequence, as linked into both of them: the scene's
// steps run before main, at their places among the foundation's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/qxstartup.h"
#include "scene/qxxglstartuporder.h"

namespace {

TEST(qxxglstartup, StepsRunBeforeMainInTheTablesOrder) {
    qxstartuporder();  // keeps the sequence linked in
    std::vector<std::string> trace;
    for (const char* name : qxstartup::trace()) trace.emplace_back(name);
    const std::vector<std::string> expected = {
        "qxrandom", "qxtextureregistry", "qxxgl_runtime_types", "qxxgl_animation_types",
        "qxlog",    "qxsystimer",        "qxxgl_export_types",
    };
    EXPECT_EQ(trace, expected);
}

}  // namespace
