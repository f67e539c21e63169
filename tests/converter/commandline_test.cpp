// The command line beyond the model name: scale arguments that are no
// finite number, and the questions --help, -h and --version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/converter/converterrun.h"

namespace {

using namespace convertertest;

const std::string model =
    "Metasequoia Document\nFormat Text Ver 1.0\n\nMaterial 1 {\n\t\"a\" col(1 0 0 1)\n}\n"
    "Object \"o\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t}\n\tface 1 {\n\t\t3 V(0 1 2) "
    "M(0)\n\t}\n}\nEof\n";

TEST(commandline, ScalesThatAreNoFiniteNumberAreRefused) {
    const char* const refused[] = {"nan", "NaN", "inf", "-inf", "infinity", "1e400", "-1e400"};
    for (const char* scale : refused) {
        SCOPED_TRACE(scale);
        fs::path folder;
        const runresult run = convertmodel("commandline_refused", model, &folder, scale);
        EXPECT_EQ(run.exitcode, 1);
        // right below the banner and its empty line, and nothing after it
        const std::string line = "ERROR:  (scale '" + std::string(scale) + "' is not a finite number)\n";
        const std::string log = logtext(run.console);
        const std::string ending = "// " + std::string(76, '-') + "\n\n" + line;
        ASSERT_GE(log.size(), ending.size()) << log;
        EXPECT_EQ(log.substr(log.size() - ending.size()), ending) << log;
        EXPECT_EQ(run.console, readfile(folder / "qx_mqo.log"));
        EXPECT_EQ(qxtest::namesin(folder), (std::vector<std::string>{"model.mqo", "qx_mqo.log"}));
    }
}

TEST(commandline, OtherScalesConvert) {
    const std::pair<const char*, const char*> rows[] = {
        {"abc", "0.00"},                       // no number at all counts as 0.0
        {"", "0.00"},       {"2.5x", "2.50"},  // the number in front counts
        {"1e-400", "0.00"},                    // too small is still finite
        {"-3", "-3.00"},
    };
    for (const auto& [scale, shown] : rows) {
        SCOPED_TRACE(scale);
        const runresult run = convertmodel("commandline_scale", model, nullptr, scale);
        EXPECT_EQ(run.exitcode, 0);
        EXPECT_NE(run.console.find("writing zmd 'model.mqo' -> scale=" + std::string(shown) + "  objects=1"),
                  std::string::npos)
            << run.console;
    }
}

TEST(commandline, QuestionsAreAnsweredWithoutAConversion) {
    const std::string help =
        "  usage:\n"
        "     gurdo_mqo_to_zmd modelname scale\n"
        "     modelname = name of mqo model filename\n"
        "     scale = a scale factor (1 metaseqoia unit is equal to 1m)\n"
        "     gurdo_mqo_to_zmd --help (or -h) shows this text\n"
        "     gurdo_mqo_to_zmd --version shows the program's version\n";
    const std::pair<std::vector<std::string>, std::string> rows[] = {
        {{"--help"}, help},
        {{"-h"}, help},
        {{"-h", "100"}, help},
        {{"--version"}, "gurdo_mqo_to_zmd " QX_TEST_VERSION "\n"},
    };
    for (const auto& [arguments, answer] : rows) {
        SCOPED_TRACE(arguments[0]);
        const fs::path folder = scratch("commandline_question");
        // a model that the option's name would name
        writefile(folder / (arguments[0] + ".mqo"), model);
        const runresult run = convert(folder, arguments);
        EXPECT_EQ(run.exitcode, 0);
        EXPECT_EQ(run.console, answer);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(qxtest::namesin(folder), (std::vector<std::string>{arguments[0] + ".mqo"})) << "no log, no scene";
    }
}

TEST(commandline, OptionsOnlyCountAsTheFirstArgument) {
    // "--help" in second place is a scale that is no number
    const runresult run = convertmodel("commandline_helpsecond", model, nullptr, "--help");
    EXPECT_EQ(run.exitcode, 0);
    EXPECT_NE(run.console.find("scale=0.00  objects=1"), std::string::npos);
    // and anything else in first place is still a model name
    const fs::path folder = scratch("commandline_otheroption");
    const runresult other = convert(folder, {"--verbose"});
    EXPECT_EQ(other.exitcode, 1);
    EXPECT_NE(other.console.find("ERROR:  (mqo file '--verbose.mqo' not found)"), std::string::npos);
}

}  // namespace
