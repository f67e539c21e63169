// What the converter must never do to files that are not its own: replace
// a device, FIFO or folder standing where a scene file goes, write the log
// through a planted link, block on a FIFO named like a texture, or change
// the mode and owner of a scene file it replaces.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "converterrun.h"
#include "tests/support/specialfiles.h"

namespace {

using namespace convertertest;
using qxtest::namesin;

const std::string model =
    "Metasequoia Document\nFormat Text Ver 1.0\n\n"
    "Material 1 {\n"
    "\t\"wood\" col(0.800 0.500 0.200 1.000) dif(0.800) amb(0.600) emi(0.000) spc(0.000) power(5.00) "
    "tex(\"wood_color.png\")\n"
    "}\n"
    "Object \"quad\" {\n\tfacet 59.5\n"
    "\tvertex 4 {\n\t\t-1 0 -1\n\t\t1 0 -1\n\t\t1 0 1\n\t\t-1 0 1\n\t}\n"
    "\tface 1 {\n\t\t4 V(0 3 2 1) M(0) UV(0 0 0 1 1 1 1 0)\n\t}\n}\nEof\n";

using qxtest::makespecial;
using qxtest::specialkind;
using qxtest::specialname;

// The kind a path ends at (links followed) and whether it is a link.
std::pair<mode_t, bool> kindat(const fs::path& path) {
    struct stat st, lst;
    const mode_t kind = stat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
    return {kind, lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)};
}

// Something that is not a regular file where one scene file goes: that
// file is refused and stays what it is, and the other scene file keeps its
// earlier content, since the two are only ever replaced together.
TEST(safeoutput, ASceneFileThatIsNotARegularFileIsRefusedAndThePairKept) {
    for (const char* blocked : {"model.zmd.txt", "model.zmd"}) {
        const std::string other = std::string(blocked) == "model.zmd" ? "model.zmd.txt" : "model.zmd";
        for (specialkind kind :
             {specialkind::fifo, specialkind::device, specialkind::linktodevice, specialkind::folder}) {
            const std::string what = std::string(blocked) + " is a " + specialname(kind);
            fs::path dir;
            ASSERT_EQ(convertmodel("safeoutput_refused", model, &dir).exitcode, 0);
            const std::string earlier = readfile(dir / other);
            fs::remove(dir / blocked);
            if (!makespecial(kind, dir / blocked)) {
                std::cout << "[ skipped  ] " << what << ": cannot be made here\n";
                continue;
            }
            const auto before = kindat(dir / blocked);
            const std::vector<std::string> names = namesin(dir);

            const runresult run = convert(dir, {"model", "200"});
            EXPECT_EQ(run.exitcode, 1) << what;
            const std::string log = logtext(run.console);
            EXPECT_EQ(countof(log, "(could not write '"), 1u) << what << "\n" << log;
            EXPECT_NE(log.find("ERROR:  (could not write '" + std::string(blocked) + "')\n"), std::string::npos)
                << what << "\n"
                << log;
            EXPECT_EQ(kindat(dir / blocked), before) << what;
            EXPECT_EQ(readfile(dir / other), earlier) << what;
            EXPECT_EQ(namesin(dir), names) << what << ": no file added, none left behind";
        }
    }
}

TEST(safeoutput, AReplacedSceneFileKeepsItsModeAndOwner) {
    fs::path dir;
    ASSERT_EQ(convertmodel("safeoutput_mode", model, &dir).exitcode, 0);
    const std::string earlier = readfile(dir / "model.zmd.txt");
    chmod((dir / "model.zmd.txt").c_str(), 0600);
    chmod((dir / "model.zmd").c_str(), 0640);
    const bool root = qxtest::permissionsignored();
    if (root) {
        ASSERT_EQ(chown((dir / "model.zmd.txt").c_str(), 1234, 5678), 0);
        ASSERT_EQ(chown((dir / "model.zmd").c_str(), 4321, 8765), 0);
    }
    ASSERT_EQ(convert(dir, {"model", "200"}).exitcode, 0);
    EXPECT_NE(readfile(dir / "model.zmd.txt"), earlier);
    struct stat text, binary;
    ASSERT_EQ(stat((dir / "model.zmd.txt").c_str(), &text), 0);
    ASSERT_EQ(stat((dir / "model.zmd").c_str(), &binary), 0);
    EXPECT_EQ(text.st_mode & 07777, 0600u) << "a private scene stays private";
    EXPECT_EQ(binary.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(std::make_pair(text.st_uid, text.st_gid), std::make_pair(1234u, 5678u));
        EXPECT_EQ(std::make_pair(binary.st_uid, binary.st_gid), std::make_pair(4321u, 8765u));
    }
}

// A log that cannot be opened is said once on standard error; the log goes
// on on the console and the exit code is the conversion's own.
TEST(safeoutput, ALogThatCannotBeOpenedIsReportedOnceAndChangesNothingElse) {
    const std::string said = "qx_mqo.log could not be opened: the log is shown on the console only\n";
    for (specialkind kind : {specialkind::folder, specialkind::fifo}) {
        for (const bool withmodel : {true, false}) {
            const std::string what = std::string("the log is a ") + specialname(kind) + (withmodel ? "" : ", no model");
            const fs::path dir = scratch("safeoutput_log");
            if (withmodel) writefile(dir / "model.mqo", model);
            ASSERT_TRUE(makespecial(kind, dir / "qx_mqo.log")) << what;
            const runresult run = convert(dir, {"model", "100"});
            EXPECT_EQ(run.exitcode, withmodel ? 0 : 1) << what;
            EXPECT_EQ(run.errors, said) << what;
            EXPECT_NE(run.console.find(withmodel ? "done exporting" : "(mqo file 'model.mqo' not found)"),
                      std::string::npos)
                << what << ": the log goes on on the console";
            EXPECT_EQ(kindat(dir / "qx_mqo.log").first, kind == specialkind::fifo ? S_IFIFO : S_IFDIR) << what;
            EXPECT_EQ(fs::exists(dir / "model.zmd"), withmodel) << what;
        }
    }
}

TEST(safeoutput, TheLogIsNeverWrittenThroughALink) {
    const fs::path dir = scratch("safeoutput_loglink");
    writefile(dir / "model.mqo", model);
    writefile(dir.parent_path() / "safeoutput_victim", "precious");
    fs::create_symlink("../safeoutput_victim", dir / "qx_mqo.log");
    const runresult run = convert(dir, {"model", "100"});
    EXPECT_EQ(run.exitcode, 0);
    EXPECT_EQ(readfile(dir.parent_path() / "safeoutput_victim"), "precious");
    EXPECT_TRUE(fs::is_symlink(dir / "qx_mqo.log"));
    EXPECT_EQ(countof(run.errors, "qx_mqo.log could not be opened"), 1u) << run.errors;
}

// A texture probe only asks the size of a regular file: a FIFO must not
// block the converter, and a FIFO, device or folder counts as not found.
TEST(safeoutput, TextureProbesCountOnlyRegularFiles) {
    const fs::path dir = scratch("safeoutput_textures");
    writefile(dir / "model.mqo", model);
    ASSERT_TRUE(makespecial(specialkind::fifo, dir / "wood_bump.png"));
    ASSERT_TRUE(makespecial(specialkind::folder, dir / "wood_normal.bmp"));
    const bool device = makespecial(specialkind::device, dir / "wood_ambient.tif");
    writefile(dir / "wood_specular.zmt", "image");
    const runresult run = convert(dir, {"model", "100"});
    ASSERT_EQ(run.exitcode, 0) << "a FIFO texture blocked the converter (signal " << run.signal << ")";
    const std::string log = logtext(run.console);
    EXPECT_EQ(countof(log, "add channel"), 1u) << log;
    EXPECT_NE(log.find("add channel 'specular'  texture='wood_specular'\n"), std::string::npos) << log;
    if (!device) std::cout << "[ skipped  ] the device texture: cannot be made here\n";
}

}  // namespace

// Two links to one file as the two outputs: the text would end up holding
// the binary. Refused, nothing replaced.
TEST(safeoutput, BothOutputsAsOneFileAreRefused) {
    fs::path dir;
    ASSERT_EQ(convertmodel("safeoutput_onefile", model, &dir).exitcode, 0);
    writefile(dir / "shared", "kept");
    fs::remove(dir / "model.zmd");
    fs::remove(dir / "model.zmd.txt");
    fs::create_symlink("shared", dir / "model.zmd");
    fs::create_symlink("shared", dir / "model.zmd.txt");
    const runresult run = convert(dir, {"model"});
    EXPECT_EQ(run.exitcode, 1);
    EXPECT_NE(logtext(run.console).find("are one file: neither is written"), std::string::npos) << run.console;
    EXPECT_EQ(readfile(dir / "shared"), "kept");
}

// Only a regular file is a model: a FIFO would block the read for ever and
// /dev/zero or /dev/urandom would never end. Each is taken as a missing
// model, with its error line and exit code.
TEST(safeoutput, AModelThatIsNotARegularFileIsNotRead) {
    const fs::path missingdir = scratch("safeoutput_nomodel");
    const runresult missing = convert(missingdir, {"model"});
    for (specialkind kind : {specialkind::fifo, specialkind::linktodevice}) {
        const fs::path dir = scratch("safeoutput_specialmodel");
        if (!makespecial(kind, dir / "model.mqo")) continue;
        const runresult run = convert(dir, {"model"});
        EXPECT_EQ(run.exitcode, missing.exitcode) << specialname(kind);
        EXPECT_NE(logtext(run.console).find("(mqo file 'model.mqo' not found)"), std::string::npos) << run.console;
    }
    const fs::path dir = scratch("safeoutput_randommodel");
    fs::create_symlink("/dev/urandom", dir / "model.mqo");
    EXPECT_EQ(convert(dir, {"model"}).exitcode, missing.exitcode);
}

// On POSIX a backslash is part of a file name, not a folder separator.
TEST(safeoutput, ABackslashIsPartOfTheModelName) {
    const fs::path dir = scratch("safeoutput_backslash");
    writefile(dir / "back\\slash.mqo", model);
    writefile(dir / "slash.zmd", "unrelated");
    writefile(dir / "slash.mqo", model);
    EXPECT_EQ(convert(dir, {"back\\slash"}).exitcode, 0);
    EXPECT_TRUE(fs::exists(dir / "back\\slash.zmd"));
    EXPECT_EQ(readfile(dir / "slash.zmd"), "unrelated");
}

// A console closed early (`| head -1`) ends console output only: the files
// are written and the exit code is the conversion's.
TEST(safeoutput, AClosedConsoleStopsOnlyTheConsole) {
    const fs::path dir = scratch("safeoutput_sigpipe");
    writefile(dir / "model.mqo", model);
    qxtest::processrun shell;
    shell.program = "/bin/sh";
    // The converter's own status goes through a file: sh has no PIPESTATUS.
    shell.arguments = {"-c", ""};
    shell.arguments[1] =
        "cd '" + dir.string() + "' && { '" + executable + "' model 1; echo $? > status; } | head -c 1 >/dev/null";
    qxtest::runprogram(shell);
    EXPECT_EQ(readfile(dir / "status"), "0\n");
    EXPECT_TRUE(fs::exists(dir / "model.zmd"));
    EXPECT_TRUE(fs::exists(dir / "model.zmd.txt"));
    EXPECT_NE(readfile(dir / "qx_mqo.log").find("done exporting"), std::string::npos);
}

// Two converters in one folder share qx_mqo.log: lines interleave, but
// each is whole (one of the converters, its prefix, its text).
TEST(safeoutput, TwoConvertersInOneFolderWriteWholeLogLines) {
    const fs::path dir = scratch("safeoutput_twologs");
    writefile(dir / "a.mqo", model);
    writefile(dir / "b.mqo", model);
    qxtest::processrun shell;
    shell.program = "/bin/sh";
    shell.arguments = {"-c", "cd '" + dir.string() + "' && for i in 1 2 3 4 5 6; do '" + executable + "' a 1 & '" +
                                 executable + "' b 1 & wait; done"};
    qxtest::runprogram(shell);
    const std::string log = readfile(dir / "qx_mqo.log");
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        // A whole line starts with its time prefix: digits and a colon.
        EXPECT_TRUE(line.find(':') != std::string::npos && line.find(':') < 40) << "a torn line: " << line;
    }
}
