// Whole runs of the program on the cases of fixtures/: the files it writes
// and its console output must equal the case's expected files exactly
// (apart from the seconds in the log prefixes). Each case is a folder:
//   args       the command line after the program's name, split at blanks
//   input/     the model and its texture files, copied into a fresh folder
//   from       instead of input/: a folder of the source tree to copy
//   expected/  every file the run must leave, byte for byte; *.log and the
//              console (which shows the log) with their seconds masked,
//              @VERSION@ standing for the version
//   exitcode   the exit code when it is not 0
// Adding a case is adding a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/converter/converterrun.h"

namespace {

using namespace convertertest;

const fs::path fixtures = fs::path(QX_SOURCE_DIR) / "tests" / "converter" / "fixtures";

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> list;
    for (std::string w; in >> w;) list.push_back(w);
    return list;
}

// @VERSION@ replaced by the version. On a padded line (blanks to the line
// end, as in the banner) the blanks after it make up the difference in
// length, so the line keeps its width.
std::string withversion(std::string text) {
    const std::string mark = "@VERSION@", version = QX_TEST_VERSION;
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + version.size())) {
        size_t blanks = 0;
        while (at + mark.size() + blanks < text.size() && text[at + mark.size() + blanks] == ' ') ++blanks;
        const size_t after = at + mark.size() + blanks;
        const bool padded = blanks > 0 && (after == text.size() || text[after] == '\n' || text[after] == '\r');
        const size_t width = mark.size() + blanks;
        const size_t keep = padded ? (width > version.size() ? width - version.size() : 0) : blanks;
        text.replace(at, width, version + std::string(keep, ' '));
    }
    return text;
}

bool islog(const fs::path& file) { return file.extension() == ".log"; }

// Copies the case's model files into a fresh folder.
fs::path prepare(const fs::path& casedir, const std::string& name) {
    const fs::path dir = scratch("endtoend_" + name);
    const fs::path from = fs::exists(casedir / "from")
                              ? fs::path(QX_SOURCE_DIR) / words(readfile(casedir / "from")).at(0)
                              : casedir / "input";
    for (const auto& entry : fs::directory_iterator(from))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), dir / entry.path().filename());
    return dir;
}

void expectcase(const fs::path& casedir) {
    const std::string name = casedir.filename().string();
    const fs::path dir = prepare(casedir, name);
    const int exitcode = fs::exists(casedir / "exitcode") ? std::stoi(readfile(casedir / "exitcode")) : 0;
    const runresult r = convert(dir, words(readfile(casedir / "args")));
    ASSERT_EQ(r.exitcode, exitcode) << r.errors;
    std::vector<fs::path> expected;
    for (const auto& entry : fs::directory_iterator(casedir / "expected")) expected.push_back(entry.path());
    std::sort(expected.begin(), expected.end());
    ASSERT_FALSE(expected.empty()) << "a case expects its files";
    for (const fs::path& file : expected) {
        SCOPED_TRACE(file.filename().string());
        const std::string want = withversion(readfile(file)), got = readfile(dir / file.filename());
        ASSERT_TRUE(fs::is_regular_file(dir / file.filename())) << "the run left no " << file.filename();
        EXPECT_EQ(islog(file) ? masktimes(got) : got, want);
        // The console shows the log as it is written.
        if (file.filename() == "qx_mqo.log") {
            EXPECT_EQ(masktimes(r.console), want);
        }
        // A text dump comes with its binary scene.
        const std::string f = file.filename().string();
        if (f.ends_with(".zmd.txt")) {
            EXPECT_TRUE(fs::is_regular_file(dir / f.substr(0, f.size() - 4))) << "no binary beside " << f;
        }
    }
}

// The cases, by name, in a fixed order.
std::vector<fs::path> cases() {
    std::vector<fs::path> list;
    for (const auto& entry : fs::directory_iterator(fixtures))
        if (entry.is_directory() && fs::exists(entry.path() / "args")) list.push_back(entry.path());
    std::sort(list.begin(), list.end());
    return list;
}

// small: a triangle with texture coordinates and a facet line on a textured
// material that gains two channels from its image files, and a quad
// without texture coordinates on an untextured one, worked out by hand.
// example: the bundled example (CR LF line ends, a current-modeller
// material line, two objects over three materials), against its reviewed
// output.
TEST(endtoend, EveryFixtureCaseGivesItsExpectedFiles) {
    const std::vector<fs::path> all = cases();
    ASSERT_GE(all.size(), 2u) << "no cases in " << fixtures;
    for (const fs::path& casedir : all) {
        SCOPED_TRACE(casedir.filename().string());
        expectcase(casedir);
    }
}

TEST(endtoend, TheVersionMarkKeepsAPaddedLineItsWidth) {
    const std::string version = QX_TEST_VERSION;
    const std::string padded = "// v @VERSION@" + std::string(20, ' ') + "\n";
    EXPECT_EQ(withversion(padded).size(), padded.size());
    EXPECT_EQ(withversion(padded).rfind("// v " + version + " ", 0), 0u);
    EXPECT_EQ(withversion("version @VERSION@\nnext"), "version " + version + "\nnext");
    EXPECT_EQ(withversion("@VERSION@ and @VERSION@ x"), version + " and " + version + " x");
}

}  // namespace
