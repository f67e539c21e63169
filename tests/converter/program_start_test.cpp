// Runs the real program in a fresh folder, as a user would, and checks what
// it prints, what it leaves in its log and how it exits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/logtext.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/testprocess.h"
#include "tests/support/wholefile.h"

namespace fs = std::filesystem;

namespace {

const std::string program = qxtest::builtprogram("converter/gurdo_mqo_to_zmd").string();

struct runresult {
    int exitcode = -1;
    std::string console;
};

// Runs the program in folder with the arguments; a run that hangs is killed and counts as a failure.
runresult run(const std::string& folder, const std::vector<std::string>& arguments) {
    qxtest::processrun run;
    run.program = program;
    run.name = program;
    run.arguments = arguments;
    run.folder = folder;
    const qxtest::processresult r = qxtest::runprogram(run);
    if (r.timedout) ADD_FAILURE() << "the program did not end";
    EXPECT_FALSE(qxtest::sanitizerreport(r.err)) << r.err;
    return {r.exitcode, r.out};
}

using qxtest::masklogtimes;

// What stands before the text of a log line once masklogtimes has hidden the time: 8 spaces,
// "#.##:" and 25 spaces, 38 characters in all. Expected output is built with it, so real run times
// do not matter.
const std::string prefix = "        #.##:" + std::string(25, ' ');

std::string line(const std::string& text) { return prefix + text + "\n"; }

// A banner line padded to its 79 columns.
std::string padded(std::string text) {
    if (text.size() < 79) text.append(79 - text.size(), ' ');
    return text;
}

// The 18 banner lines as the program shows them, each padded to 79 columns
// but the title.
const std::string bannerlines[] = {
    "// ----------------------------------------------------------------------------",
    "//              gurdo mqo to zmd file converter version " QX_TEST_VERSION,
    "//                                                                             ",
    padded("//  gurdo_mqo_to_zmd, version " QX_TEST_VERSION),
    "//                                                                             ",
    "//  Converts a 3-D model in the Metasequoia MQO text format into a scene:      ",
    "//  a compressed binary scene file (.zmd) and a readable text dump of the      ",
    "//  same scene (.zmd.txt), both written to the current folder.                 ",
    "//                                                                             ",
    "//  Texture images beside the model that follow the naming convention are      ",
    "//  bound to the material channels they name. Every step is reported on        ",
    "//  the console and in the log file qx_mqo.log.                                ",
    "//                                                                             ",
    "//  Copyright (c) 2026 the gurdo_mqo_to_zmd authors.                           ",
    "//  This program comes without any warranty; use it at your own risk.          ",
    "//                                                                             ",
    "//                                                                             ",
    "// ----------------------------------------------------------------------------",
};

// The opening blank line, the banner and the empty line below it.
std::string banner() {
    std::string out = line("");
    for (const std::string& text : bannerlines) out += line(text);
    return out + line("");
}

// googletest builds a new fixture object for each test, so every test starts in its own scratch
// folder and sees no log or model from another.
class programstart : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a program that was not
        // built shows up as this one message.
        ASSERT_TRUE(fs::exists(program)) << "build gurdo_mqo_to_zmd first: " << program;
        ASSERT_FALSE(folder.empty());
    }
    std::string log() const { return qxtest::readfile(folder + "/qx_mqo.log"); }
    std::vector<std::string> files() const { return qxtest::namesin(folder); }

    const qxtest::scratchfolder scratch{"qxprogram"};
    // Members are initialised in the order they are declared, so scratch has to stay above folder.
    const std::string folder = scratch.path();
};

TEST_F(programstart, WithoutArgumentsShowsBannerAndUsage) {
    const runresult r = run(folder, {});
    const std::string expect = banner() + line("ERROR:  no mqo input file specified.") + line("  usage:") +
                               line("     gurdo_mqo_to_zmd modelname scale") +
                               line("     modelname = name of mqo model filename") +
                               line("     scale = a scale factor (1 metaseqoia unit is equal to 1m)");
    EXPECT_EQ(masklogtimes(r.console), expect);
    // Compared without masking, so even the times have to be the same in both.
    EXPECT_EQ(log(), r.console) << "the log file holds the same bytes";
    // A missing argument ends with 2, while a model that is not found ends with 1 in the tests
    // below.
    EXPECT_EQ(r.exitcode, 2);
    EXPECT_EQ(files(), (std::vector<std::string>{"qx_mqo.log"}))
        << "the modules' start-up lines went to the truncated log";
}

TEST_F(programstart, ModelIsTakenFromTheCurrentFolder) {
    // The model exists only under models. The program drops that folder from "models/car.mqo" and
    // looks for car.mqo where it runs, so it has to report it as not found.
    fs::create_directory(folder + "/models");
    qxtest::writefile(folder + "/models/car.mqo", "Metasequoia Document\n");
    const runresult r = run(folder, {"models/car.mqo", "100"});
    EXPECT_EQ(masklogtimes(r.console), banner() + line("ERROR:  (mqo file 'car.mqo' not found)"));
    EXPECT_EQ(log(), r.console);
    EXPECT_EQ(r.exitcode, 1);
}

TEST_F(programstart, LeadingSlashIsPartOfTheName) {
    // The name gets ".mqo" added, and the slash stays because no folder name stands before it,
    // unlike in "models/car.mqo".
    const runresult r = run(folder, {"/car"});
    EXPECT_EQ(masklogtimes(r.console), banner() + line("ERROR:  (mqo file '/car.mqo' not found)"));
    EXPECT_EQ(r.exitcode, 1);
}

TEST_F(programstart, FolderNamedLikeTheModelIsNotAModel) {
    fs::create_directory(folder + "/car.mqo");
    // Existence alone must not be enough, as the folder car.mqo does exist. The scale "abc" and
    // the third argument bring no message of their own.
    const runresult r = run(folder, {"car", "abc", "ignored"});
    EXPECT_EQ(masklogtimes(r.console), banner() + line("ERROR:  (mqo file 'car.mqo' not found)"));
    EXPECT_EQ(r.exitcode, 1);
}

TEST_F(programstart, NameBytesOver127ShowAsQuestionMarks) {
    const runresult r = run(folder, {"d\xC3\xA9j\xC3\xA0.old.mqo"});
    EXPECT_EQ(masklogtimes(r.console), banner() + line("ERROR:  (mqo file 'd??j??.old.mqo' not found)"));
    EXPECT_EQ(r.exitcode, 1);
}

}  // namespace
