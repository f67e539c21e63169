// Whole runs of the program on the fixture folders: the text dump, the
// console output and the log file must equal the expected files exactly
// (apart from the seconds in the log prefixes).
#include <gtest/gtest.h>

#include <string>

#include "tests/converter/converterrun.h"

namespace {

using namespace convertertest;

const fs::path fixtures = fs::path(QX_SOURCE_DIR) / "tests" / "converter" / "fixtures";

// Copies a folder's files (not its expected results) into a fresh one.
fs::path prepare(const fs::path& source, const std::string& name) {
    const fs::path dir = scratch("endtoend_" + name);
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), dir / entry.path().filename());
    return dir;
}

void expectconversion(const fs::path& source, const std::string& model, const fs::path& expected) {
    SCOPED_TRACE(model);
    const fs::path dir = prepare(source, model);
    const runresult r = convert(dir, {model, "100"});
    ASSERT_EQ(r.exitcode, 0) << r.errors;
    EXPECT_EQ(readfile(dir / (model + ".zmd.txt")), readfile(expected / (model + ".zmd.txt")));
    const std::string log = readfile(expected / "qx_mqo.log");
    EXPECT_EQ(masktimes(r.console), log);
    EXPECT_EQ(masktimes(readfile(dir / "qx_mqo.log")), log);
    EXPECT_TRUE(fs::is_regular_file(dir / (model + ".zmd")));
}

// A triangle with texture coordinates and a facet line on a textured
// material that gains two channels from its image files, and a quad
// without texture coordinates on an untextured one. The expected files
// were worked out by hand.
TEST(endtoend, SmallModel) { expectconversion(fixtures / "small", "model", fixtures / "small" / "expected"); }

// The bundled example (CR LF line ends, a current-modeller material line,
// two objects over three materials), against its reviewed output.
TEST(endtoend, BundledExample) {
    expectconversion(fs::path(QX_SOURCE_DIR) / "examples", "example", fixtures / "example" / "expected");
}

}  // namespace
