// The child-process runner: what a program gets (its folder, an empty
// standard input, the caps) and what comes back (both streams apart, the
// exit code or signal, the time limit).
#include "tests/support/testprocess.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "tests/support/scratchfolder.h"

namespace {

qxtest::processresult shell(const std::string& script, const std::string& folder = std::string(),
                            qxtest::processlimits limits = {}) {
    qxtest::processrun run;
    run.program = "/bin/sh";
    run.arguments = {"-c", script};
    run.folder = folder;
    run.limits = limits;
    return qxtest::runprogram(run);
}

TEST(testprocess, StreamsComeBackApartWithTheExitCode) {
    const qxtest::scratchfolder folder("qxtestprocess");
    const qxtest::processresult r = shell("pwd; echo oops >&2; read line || echo eof; exit 3", folder.path());
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.out, std::filesystem::canonical(folder.path()).string() + "\neof\n");
    EXPECT_EQ(r.err, "oops\n");
    EXPECT_EQ(r.exitcode, 3);
    EXPECT_EQ(r.signal, 0);
    EXPECT_FALSE(r.timedout);
}

// Far more than a pipe holds, on both streams: neither may stall the other.
TEST(testprocess, LargeOutputOnBothStreamsIsKeptWhole) {
    const qxtest::processresult r = shell("head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2; echo end");
    EXPECT_EQ(r.out.size(), 300004u);
    EXPECT_EQ(r.err.size(), 200000u);
    EXPECT_EQ(r.exitcode, 0);
}

TEST(testprocess, SignalsTimeLimitAndMissingPrograms) {
    const qxtest::processresult killed = shell("kill -TERM $$");
    EXPECT_EQ(killed.exitcode, -1);
    EXPECT_EQ(killed.signal, SIGTERM);

    qxtest::processlimits brief;
    // Only the sleep can outlast the limit: the echo before it has seconds.
    brief.seconds = 3;
    const qxtest::processresult slow = shell("echo started; exec sleep 3600", std::string(), brief);
    EXPECT_TRUE(slow.timedout);
    EXPECT_EQ(slow.signal, SIGKILL);
    EXPECT_EQ(slow.out, "started\n");
    EXPECT_LT(slow.seconds, 600.0) << "killed at the limit, not when the sleep ended";

    qxtest::processrun missing;
    missing.program = "/no/such/program";
    EXPECT_EQ(qxtest::runprogram(missing).exitcode, 127);
}

// A write past the cap fails as on a full disk instead of killing the run.
TEST(testprocess, FileSizeCapStopsWritesAtTheCap) {
    const qxtest::scratchfolder folder("qxtestprocess");
    qxtest::processlimits capped;
    capped.filesize = 1000;
    const qxtest::processresult r = shell("head -c 5000 /dev/zero > big; echo $?", folder.path(), capped);
    EXPECT_EQ(r.signal, 0);
    EXPECT_NE(r.out, "0\n");
    EXPECT_EQ(std::filesystem::file_size(folder / "big"), 1000u);
}

TEST(testprocess, SanitizerReportsAreRecognised) {
    const struct {
        const char* err;
        bool report;
    } cases[] = {
        {"", false},
        {"gurdo_zmd: cannot read key file\n", false},
        {"x.cpp:3:5: runtime error: signed integer overflow\n", true},
        {"==1==ERROR: AddressSanitizer: heap-buffer-overflow\n", true},
        {"==1==ERROR: LeakSanitizer: detected memory leaks\n", true},
        {"WARNING: ThreadSanitizer: data race (pid=1)\n", true},
    };
    for (const auto& c : cases) EXPECT_EQ(qxtest::sanitizerreport(c.err), c.report) << c.err;
}

}  // namespace
