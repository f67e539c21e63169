// What convert asks of the system, on each system: the converter run as a
// child under names in any script, killed at its time limit; scratch
// folders of their own; this program's folder; the quoted command line a
// Windows child gets; and a whole batch in-process under such names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

#include "gurdo_zmd_testing.h"
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>

#include "tests/support/specialfiles.h"
#endif
#include "tools/zmd_childcommandline.h"
#include "tools/zmd_convert.h"
#include "tools/zmd_convertprocess.h"
#include "tools/zmd_pathtext.h"

using namespace gurdotest;
namespace fs = std::filesystem;

namespace {

// A name with a blank and Japanese text, as a model or folder may have.
const std::string japanese = "\xe6\xa8\xa1\xe5\x9e\x8b \xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88";  // 模型 テスト

fs::path freshscratch(const std::string& name) { return qxtest::buildscratch("tools", name); }

unsigned long ownprocessid() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

#ifdef _WIN32
// A flat grid of n by n quads: enough faces that converting it takes a
// good while longer than a short time limit.
std::string flatgridmqo(int n) {
    std::string s = "Metasequoia Document\nFormat Text Ver 1.0\n\n";
    s += "Material 1 {\n\t\"grey\" col(0.8 0.8 0.8 1) dif(0.8) amb(0.6) emi(0) spc(0) power(5)\n}\n";
    s += "Object \"grid\" {\n\tfacet 30\n\tvertex " + std::to_string((n + 1) * (n + 1)) + " {\n";
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) s += "\t\t" + std::to_string(x) + " 0 " + std::to_string(y) + "\n";
    s += "\t}\n\tface " + std::to_string(n * n) + " {\n";
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x;
            s += "\t\t4 V(" + std::to_string(a) + " " + std::to_string(a + n + 1) + " " + std::to_string(a + n + 2) +
                 " " + std::to_string(a + 1) + ") M(0)\n";
        }
    }
    return s + "\t}\n}\nEof\n";
}
#endif

}  // namespace

TEST(ConvertProcess, TheChildsCommandLineSplitsBackIntoItsArguments) {
    static const struct {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"model.mqo", "model.mqo"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"dir\\file", "dir\\file"},                // backslashes alone stay as they are
        {"my dir\\", "\"my dir\\\\\""},            // ... but are doubled before the closing quote
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},        // ... and before an escaped quote
        {"\xe6\xa8\xa1 x", "\"\xe6\xa8\xa1 x\""},  // UTF-8 goes through as it is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zmd_childcommandline("C:\\bin\\conv.exe", {c.argument}),
                  std::string("\"C:\\bin\\conv.exe\" ") + c.quoted)
            << c.argument;
    }
    std::vector<std::string> all;
    for (const auto& c : cases) all.push_back(c.argument);
    const std::string line = zmd_childcommandline("C:\\my tools\\conv.exe", all);
#ifdef _WIN32
    // The system's own splitting gives every argument back.
    int n = 0;
    wchar_t** split = CommandLineToArgvW(zmd_path(line).wstring().c_str(), &n);
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(n, static_cast<int>(all.size()) + 1) << line;
    EXPECT_EQ(zmd_text(fs::path(split[0])), "C:\\my tools\\conv.exe");
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(zmd_text(fs::path(split[i + 1])), all[i]) << i;
    LocalFree(split);
#else
    EXPECT_EQ(line.rfind("\"C:\\my tools\\conv.exe\" model.mqo \"\" ", 0), 0u) << line;
#endif
}

TEST(ConvertProcess, RunsTheConverterUnderNamesInAnyScript) {
    const fs::path folder = freshscratch("process_names") / zmd_path(japanese);
    fs::create_directories(folder);
    ASSERT_TRUE(writefile(folder / zmd_path(japanese + ".mqo"), cubemqo(30)));
    const zmd_childexit exit = zmd_runchild(converter, {japanese + ".mqo", "2"}, zmd_text(folder), 0);
    EXPECT_TRUE(exit.started);
    EXPECT_EQ(exit.exitcode, 0);
    EXPECT_EQ(exit.signal, 0);
    EXPECT_FALSE(exit.timedout);
    EXPECT_TRUE(fs::exists(folder / zmd_path(japanese + ".zmd")));
    EXPECT_TRUE(fs::exists(folder / zmd_path(japanese + ".zmd.txt")));

    // A converter that is not there never reports a success.
    const zmd_childexit missing = zmd_runchild(zmd_text(folder / "none"), {"x.mqo"}, zmd_text(folder), 0);
    EXPECT_FALSE(missing.started && missing.exitcode == 0);
}

// The child must not be able to finish inside the limit however slow the
// machine: on POSIX it is a wrapper that starts a long sleep of its own and
// waits for it, as a script given as --converter may; the sleep must end
// with the wrapper. Windows gets a grid far larger than the limit allows.
TEST(ConvertProcess, AChildPastItsTimeLimitIsKilledWithWhatItStarted) {
    const fs::path folder = freshscratch("process_timeout");
#ifdef _WIN32
    ASSERT_TRUE(writefile(folder / "grid.mqo", flatgridmqo(200)));
    const zmd_childexit exit = zmd_runchild(converter, {"grid.mqo"}, zmd_text(folder), 0.05);
    EXPECT_TRUE(exit.started);
    EXPECT_TRUE(exit.timedout);
    EXPECT_EQ(exit.exitcode, -1);
    EXPECT_FALSE(fs::exists(folder / "grid.zmd"));
#else
    // The pid file is written before the wait, so the limit is far enough
    // off only for the pid to be there; the wait itself never ends.
    const zmd_childexit exit = zmd_runchild(
        "/bin/sh", {"-c", "sleep 100000 & echo $! > sleeper.tmp && mv sleeper.tmp sleeper; wait"}, zmd_text(folder), 2);
    EXPECT_TRUE(exit.started);
    EXPECT_TRUE(exit.timedout);
    EXPECT_EQ(exit.exitcode, -1);
    const std::string text = fs::exists(folder / "sleeper") ? readfile(folder / "sleeper") : std::string();
    if (text.empty()) GTEST_SKIP() << "the wrapper had not started its child within the limit";
    const pid_t sleeper = static_cast<pid_t>(std::stol(text));
    // Killed at once, but reaped by whoever adopted it: a zombie counts as gone.
    bool gone = false;
    for (int i = 0; i < 6000 && !gone; ++i) {
        const fs::path proc = fs::path("/proc") / std::to_string(sleeper) / "stat";
        const std::string stat = fs::exists(proc) ? readfile(proc) : std::string();
        gone = kill(sleeper, 0) != 0 || stat.find(") Z") != std::string::npos;
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone) << "the wrapper's own child ran on";
#endif
}

// The name holds the batch's process id and not the model's name, so that
// a model name as long as the converter takes still leaves room for it.
TEST(ConvertProcess, EachScratchFolderIsNewAndNamedAfterItsBatch) {
    const fs::path out = freshscratch("process_scratch");
    const std::string a = zmd_makescratch(out), b = zmd_makescratch(out);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    for (const std::string& made : {a, b}) {
        const fs::path p = zmd_path(made);
        EXPECT_TRUE(fs::is_directory(p)) << made;
        EXPECT_TRUE(fs::is_empty(p)) << made;
        EXPECT_EQ(fs::weakly_canonical(p.parent_path()), fs::weakly_canonical(out));
        const std::string name = zmd_text(p.filename());
        const std::string prefix = ".qxconvert-" + std::to_string(ownprocessid()) + "-";
        EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
        EXPECT_EQ(name.size(), prefix.size() + 6) << name;  // six characters after the dash
    }
    EXPECT_TRUE(zmd_makescratch(out / "missing").empty());
}

TEST(ConvertProcess, ProgramFolderIsWhereThisProgramLies) {
    EXPECT_EQ(fs::weakly_canonical(zmd_programfolder()),
              fs::weakly_canonical(fs::path(QX_BINARY_DIR) / "tests" / "tools"));
}

// The batch in this process: the model's name reaches the converter and
// comes back in the outputs' names whatever its script.
TEST(ConvertProcess, ABatchKeepsAModelsNameInAnyScript) {
    const fs::path dir = freshscratch("process_batch");
    const fs::path models = dir / zmd_path(japanese + " models"), out = dir / zmd_path(japanese + " out");
    fs::create_directories(models);
    ASSERT_TRUE(writefile(models / zmd_path(japanese + ".mqo"), cubemqo(30)));
    const std::string modelstext = zmd_text(models), outtext = zmd_text(out);
    const std::vector<const char*> argv{"gurdo_zmd",       "convert", "--quiet",       "--converter",
                                        converter.c_str(), "-o",      outtext.c_str(), modelstext.c_str()};
    zmd_args args;
    std::string error;
    ASSERT_TRUE(zmd_parseargs(static_cast<int>(argv.size()), argv.data(), args, error)) << error;
    EXPECT_EQ(zmd_convert(args), 0);

    // The same bytes as the converter run by hand beside the model.
    ASSERT_EQ(zmd_runchild(converter, {japanese + ".mqo"}, modelstext, 0).exitcode, 0);
    for (const char* ending : {".zmd", ".zmd.txt"}) {
        const std::string made = readfile(out / zmd_path(japanese + ending));
        EXPECT_FALSE(made.empty()) << ending;
        EXPECT_TRUE(made == readfile(models / zmd_path(japanese + ending))) << ending << " differs";
    }
    EXPECT_TRUE(fs::exists(out / zmd_path(japanese + ".log")));
}
