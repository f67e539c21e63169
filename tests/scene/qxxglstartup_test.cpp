// The program's start-up sequence, as linked into the converter: the scene's
// steps run before main, at their places among the foundation's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/qxstartuporder.h"
#include "foundation/qxstartup.h"

namespace {

TEST(qxxglstartup, SceneStepsRunBeforeMainInTheirPlaces) {
    qxstartuporder();  // keeps the sequence linked in
    std::vector<std::string> trace;
    for (const char* name : qxstartup::trace()) trace.emplace_back(name);
    const std::vector<std::string> expected = {
        "qxrandom",
        "qxtextureregistry",
        "qxxgl_runtime_types",
        "qxxgl_animation_types",
        "qxlog",
        "qxsystimer",
        "qxxgl_export_types",
    };
    EXPECT_EQ(trace, expected);
}

}  // namespace
