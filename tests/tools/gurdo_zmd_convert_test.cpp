// gurdo_zmd convert against the converter run by hand beside each model:
// the same bytes, per-model logs, failures that stay with their model,
// untouched unchanged outputs, the depfile, the JSON report.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>

#include "gurdo_zmd_testing.h"
#include "jsonreader.h"
#include "tests/support/shareddata.h"
#include "tests/support/sharedskip.h"
#include "tools/zmd_convert.h"

using namespace gurdotest;
namespace fs = std::filesystem;

namespace {

// Source-tree folder with the example model and its textures. The tests copy it or files from it
// into scratch folders, so the converter, which writes beside the model, leaves the source tree
// alone.
const fs::path examples = fs::path(QX_SOURCE_DIR) / "examples";

// The arguments go to a shell as they stand: callers quote each path themselves and may add a
// redirection. run() joins standard error to the output outside the parentheses it puts round the
// command, so a "2>file" given here takes effect first and leaves only standard output in the
// result.
runresult convertcmd(const std::string& arguments) { return run(quote(inspector) + " convert " + arguments); }

// The converter run by hand in a copy of the model's folder; empty
// strings when it wrote nothing.
struct pair {
    std::string zmd, txt;
};

pair outputs(const std::string& dir, const std::string& name) {
    return {readfile(dir + "/" + name + ".zmd"), readfile(dir + "/" + name + ".zmd.txt")};
}

// The converter in scratch, a copy of the model's folder made when missing.
pair besidemodel(const fs::path& folder, const std::string& name, const std::string& scratch) {
    // The copy is made on the first call for a scratch path and reused afterwards, so a later
    // change to folder is not seen there. Models of one folder can share a scratch.
    if (!fs::exists(scratch)) fs::copy(folder, scratch, fs::copy_options::recursive);
    // The converter gets the bare model name and runs inside scratch, so its outputs land there.
    // Its exit code is not looked at; a failed run shows as empty strings in the pair.
    run("cd " + quote(scratch) + " && " + quote(converter) + " " + quote(name));
    return outputs(scratch, name);
}

void expectsame(const pair& a, const pair& b, const std::string& name) {
    // Two runs that both wrote nothing would compare equal, so an empty .zmd must fail by itself.
    // Testing one side is enough, as the next check ties b to a.
    EXPECT_FALSE(a.zmd.empty()) << name;
    EXPECT_TRUE(a.zmd == b.zmd) << name << ".zmd differs";
    EXPECT_TRUE(a.txt == b.txt) << name << ".zmd.txt differs";
}

// The model folder holds three models: the example with its texture files,
// a cube, and one the converter refuses (no material, so nothing exported).
std::string modelfolder(const std::string& dir) {
    const std::string models = dir + "/models";
    // Without the recursive option this creates models and copies the files directly in examples,
    // but not its subfolders.
    fs::copy(examples, models);
    writefile(models + "/cube.mqo", cubemqo(30));
    std::string bad = cubemqo(30);
    // Cuts the text from the material section up to the object. The six quads still say M(0),
    // which now names nothing; split in two they are the 12 triangles in the error that the first
    // test looks for.
    const size_t from = bad.find("Material 1"), to = bad.find("Object");
    bad.erase(from, to - from);
    writefile(models + "/bad.mqo", bad);
    return models;
}

// Looks for leftover working entries, known by ".convert-" in their name, directly in dir and not
// in its subfolders. A missing dir throws, so the command must have created it.
bool hasscratch(const std::string& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".convert-") != std::string::npos) return true;
    return false;
}

// Moves the file's time back a whole hour, so that a rewrite during the test changes it visibly
// even where file times are coarse. Returns the time set, to compare with later.
fs::file_time_type backdate(const std::string& file) {
    const fs::file_time_type old = fs::last_write_time(file) - std::chrono::hours(1);
    fs::last_write_time(file, old);
    return old;
}

}  // namespace

TEST(ConvertCommand, OutputsEqualTheConverterBesideTheModelAndFailuresStayWithTheirModel) {
    const std::string dir = scratchdir("convert_mixed");
    const std::string models = modelfolder(dir);
    const std::string out = dir + "/out";
    const runresult r = convertcmd("-j 3 --json " + quote(dir + "/report.json") + " -o " + quote(out) + " " +
                                   quote(models) + " " + quote(dir + "/missing.mqo") + " 2>" + quote(dir + "/err"));
    EXPECT_EQ(r.exitcode, 1) << r.output;
    EXPECT_NE(r.output.find("converted 2, unchanged 0, failed 2, "), std::string::npos) << r.output;
    const std::string err = readfile(dir + "/err");
    EXPECT_NE(err.find("bad failed: ERROR:  (object 'cube': 12 triangles have no material"), std::string::npos) << err;
    EXPECT_NE(err.find("missing failed: no such file"), std::string::npos) << err;
    EXPECT_EQ(err.find("example"), std::string::npos) << err;
    EXPECT_EQ(err.find("converting:"), std::string::npos) << "progress on a pipe:\n" << err;

    expectsame(outputs(out, "example"), besidemodel(models, "example", dir + "/byhand"), "example");
    expectsame(outputs(out, "cube"), besidemodel(models, "cube", dir + "/byhand"), "cube");
    EXPECT_FALSE(fs::exists(out + "/bad.zmd"));
    EXPECT_FALSE(fs::exists(out + "/missing.log"));
    EXPECT_FALSE(hasscratch(out));
    // Each log is that model's whole log, the texture channels included.
    EXPECT_EQ(readfile(out + "/example.log").find("ERROR"), std::string::npos);
    EXPECT_NE(readfile(out + "/example.log").find("add channel 'specular'  texture='crate_specular'"),
              std::string::npos);
    EXPECT_NE(readfile(out + "/bad.log").find("ERROR:  (no geometry exported"), std::string::npos);

    bool ok = false;
    const json report = parsejson(readfile(dir + "/report.json"), ok);
    ASSERT_TRUE(ok) << readfile(dir + "/report.json");
    std::map<std::string, const json*> byname;
    for (const json& m : report["models"].items) byname[m["name"].string] = &m;
    ASSERT_EQ(byname.size(), 4u);
    const json& example = *byname["example"];
    EXPECT_EQ(example["status"].string, "converted");
    EXPECT_EQ(example["exit_code"].value, 0);
    EXPECT_EQ(example["zmd_bytes"].value, double(fs::file_size(out + "/example.zmd")));
    EXPECT_EQ(example["txt_bytes"].value, double(fs::file_size(out + "/example.zmd.txt")));
    EXPECT_TRUE(example["zmd_changed"].flag);
    ASSERT_EQ(example["textures"].items.size(), 2u);
    EXPECT_EQ(example["textures"].items[0].string, models + "/crate_normal.png");
    EXPECT_EQ(example["textures"].items[1].string, models + "/crate_specular.bmp");
    EXPECT_EQ((*byname["bad"])["status"].string, "failed");
    EXPECT_EQ((*byname["bad"])["exit_code"].value, 1);
    EXPECT_EQ((*byname["bad"])["errors"].items.at(0).string.rfind("ERROR:", 0), 0u);
    EXPECT_EQ((*byname["missing"])["source"].string, dir + "/missing.mqo");
    // As info counts the placed file.
    EXPECT_EQ(example["geometries"].value, 4);
    EXPECT_EQ(example["triangles"].value, 22);
    EXPECT_EQ(example["vertices"].value, 66);
    EXPECT_EQ((*byname["cube"])["triangles"].value, 12);
    EXPECT_EQ((*byname["cube"])["geometries"].value, 1);
    EXPECT_EQ((*byname["bad"])["triangles"].value, -1);
    EXPECT_EQ(report["tool"].string, "gurdo_zmd");
    EXPECT_EQ(report["schema"].value, 1);
    EXPECT_FALSE(report["version"].string.empty());
    EXPECT_EQ(report["jobs"].value, 3);
    EXPECT_EQ(report["totals"]["models"].value, 4);
    EXPECT_EQ(report["totals"]["converted"].value, 2);
    EXPECT_EQ(report["totals"]["failed"].value, 2);
}

TEST(ConvertCommand, UnchangedOutputsAreLeftAloneAndOnlyTheChangedModelIsRewritten) {
    const std::string dir = scratchdir("convert_unchanged");
    const std::string m = dir + "/m";
    fs::create_directories(m);
    writefile(m + "/a.mqo", cubemqo(30));
    writefile(m + "/b.mqo", cubemqo(30));
    const std::string out = dir + "/out";
    ASSERT_EQ(convertcmd("-o " + quote(out) + " " + quote(m)).exitcode, 0);
    std::map<std::string, fs::file_time_type> before;
    // Backdated after the first run and before the second, so a file whose time still equals the
    // stored one was not written again.
    for (const char* f : {"a.zmd", "a.zmd.txt", "b.zmd", "b.zmd.txt"}) before[f] = backdate(out + "/" + f);

    // Same cube with the faces turned inwards: b gets a different source while a.mqo stays as it
    // was.
    writefile(m + "/b.mqo", cubemqo(30, true));
    const runresult r = convertcmd("-o " + quote(out) + " " + quote(m));
    EXPECT_EQ(r.exitcode, 0) << r.output;
    EXPECT_NE(r.output.find("converted 1, unchanged 1, failed 0"), std::string::npos) << r.output;
    EXPECT_EQ(fs::last_write_time(out + "/a.zmd"), before["a.zmd"]);
    EXPECT_EQ(fs::last_write_time(out + "/a.zmd.txt"), before["a.zmd.txt"]);
    EXPECT_NE(fs::last_write_time(out + "/b.zmd.txt"), before["b.zmd.txt"]);
    // A new file time does not prove new content, so b is also compared with a run by hand. The
    // copy for that run is first made here, after b.mqo changed, and so holds the new model.
    expectsame(outputs(out, "b"), besidemodel(m, "b", dir + "/byhand"), "b");
}

TEST(ConvertCommand, DepfileNamesTheModelItsTexturesAndTheirFolder) {
    const std::string dir = scratchdir("convert_depfile");
    fs::copy(examples, dir + "/m");
    writefile(dir + "/m/cube.mqo", cubemqo(30));
    ASSERT_EQ(convertcmd("--depfile -o " + quote(dir + "/out") + " " + quote(dir + "/m")).exitcode, 0);
    const std::string m = dir + "/m", out = dir + "/out";
    // Both outputs are targets of one rule. The model comes first, then the textures, then the
    // folder, whose modification time changes when a file is added or removed, so make also
    // notices a texture that appears later.
    EXPECT_EQ(readfile(out + "/example.zmd.d"), out + "/example.zmd " + out + "/example.zmd.txt: " + m +
                                                    "/example.mqo \\\n  " + m + "/crate_normal.png \\\n  " + m +
                                                    "/crate_specular.bmp \\\n  " + m + "\n");
    // No texture follows the convention: nothing but the model to depend on.
    EXPECT_EQ(readfile(out + "/cube.zmd.d"), out + "/cube.zmd " + out + "/cube.zmd.txt: " + m + "/cube.mqo\n");
}

TEST(ConvertCommand, StrictFailsAModelWhoseLogHasAnError) {
    const std::string dir = scratchdir("convert_strict");
    // One face names a material that does not exist: logged as an ERROR,
    // the rest of the cube still converts.
    std::string mqo = cubemqo(30);
    // The last M(0) belongs to the last of the six faces. The cube has one material, index 0, so 7
    // names none.
    mqo.replace(mqo.rfind("M(0)"), 4, "M(7)");
    writefile(dir + "/holey.mqo", mqo);
    const runresult plain = convertcmd("-o " + quote(dir + "/out") + " " + quote(dir + "/holey.mqo"));
    EXPECT_EQ(plain.exitcode, 0) << plain.output;
    // Guards the strict half of the test: without an ERROR in the log of a run that succeeded,
    // --strict would have nothing to act on.
    ASSERT_NE(readfile(dir + "/out/holey.log").find("ERROR:"), std::string::npos);
    // A folder of its own, because the plain run has already written holey.zmd to out and the
    // check that no file exists would fail there.
    const runresult strict = convertcmd("--strict -o " + quote(dir + "/strict") + " " + quote(dir + "/holey.mqo"));
    EXPECT_EQ(strict.exitcode, 1) << strict.output;
    EXPECT_NE(strict.output.find("holey failed: ERROR:"), std::string::npos) << strict.output;
    EXPECT_FALSE(fs::exists(dir + "/strict/holey.zmd"));
}

// The stand-in crashes on one model and never ends on another. The limit
// must not reach the well-behaved model however loaded the machine or slow
// the build, so its conversion is done by hand beforehand, with no limit,
// and the stand-in only copies that in: the one child the limit can stop
// is the one that never ends. Its limit is a minute, so a stand-in that
// only copies three small files cannot reach it on any machine; the
// program starts first in the run, so the wait overlaps the other tests.
TEST(ConvertCommand, ACrashOrATimeoutFailsThatModelOnly) {
    const std::string dir = scratchdir("convert_crash");
    const std::string models = dir + "/models";
    fs::create_directories(models);
    for (const char* name : {"good", "crash", "slow"}) writefile(models + "/" + name + ".mqo", cubemqo(30));
    const pair byhand = besidemodel(models, "good", dir + "/byhand");
    ASSERT_FALSE(byhand.zmd.empty());
    const std::string done = quote(dir + "/byhand") + "/";
    const std::string standin = dir + "/standin.sh";
    writefile(standin,
              "#!/bin/sh\ncase \"$1\" in\n  crash.mqo) kill -SEGV $$ ;;\n  slow.mqo) exec sleep 3600 ;;\n"
              "  good.mqo) exec cp " +
                  done + "good.zmd " + done + "good.zmd.txt " + done + "qx_mqo.log . ;;\nesac\nexit 3\n");
    fs::permissions(standin, fs::perms::owner_all);
    const std::string out = dir + "/out";
    const runresult r = convertcmd("--timeout 60 --converter " + quote(standin) + " -o " + quote(out) + " " +
                                   quote(models + "/good.mqo") + " " + quote(models + "/crash.mqo") + " " +
                                   quote(models + "/slow.mqo"));
    EXPECT_EQ(r.exitcode, 1) << r.output;
    EXPECT_NE(r.output.find("crash failed: crashed with SIGSEGV"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("slow failed: timed out after 60 seconds"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("converted 1, unchanged 0, failed 2"), std::string::npos) << r.output;
    expectsame(outputs(out, "good"), byhand, "good");
    EXPECT_FALSE(hasscratch(out));
}

TEST(ConvertCommand, ManyCopiesEightAtATimeEqualLoneRuns) {
    const std::string dir = scratchdir("convert_copies");
    fs::copy(examples, dir + "/m");
    // Leaves only the copies to convert, all of them using the same texture files.
    fs::remove(dir + "/m/example.mqo");
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) {
        names.push_back("copy" + std::to_string(i));
        fs::copy_file(examples / "example.mqo", dir + "/m/" + names.back() + ".mqo");
    }
    // One at a time, each model is a lone run of the converter.
    ASSERT_EQ(convertcmd("--quiet -j 1 -o " + quote(dir + "/lone") + " " + quote(dir + "/m")).exitcode, 0);
    const runresult r = convertcmd("--quiet -j 8 -o " + quote(dir + "/eight") + " " + quote(dir + "/m"));
    EXPECT_EQ(r.exitcode, 0);
    // run() joins both streams, so an empty string means nothing was written to either.
    EXPECT_EQ(r.output, "");  // quiet: no summary when nothing failed
    for (const std::string& name : names) {
        expectsame(outputs(dir + "/eight", name), outputs(dir + "/lone", name), name);
        // Compared by length, which shows lines lost or taken from a model running alongside, but
        // not a difference that keeps the length.
        EXPECT_EQ(readfile(dir + "/eight/" + name + ".log").size(), readfile(dir + "/lone/" + name + ".log").size());
    }
    // Both folders come from the command itself and could be wrong in the same way; one copy
    // checked against the converter run directly ties them to it.
    expectsame(outputs(dir + "/eight", "copy17"), besidemodel(dir + "/m", "copy17", dir + "/byhand"), "copy17");
}

TEST(ConvertCommand, ShowsProgressOnATerminalOnly) {
    if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "no script(1) to give the command a terminal";
    const std::string dir = scratchdir("convert_progress");
    writefile(dir + "/a.mqo", cubemqo(30));
    const std::string command = quote(inspector) + " convert -o " + quote(dir + "/out") + " " + quote(dir + "/a.mqo");
    // script runs the command on a terminal of its own; -e hands back the command's exit code and
    // /dev/null takes the recording. Quoting the quoted command makes the inner quotes cancel out:
    // script gets one argument with bare paths, so those paths must hold no blanks.
    const runresult r = run("/usr/bin/script -qec " + quote(command) + " /dev/null");
    EXPECT_EQ(r.exitcode, 0) << r.output;
    EXPECT_NE(r.output.find("converting: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" of 1 done, 0 failed"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("converted 1, unchanged 0, failed 0"), std::string::npos) << r.output;
}

TEST(ConvertCommand, RefusesBadCommandLinesBeforeConvertingAnything) {
    const std::string dir = scratchdir("convert_usage");
    fs::create_directories(dir + "/one");
    fs::create_directories(dir + "/two");
    writefile(dir + "/one/same.mqo", cubemqo(30));
    // The same file name in two folders: both models would write out/same.zmd.
    writefile(dir + "/two/same.mqo", cubemqo(30));
    writefile(dir + "/notes.txt", "x");
    // Each case pairs the arguments with a piece of the message they must produce.
    const struct {
        std::string arguments, says;
    } cases[] = {
        {quote(dir + "/one") + " " + quote(dir + "/two/same.mqo"), "two models named same"},
        {quote(dir + "/notes.txt"), "not a .mqo file or a folder"},
        {"-j 0 " + quote(dir + "/one"), "-j wants"},
        {"--timeout 0 " + quote(dir + "/one"), "--timeout wants"},
        {"--scale x " + quote(dir + "/one"), "--scale wants"},
        {"", "no file given"},
    };
    for (const auto& c : cases) {
        const runresult r = convertcmd("-o " + quote(dir + "/out") + " " + c.arguments);
        // Exit code 2 marks a command line that was refused, apart from the 1 that means some
        // model failed.
        EXPECT_EQ(r.exitcode, 2) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.arguments << "\n" << r.output;
    }
    // Checked after all the cases, since one that converted the valid model in its arguments would
    // have left this file.
    EXPECT_FALSE(fs::exists(dir + "/out/same.zmd"));
}

TEST(ConvertCommand, CorpusModelsEqualTheConverterBesideEachModel) {
    const fs::path corpus = qxtest::mqocorpusdir();
    QX_SKIP_WITHOUT_SHARED(fs::is_directory(corpus)) << "no corpus at " << corpus;
    const std::string dir = scratchdir("convert_corpus");
    const std::string out = dir + "/out";
    const runresult r = convertcmd("--quiet -j 5 -o " + quote(out) + " " + quote(corpus.string()));
    size_t failed = 0;
    for (const auto& e : fs::directory_iterator(corpus)) {
        if (e.path().extension() != ".mqo") continue;
        const std::string name = e.path().stem().string();
        const std::string byhand = dir + "/byhand_" + name;
        fs::create_directories(byhand);
        fs::copy_file(e.path(), byhand + "/" + name + ".mqo");
        const runresult alone = run("cd " + quote(byhand) + " && " + quote(converter) + " " + quote(name));
        if (alone.exitcode == 0) {
            expectsame(outputs(out, name), outputs(byhand, name), name);
            EXPECT_EQ(r.output.find(name + " failed: "), std::string::npos) << name;
        } else {
            ++failed;
            EXPECT_NE(r.output.find(name + " failed: "), std::string::npos) << name;
            EXPECT_FALSE(fs::exists(out + "/" + name + ".zmd")) << name;
        }
        EXPECT_TRUE(fs::exists(out + "/" + name + ".log")) << name;
    }
    EXPECT_EQ(r.exitcode, failed ? 1 : 0) << r.output;
}

TEST(ConvertCommand, ProbedTexturesFollowTheConvertersMaterialLines) {
    const std::string prefix = "        0.00:                         ";
    // The second line holds texture=' twice and the last one counts; its x.y also shows that a dot
    // in the name does not end it. A bare _color leaves an empty stem, and bytes outside ASCII
    // pass through unchanged. A name without _color gives nothing, nor does a channel line, even
    // though its texture ends in _color.
    const struct {
        std::string line;
        bool convention;
        std::string first, last;
    } cases[] = {
        {"material 'crate':  texture='crate_color'", true, "crate_bump.bmp", "crate_light.zmt"},
        {"material 'a':  texture='b':  texture='x.y_color'", true, "x.y_bump.bmp", "x.y_light.zmt"},
        {"material 'e':  texture='_color'", true, "_bump.bmp", "_light.zmt"},
        {"material 'j':  texture='\xe6\x9c\xa8_color'", true, "\xe6\x9c\xa8_bump.bmp", "\xe6\x9c\xa8_light.zmt"},
        {"material 'p':  texture='plain'", false, "", ""},
        {"material 'n':  texture=''", false, "", ""},
        {"  add channel 'normal'  texture='crate_color'", false, "", ""},
    };
    for (const auto& c : cases) {
        bool convention = false;
        const std::vector<std::string> names = zmd_probedtextures(prefix + c.line + "\n", convention);
        EXPECT_EQ(convention, c.convention) << c.line;
        EXPECT_EQ(names.size(), c.convention ? 28u : 0u) << c.line;
        // front() and back() need a list with something in it, so the cases without names stop
        // here.
        if (names.empty()) continue;
        EXPECT_EQ(names.front(), c.first) << c.line;
        // Dropping the last four characters takes off ".bmp": crate_bump.bmp gives crate_bump.tif,
        // so the second name is the same texture with the next extension.
        EXPECT_EQ(names[1], c.first.substr(0, c.first.size() - 4) + ".tif") << c.line;
        EXPECT_EQ(names.back(), c.last) << c.line;
    }
    // Two materials on one diffuse texture probe its files once.
    bool convention = false;
    // Both materials name w_color, so the count stays 28 and does not become 56.
    EXPECT_EQ(
        zmd_probedtextures(
            prefix + "material 'a':  texture='w_color'\n" + prefix + "material 'b':  texture='w_color'\n", convention)
            .size(),
        28u);
}

// '%' would turn the rule into a pattern and ':' would end its targets;
// Make has no escape for a line end, so a name with one is refused.
TEST(ConvertCommand, DepfilePathsAreEscapedForMake) {
    const struct {
        const char* source;
        const char* folder;
        const char* expected;  // null: refused
    } cases[] = {
        {"my models/a#1.mqo", "my models", "out/a$$.zmd out/a$$.zmd.txt: my\\ models/a\\#1.mqo \\\n  my\\ models\n"},
        {"100%/a:b.mqo", "100%", "out/a$$.zmd out/a$$.zmd.txt: 100\\%/a\\:b.mqo \\\n  100\\%\n"},
        {"two\nlines/a.mqo", "two\nlines", nullptr},
        {"a.mqo", "cr\r", nullptr},
    };
    for (const auto& c : cases) {
        zmd_model model;
        model.source = c.source;
        std::string text, reason;
        const bool made = zmd_depfiletext("out/a$.zmd", "out/a$.zmd.txt", model, {c.folder}, text, reason);
        EXPECT_EQ(made, c.expected != nullptr) << c.source;
        if (c.expected) {
            EXPECT_EQ(text, c.expected);
        } else {
            EXPECT_NE(reason.find("line end"), std::string::npos) << reason;
        }
    }
}

// A model whose file and object names are Latin-1 bytes: the report is
// still valid JSON, and the names carry their bytes. (The converter's log
// gives '?' for such bytes, so its lines hold none of them.)
TEST(ConvertCommand, JsonReportIsValidWhateverTheBytesOfTheNames) {
    const std::string dir = scratchdir("convert_jsonbytes");
    const std::string name = "\xe9t\xe9";
    std::string bad = cubemqo(30);
    const size_t from = bad.find("Material 1"), to = bad.find("Object");
    bad.erase(from, to - from);
    bad.replace(bad.find("\"cube\""), 6, "\"\xe9\"");
    writefile(dir + "/" + name + ".mqo", bad);
    writefile(dir + "/ok.mqo", cubemqo(30));
    const std::string reportfile = dir + "/report.json";
    const runresult r = convertcmd("--json " + quote(reportfile) + " -o " + quote(dir + "/out") + " " + quote(dir));
    EXPECT_EQ(r.exitcode, 1) << r.output;
    bool ok = false;
    const json report = parsejson(readfile(reportfile), ok);
    ASSERT_TRUE(ok) << readfile(reportfile);
    const json* odd = nullptr;
    for (const json& m : report["models"].items)
        if (m["name"].string == name) odd = &m;
    ASSERT_NE(odd, nullptr) << readfile(reportfile);
    EXPECT_EQ((*odd)["name_bytes"].string, "e974e9");
    EXPECT_EQ((*odd)["source"].string, dir + "/" + name + ".mqo");
    EXPECT_EQ((*odd)["source_bytes"].string.substr((*odd)["source_bytes"].string.size() - 14), "e974e92e6d716f");
    EXPECT_EQ((*odd)["errors"].items.size(), 2u);
    EXPECT_EQ(readfile(reportfile).find('\xe9'), std::string::npos);
}

// Under a mask of two processors the default -j is 2, and each converter is
// told its share of them; -j 1 hands the one converter both. A stand-in
// converter records what it was told.
TEST(ConvertCommand, JobsAndHelpersFollowTheProcessorsThisProcessMayUse) {
    if (!fs::exists("/usr/bin/taskset")) GTEST_SKIP() << "no taskset";
    const std::string dir = scratchdir("convert_processors");
    const std::string models = dir + "/m";
    fs::create_directories(models);
    for (int i = 0; i < 6; ++i) writefile(models + "/m" + std::to_string(i) + ".mqo", cubemqo(30));
    const std::string standin = dir + "/standin.sh";
    writefile(standin, "#!/bin/sh\necho \"$GURDO_MQO_HELPERS\" >> " + quote(dir + "/helpers") + "\nexit 3\n");
    fs::permissions(standin, fs::perms::owner_all);
    const struct {
        const char* jobs;
        unsigned expectedjobs, expectedhelpers;
    } cases[] = {{"", 2, 1}, {"-j 1", 1, 2}, {"-j 4", 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobs);
        fs::remove(dir + "/helpers");
        const runresult r = run("/usr/bin/taskset -c 0,1 " + quote(inspector) + " convert " + c.jobs + " --converter " +
                                quote(standin) + " --json " + quote(dir + "/r.json") + " -o " + quote(dir + "/out") +
                                " " + quote(models));
        EXPECT_EQ(r.exitcode, 1) << r.output;
        bool ok = false;
        const json report = parsejson(readfile(dir + "/r.json"), ok);
        ASSERT_TRUE(ok);
        // A container's quota below two processors lowers both.
        EXPECT_LE(report["jobs"].value, c.expectedjobs);
        EXPECT_LE(report["jobs"].value * report["helpers"].value, std::max(2u, c.expectedjobs));
        const std::string told = readfile(dir + "/helpers");
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 6) << told;
        EXPECT_EQ(told.substr(0, told.find('\n')), std::to_string(int(report["helpers"].value)));
        if (report["jobs"].value == c.expectedjobs) {
            EXPECT_EQ(report["helpers"].value, c.expectedhelpers);
        }
    }
}

// -r walks the folders and mirrors them under -o, so one name in two
// folders is fine; two outputs of one path are still refused, and without
// -r a folder of subfolders only is a usage error naming them.
TEST(ConvertCommand, RecursiveFoldersMirrorTheirTree) {
    const std::string dir = scratchdir("convert_recursive");
    const std::string tree = dir + "/tree", other = dir + "/other";
    for (const char* sub : {"/a", "/a/b", "/c", "/empty"}) fs::create_directories(tree + sub);
    fs::create_directories(other);
    writefile(tree + "/a/x.mqo", cubemqo(30));
    writefile(tree + "/a/b/x.mqo", cubemqo(30, true));
    writefile(tree + "/c/y.mqo", cubemqo(60));
    writefile(other + "/x.mqo", cubemqo(30));
    const std::string out = dir + "/out";
    const runresult r = convertcmd("-r --json " + quote(dir + "/r.json") + " -o " + quote(out) + " " + quote(tree));
    ASSERT_EQ(r.exitcode, 0) << r.output;
    EXPECT_NE(r.output.find("converted 3, unchanged 0, failed 0"), std::string::npos) << r.output;
    int n = 0;
    for (const char* file : {"/a/x", "/a/b/x", "/c/y"}) {
        SCOPED_TRACE(file);
        const std::string name = fs::path(file).filename().string();
        expectsame(outputs(fs::path(out + file).parent_path().string(), name),
                   besidemodel(fs::path(tree + file).parent_path(), name, dir + "/byhand" + std::to_string(n++)), name);
        EXPECT_TRUE(fs::exists(out + file + ".log"));
    }
    EXPECT_FALSE(fs::exists(out + "/x.zmd"));
    EXPECT_FALSE(fs::exists(out + "/empty"));
    bool ok = false;
    const json report = parsejson(readfile(dir + "/r.json"), ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(report["models"].items.size(), 3u);
    // In name order, subfolders among the files: a/b before a/x.mqo.
    EXPECT_EQ(report["models"].items[0]["subfolder"].string, "a/b");
    EXPECT_EQ(report["models"].items[1]["subfolder"].string, "a");
    EXPECT_EQ(report["models"].items[2]["subfolder"].string, "c");

    const struct {
        std::string arguments;
        std::string says;  // empty: accepted
    } refused[] = {
        {quote(tree), "convert: the folder " + tree + " holds no model, only subfolders (a, c, empty); -r converts"},
        {quote(tree + "/a") + " " + quote(tree + "/a/b"), "two models named x: "},
        {"-r " + quote(tree + "/a") + " " + quote(other), "two models named x: "},
        {"-r " + quote(tree) + " " + quote(tree + "/a/b/x.mqo"), ""},  // a/b/x and x: two outputs, no clash
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.arguments);
        const runresult q = convertcmd("-o " + quote(dir + "/out2") + " " + c.arguments);
        if (c.says.empty()) {
            EXPECT_EQ(q.exitcode, 0) << q.output;
            continue;
        }
        EXPECT_EQ(q.exitcode, 2) << q.output;
        EXPECT_NE(q.output.find(c.says), std::string::npos) << q.output;
        EXPECT_NE(q.output.find("(try 'gurdo_zmd help convert')"), std::string::npos) << q.output;
    }
}

// --default-material: faces with no material (none listed, or an index past
// the list or below 0) are exported with the named material appended after
// the model's own; a model without such faces gives the same bytes as
// without the option, and without the option nothing changes.
TEST(ConvertCommand, DefaultMaterialTakesTheFacesWithoutOne) {
    const std::string dir = scratchdir("convert_defaultmaterial");
    const std::string m = dir + "/m";
    fs::create_directories(m);
    std::string nomaterials = cubemqo(30);
    const size_t from = nomaterials.find("Material 1"), to = nomaterials.find("Object");
    nomaterials.erase(from, to - from);
    std::string mixed = cubemqo(30);  // two faces past the list, one below it
    for (const char* index : {"M(5)", "M(1)", "M(-1)"}) mixed.replace(mixed.rfind("M(0)"), 4, index);
    writefile(m + "/none.mqo", nomaterials);
    writefile(m + "/mixed.mqo", mixed);
    writefile(m + "/whole.mqo", cubemqo(30));
    const std::string plain = dir + "/plain", taken = dir + "/taken";
    EXPECT_EQ(convertcmd("-o " + quote(plain) + " " + quote(m)).exitcode, 1);
    const runresult r = convertcmd("--default-material unassigned --json " + quote(dir + "/r.json") + " -o " +
                                   quote(taken) + " " + quote(m));
    EXPECT_EQ(r.exitcode, 0) << r.output;

    // Without faces to take it, the option changes nothing.
    expectsame(outputs(taken, "whole"), outputs(plain, "whole"), "whole");
    EXPECT_EQ(readfile(taken + "/whole.log").find("default material"), std::string::npos);
    const struct {
        const char* name;
        const char* materials;  // as info lists them
        const char* logline;
        uint64_t triangles;
    } cases[] = {
        {"none", "  materials   1\n    0  unassigned", "(object 'cube': 12 triangles without a material took", 12},
        {"mixed", "  materials   2\n    0  grey  no textures\n    1  unassigned",
         "(object 'cube': 6 triangles without a material took the default material 'unassigned')", 12},
    };
    bool ok = false;
    const json report = parsejson(readfile(dir + "/r.json"), ok);
    ASSERT_TRUE(ok);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string zmd = taken + "/" + c.name + ".zmd";
        const runresult info = run(quote(inspector) + " info " + quote(zmd));
        EXPECT_NE(info.output.find(c.materials), std::string::npos) << info.output;
        EXPECT_NE(readfile(taken + "/" + c.name + ".log").find(c.logline), std::string::npos);
        EXPECT_EQ(readfile(taken + "/" + c.name + ".log").find("ERROR"), std::string::npos);
        for (const json& model : report["models"].items) {
            if (model["name"].string == c.name) {
                EXPECT_EQ(model["triangles"].value, c.triangles);
            }
        }
    }
    // Without the option the unassigned faces are dropped as before.
    EXPECT_NE(readfile(plain + "/mixed.log").find("6 triangles have no material and were not exported"),
              std::string::npos);
    EXPECT_EQ(convertcmd("--default-material '' " + quote(m)).exitcode, 2);
    EXPECT_EQ(convertcmd("--default-material \"it's\" " + quote(m)).exitcode, 2);
}

// -v prints each model's own log lines, a model's together and marked with
// its name, on standard output; --quiet and -v exclude each other.
TEST(ConvertCommand, VerboseShowsEachModelsLogLines) {
    const std::string dir = scratchdir("convert_verbose");
    writefile(dir + "/a.mqo", cubemqo(30));
    writefile(dir + "/b.mqo", cubemqo(60));
    const runresult r = convertcmd("-v -j 2 -o " + quote(dir + "/out") + " " + quote(dir + "/a.mqo") + " " +
                                   quote(dir + "/b.mqo") + " 2>/dev/null");
    ASSERT_EQ(r.exitcode, 0) << r.output;
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        const std::string head = std::string(name) + ": ";
        const size_t first = r.output.find(head), writing = r.output.find(head + "writing zmd '" + name + ".mqo'");
        EXPECT_NE(writing, std::string::npos) << r.output;
        // Every line of the model's log, in a block of its own.
        size_t lines = 0;
        for (size_t at = first; at < r.output.size() && r.output.compare(at, head.size(), head) == 0;
             at = r.output.find('\n', at) + 1)
            ++lines;
        const std::string log = readfile(dir + "/out/" + name + ".log");
        EXPECT_EQ(lines, static_cast<size_t>(std::count(log.begin(), log.end(), '\n'))) << r.output;
    }
    const runresult both = convertcmd("-v --quiet " + quote(dir + "/a.mqo"));
    EXPECT_EQ(both.exitcode, 2);
    EXPECT_NE(both.output.find("--quiet and --verbose together"), std::string::npos) << both.output;
}
