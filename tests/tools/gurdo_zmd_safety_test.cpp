// What gurdo_zmd writes and reads where a name may be planted: links,
// FIFOs and devices in the output folder, the preview's default name, the
// batch's leftovers after an interrupt, names the batch must fit.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "batchprocess.h"
#include "gurdo_zmd_testing.h"
#include "tests/support/specialfiles.h"

using namespace gurdotest;
namespace fs = std::filesystem;

namespace {

runresult convertcmd(const std::string& arguments) { return run(quote(inspector) + " convert " + arguments); }

std::string victim(const std::string& dir) {
    writefile(dir + "/victim", "someone else's\n");
    return dir + "/victim";
}

// A process id that no process has: one that was running and has ended.
pid_t endedprocess() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

}  // namespace

// Each name the batch makes up in the output folder, planted as a link to
// another file: the file stays as it was and the failure says why.
TEST(ConvertSafety, APlantedLinkIsNeverWrittenThrough) {
    for (const char* planted : {"cube.log", "cube.zmd.d", "cube.zmd", "cube.zmd.txt", "report.json"}) {
        const std::string dir = scratchdir(std::string("safety_link_") + planted);
        writefile(dir + "/cube.mqo", cubemqo(30));
        const std::string target = victim(dir);
        fs::create_directories(dir + "/out");
        fs::create_symlink(target, dir + "/out/" + planted);
        const runresult r = convertcmd("--depfile --json " + quote(dir + "/out/report.json") + " -o " +
                                       quote(dir + "/out") + " " + quote(dir + "/cube.mqo"));
        EXPECT_NE(r.exitcode, 0) << planted << "\n" << r.output;
        EXPECT_NE(r.output.find("symbolic link"), std::string::npos) << planted << "\n" << r.output;
        EXPECT_EQ(readfile(target), "someone else's\n") << planted;
        EXPECT_TRUE(fs::is_symlink(dir + "/out/" + planted)) << planted;
    }
}

// A FIFO or a link to /dev/zero under an output's name is neither read
// (which would hang or never end) nor replaced.
TEST(ConvertSafety, AFifoOrDeviceInTheOutputFolderNeitherHangsNorIsReplaced) {
    const std::string dir = scratchdir("safety_fifo");
    writefile(dir + "/cube.mqo", cubemqo(30));
    fs::create_directories(dir + "/out");
    ASSERT_TRUE(qxtest::makefifo(dir + "/out/cube.zmd.txt"));
    fs::create_symlink("/dev/zero", dir + "/out/cube.zmd");
    const runresult r = convertcmd("-o " + quote(dir + "/out") + " " + quote(dir + "/cube.mqo"));
    EXPECT_EQ(r.exitcode, 1) << r.output;
    EXPECT_NE(r.output.find("cube failed: "), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("cube failed: \n"), std::string::npos) << "a failure names its cause\n" << r.output;
    struct stat st;
    ASSERT_EQ(lstat((dir + "/out/cube.zmd.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(fs::is_symlink(dir + "/out/cube.zmd"));
    // The log says the outputs were not placed, not that all went well.
    EXPECT_NE(readfile(dir + "/out/cube.log").find("the outputs were not placed"), std::string::npos);
}

// The preview's default name was never typed: a link there is refused.
// -o and --json to a FIFO are refused instead of blocking.
TEST(ConvertSafety, ToolOutputsRefuseLinksAndFifos) {
    const std::string dir = scratchdir("safety_tooloutputs");
    const std::string zmd = convert(dir, "car", cubemqo(30));
    ASSERT_FALSE(zmd.empty());
    const std::string target = victim(dir);
    fs::create_symlink(target, dir + "/car.preview.png");
    const runresult preview = run(quote(inspector) + " preview " + quote(zmd));
    EXPECT_EQ(preview.exitcode, 1) << preview.output;
    EXPECT_EQ(readfile(target), "someone else's\n");

    ASSERT_TRUE(qxtest::makefifo(dir + "/fifo"));
    for (const std::string& command :
         {"dump -o " + quote(dir + "/fifo") + " " + quote(zmd), "preview -o " + quote(dir + "/fifo") + " " + quote(zmd),
          "convert --json " + quote(dir + "/fifo") + " -o " + quote(dir + "/o") + " " + quote(dir + "/car.mqo")}) {
        const runresult r = run(quote(inspector) + " " + command);
        EXPECT_EQ(r.exitcode, 1) << command << "\n" << r.output;
        EXPECT_NE(r.output.find("not a regular file"), std::string::npos) << command << "\n" << r.output;
    }
    // A typed -o name is staged and renamed: a link the user names is written through.
    writefile(dir + "/real.txt", "old");
    fs::create_symlink(dir + "/real.txt", dir + "/typed.txt");
    EXPECT_EQ(run(quote(inspector) + " dump -o " + quote(dir + "/typed.txt") + " " + quote(zmd)).exitcode, 0);
    EXPECT_TRUE(fs::is_symlink(dir + "/typed.txt"));
    EXPECT_EQ(readfile(dir + "/real.txt"), readfile(dir + "/car.zmd.txt"));
}

// Leftovers of a batch that no longer runs (its scratch folder, its staged
// file) go at the next start; those of a running process stay.
TEST(ConvertSafety, TheNextRunRemovesADeadBatchsLeftovers) {
    const std::string dir = scratchdir("safety_leftovers");
    writefile(dir + "/cube.mqo", cubemqo(30));
    const std::string out = dir + "/out";
    const std::string dead = std::to_string(endedprocess());
    const std::string live = std::to_string(getppid());
    fs::create_directories(out + "/.qxconvert-" + dead + "-abcdef/inner");
    writefile(out + "/.qxconvert-" + dead + "-abcdef/inner/cube.zmd.txt", "half");
    fs::create_directories(out + "/.qxconvert-" + live + "-abcdef");
    writefile(out + "/.cube.zmd." + dead + "-0.qxpart", "half");
    ASSERT_EQ(convertcmd("-o " + quote(out) + " " + quote(dir + "/cube.mqo")).exitcode, 0);
    EXPECT_FALSE(fs::exists(out + "/.qxconvert-" + dead + "-abcdef"));
    EXPECT_FALSE(fs::exists(out + "/.cube.zmd." + dead + "-0.qxpart"));
    EXPECT_TRUE(fs::exists(out + "/.qxconvert-" + live + "-abcdef"));
}

// SIGTERM, SIGINT or SIGHUP in the middle of a batch whose converters are
// slow: the batch ends by the signal, stops its converters (a wrapper's own
// children too) and leaves no scratch folder or staged file; SIGKILL leaves
// them, and the next run removes them. The wrapper marks when it runs, so
// the signal comes while the converters do. The batch is started directly,
// not as a shell's background job, which would begin with SIGINT ignored.
TEST(ConvertSafety, AnInterruptedBatchLeavesNothingBehind) {
    const struct {
        int sig;
        bool cleanedbyitself;
    } cases[] = {{SIGTERM, true}, {SIGINT, true}, {SIGHUP, true}, {SIGKILL, false}};
    for (const auto& c : cases) {
        const std::string dir = scratchdir("safety_interrupt_" + std::to_string(c.sig));
        for (int i = 0; i < 4; ++i) writefile(dir + "/m" + std::to_string(i) + ".mqo", cubemqo(30));
        const std::string wrapper = dir + "/slowconverter";
        writefile(wrapper, "#!/bin/sh\ntouch \"" + dir + "/running.$$\"\nsleep 100000 &\nwait\n");
        fs::permissions(wrapper, fs::perms::owner_all);
        const std::string out = dir + "/out";
        const pid_t batch =
            startinspector({"convert", "--quiet", "-j", "4", "--converter", wrapper, "-o", out, dir}, dir + "/console");
        ASSERT_GT(batch, 0);
        // Waits until every converter runs (or the batch has ended, which
        // the status then shows), then signals it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        int status = 0;
        bool gone = false;
        auto running = [&] {
            int n = 0;
            for (const std::string& name : qxtest::namesin(dir)) n += name.starts_with("running.");
            return n;
        };
        while (running() < 4 && !(gone = ended(batch, status)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!gone) {
            kill(batch, c.sig);
            status = waitforend(batch);
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << c.sig << ": " << statustext(status) << "\n"
                                                                      << readfile(dir + "/console");
        // Each wrapper leads its process group and named its mark after it.
        std::vector<pid_t> groups;
        for (const std::string& name : qxtest::namesin(dir))
            if (name.starts_with("running.")) groups.push_back(static_cast<pid_t>(std::stol(name.substr(8))));
        if (c.cleanedbyitself) {
            // The batch has signalled every group and reaped the wrappers;
            // a wrapper's own child dies as soon as it is scheduled, which
            // on a loaded machine takes its moment.
            const auto killdeadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
            while (!livingingroups(groups).empty() && std::chrono::steady_clock::now() < killdeadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(livingingroups(groups).size(), 0u) << c.sig << ": a converter or its child runs on";
        } else {
            // SIGKILL takes the wrapper with its parent, not the wrapper's own child.
            for (pid_t g : groups) kill(-g, SIGKILL);
        }
        auto leftovers = [&] {
            int n = 0;
            for (const fs::directory_entry& e : fs::directory_iterator(out))
                n += e.path().filename().string()[0] == '.';
            return n;
        };
        if (c.cleanedbyitself) {
            EXPECT_EQ(leftovers(), 0) << c.sig;
        }
        ASSERT_EQ(convertcmd("--quiet -o " + quote(out) + " " + quote(dir + "/m0.mqo")).exitcode, 0) << c.sig;
        EXPECT_EQ(leftovers(), 0) << c.sig;
        EXPECT_TRUE(fs::exists(out + "/m0.zmd")) << c.sig;
    }
}

// The converter takes names up to 247 bytes (NAME.zmd.txt fits one path
// component); the batch's scratch folder must leave them room.
TEST(ConvertSafety, TheLongestNamesTheConverterTakesFit) {
    const std::string dir = scratchdir("safety_longnames");
    const std::string name(247, 'n');
    writefile(dir + "/" + name + ".mqo", cubemqo(30));
    const runresult r = convertcmd("-o " + quote(dir + "/out") + " " + quote(dir + "/" + name + ".mqo"));
    EXPECT_EQ(r.exitcode, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir + "/out/" + name + ".zmd.txt"));
}

// A converter given by a relative path is found although it runs in its
// scratch folder.
TEST(ConvertSafety, ARelativeConverterPathIsResolvedFirst) {
    const std::string dir = scratchdir("safety_relative");
    writefile(dir + "/cube.mqo", cubemqo(30));
    fs::copy_file(converter, dir + "/conv");
    const runresult r =
        run("cd " + quote(dir) + " && " + quote(inspector) + " convert --converter ./conv -o out cube.mqo");
    EXPECT_EQ(r.exitcode, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir + "/out/cube.zmd"));
}
