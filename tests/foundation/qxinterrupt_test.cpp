// What an interrupt leaves behind: the temporary files of staged writes are
// removed by SIGINT, SIGTERM and SIGHUP, and those a stopped process left
// are removed by the next start. Each case runs in a child process, since
// it installs handlers, changes folder or dies by a signal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/qxfile.h"
#include "foundation/qxplatform.h"
#include "tests/support/bytelist.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/wholefile.h"

namespace fs = std::filesystem;

namespace {

using qxtest::bytelist;
using qxtest::namesin;

struct ending {
    int exitcode = -1;
    int signal = 0;
};

// Runs body in a child inside folder; the child's exit code is body's result.
template <typename F>
ending inchild(const std::string& folder, F body) {
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        _exit(body());
    }
    int status = 0;
    ending e;
    if (waitpid(child, &status, 0) != child) return e;
    if (WIFEXITED(status)) e.exitcode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
    return e;
}

// An id no process has: that of a child that has ended and been reaped.
pid_t endedprocess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status;
    waitpid(child, &status, 0);
    return child;
}

TEST(qxinterrupt, SignalsRemoveStagedFilesAndEndTheProcessAsUsual) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        qxtest::scratchfolder tmp;
        std::ofstream(tmp / "a.txt") << "old";
        const ending e = inchild(tmp.path(), [sig] {
            qxplatform::catchinterrupts();
            qxstagedfiles files;
            if (!files.stage(qxstring("a.txt"), bytelist("new")) || !files.stage(qxstring("a.bin"), bytelist("b")))
                return 3;
            raise(sig);
            return 4;  // not reached
        });
        EXPECT_EQ(e.signal, sig) << strsignal(sig);
        EXPECT_EQ(namesin(tmp.path()), (std::vector<std::string>{"a.txt"})) << strsignal(sig);
        EXPECT_EQ(qxtest::readfile(tmp / "a.txt"), "old");
    }
}

// A signal the process was started to ignore (as under nohup) stays ignored.
TEST(qxinterrupt, AnIgnoredSignalStaysIgnored) {
    qxtest::scratchfolder tmp;
    const ending e = inchild(tmp.path(), [] {
        signal(SIGHUP, SIG_IGN);
        qxplatform::catchinterrupts();
        raise(SIGHUP);
        return 0;
    });
    EXPECT_EQ(e.exitcode, 0);
    EXPECT_EQ(e.signal, 0);
}

// Without SIGXFSZ ignored, a write past the file-size limit would end the
// process and leave its temporary file.
TEST(qxinterrupt, AWritePastTheFileSizeLimitFails) {
    qxtest::scratchfolder tmp;
    const ending e = inchild(tmp.path(), [] {
        qxplatform::catchinterrupts();
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        return qxfile::writeall(qxstring("big"), bytelist(std::string(100000, 'x'))) ? 4 : 0;
    });
    EXPECT_EQ(e.signal, 0);
    EXPECT_EQ(e.exitcode, 0) << "the write must fail and the process go on";
    EXPECT_TRUE(namesin(tmp.path()).empty());
}

TEST(qxinterrupt, AStartRemovesOnlyStaleFilesOfOurNaming) {
    qxtest::scratchfolder tmp;
    const std::string dead = std::to_string(endedprocess());
    const std::string live = std::to_string(getpid());  // the child's parent runs on
    struct {
        std::string name;
        bool removed;
    } cases[] = {
        {".model.zmd." + dead + "-0.qxpart", true},
        {".model.zmd.txt." + dead + "-12.qxpart", true},
        {"." + dead + "-3.qxpart", true},             // the form for long names
        {".model.zmd." + live + "-0.qxpart", false},  // its writer still runs
        {"model.zmd." + dead + "-0.qxpart", false},   // not hidden
        {".model.zmd." + dead + ".qxpart", false},    // no serial
        {".model.zmd." + dead + "-0.qxpart.keep", false},
        {".model.zmd." + dead + "-0.tmp", false},
        {".model.zmd.0-0.qxpart", false},  // 0 is no process
        {".model.zmd.x" + dead + "-0.qxpart", false},
        {".model.zmd.99999999999-0.qxpart", false},  // too long for a process id
    };
    for (const auto& c : cases) std::ofstream(tmp / c.name) << "x";
    fs::create_directory(tmp / ("." + dead + "-4.qxpart"));  // a folder is never removed
    fs::create_symlink("elsewhere", tmp / ("." + dead + "-5.qxpart"));

    // The child's own id counts as ended for a file it did not stage: ids
    // repeat, from one container run to the next.
    const ending e = inchild(tmp.path(), [] {
        std::ofstream(".own." + std::to_string(getpid()) + "-0.qxpart") << "x";
        qxplatform::removestaletemporaries();
        return fs::exists(".own." + std::to_string(getpid()) + "-0.qxpart") ? 3 : 0;
    });
    EXPECT_EQ(e.exitcode, 0);
    for (const auto& c : cases) EXPECT_EQ(!fs::exists(tmp / c.name), c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(tmp / ("." + dead + "-4.qxpart")));
    EXPECT_TRUE(fs::is_symlink(tmp / ("." + dead + "-5.qxpart")));
}

}  // namespace
