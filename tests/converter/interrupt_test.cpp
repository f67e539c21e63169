// A conversion stopped at any moment leaves the scene files as a matching
// pair, both from the earlier run or both from the stopped one, and no
// temporary file survives the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "converterrun.h"
#include "tests/support/testenvironment.h"

namespace {

using namespace convertertest;

// A rolling height field of quads with texture coordinates over two
// materials: about 2 * side * side triangles.
std::string heightfield(int side) {
    std::string mqo =
        "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 2 {\n"
        "\t\"a\" col(0.8 0.7 0.6 1) tex(\"a_color.png\")\n\t\"b\" col(0.2 0.3 0.9 1)\n}\n"
        "Object \"field\" {\n\tfacet 59.5\n\tvertex " +
        std::to_string((side + 1) * (side + 1)) + " {\n";
    char line[160];
    for (int z = 0; z <= side; ++z)
        for (int x = 0; x <= side; ++x) {
            std::snprintf(line, sizeof line, "\t\t%d %.4f %d\n", x * 10, 20 * std::sin(x * 0.13) * std::cos(z * 0.17),
                          z * 10);
            mqo += line;
        }
    mqo += "\t}\n\tface " + std::to_string(side * side) + " {\n";
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            const int v0 = z * (side + 1) + x, v1 = v0 + 1, v2 = v0 + side + 2, v3 = v0 + side + 1;
            const double u0 = double(x) / side, u1 = double(x + 1) / side, w0 = double(z) / side,
                         w1 = double(z + 1) / side;
            std::snprintf(line, sizeof line, "\t\t4 V(%d %d %d %d) M(%d) UV(%.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f)\n",
                          v0, v3, v2, v1, x * 2 / side, u0, w0, u0, w1, u1, w1, u1, w0);
            mqo += line;
        }
    return mqo + "\t}\n}\nEof\n";
}

struct scenepair {
    std::string text, binary;
    bool operator==(const scenepair&) const = default;
};

scenepair pairin(const fs::path& dir) { return {readfile(dir / "model.zmd.txt"), readfile(dir / "model.zmd")}; }

std::vector<std::string> temporariesin(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().ends_with(".qxpart")) found.push_back(entry.path().filename().string());
    return found;
}

struct stoppedrun {
    int exitcode = -1;
    int signal = 0;
};

// Starts a conversion in dir and sends sig after delay.
stoppedrun convertandstop(const fs::path& dir, const std::string& scale, std::chrono::microseconds delay, int sig) {
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execl(executable.c_str(), "gurdo_mqo_to_zmd", "model", scale.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(delay);
    kill(child, sig);
    int status = 0;
    stoppedrun r;
    if (waitpid(child, &status, 0) != child) return r;
    if (WIFEXITED(status)) r.exitcode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

TEST(interrupt, AStoppedConversionLeavesAMatchingPair) {
    const std::string mqo = heightfield(sanitized ? 60 : 300);  // 7200 or 180000 triangles

    // The two pairs a stopped run may leave: the earlier run's (scale 100)
    // and its own (scale 200), each from a complete run.
    const fs::path other = scratch("interrupt_scale200");
    writefile(other / "model.mqo", mqo);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(convert(other, {"model", "200"}).exitcode, 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    const fs::path dir = scratch("interrupt_pair");
    writefile(dir / "model.mqo", mqo);
    ASSERT_EQ(convert(dir, {"model", "100"}).exitcode, 0);
    const scenepair pairs[2] = {pairin(dir), pairin(other)};
    ASSERT_FALSE(pairs[0].text == pairs[1].text || pairs[0].binary == pairs[1].binary);

    // Each run converts at the scale not in place, so the pair it leaves
    // tells which run it comes from. Trimmed, six runs still stop it with
    // both signals early in the reading, in the middle and near the end.
    int inplace = 0;
    int stopped = 0, replaced = 0, leftover = 0, betweenrenames = 0;
    const int runs = qxtest::longtests() ? 20 : 6;
    for (int i = 0; i < runs; ++i) {
        const int sig = i % 2 ? SIGTERM : SIGKILL;
        // from early in the reading (5%) to past the end of a complete run
        // (119%), evenly
        const auto delay = whole * (500 + 11400 * i / (runs - 1)) / 10000;
        const int target = 1 - inplace;
        const stoppedrun run = convertandstop(dir, target ? "200" : "100", delay, sig);
        const std::string what = std::string(strsignal(sig)) + " after " + std::to_string(delay.count()) + " us";
        ASSERT_TRUE(run.signal == sig || run.exitcode == 0)
            << what << ": exit " << run.exitcode << " signal " << run.signal;
        scenepair left = pairin(dir);
        // A SIGKILL may land between the two renames (the text file goes
        // first): the one case no program can rule out. It is a window of
        // two system calls, so more than one such run means the
        // files are no longer placed together.
        if (sig == SIGKILL && left.text == pairs[target].text && left.binary == pairs[inplace].binary) {
            ++betweenrenames;
            ASSERT_LE(betweenrenames, 1) << what << ": a second run left the new text beside the old binary file";
            ASSERT_EQ(convert(dir, {"model", target ? "200" : "100"}).exitcode, 0);
            left = pairin(dir);
        }
        ASSERT_TRUE(left == pairs[inplace] || left == pairs[target]) << what << ": the text and binary files differ "
                                                                     << "in origin";
        if (run.signal) ++stopped;
        if (left == pairs[target]) {
            ++replaced;
            inplace = target;
        }
        if (run.signal == SIGTERM) {
            EXPECT_TRUE(temporariesin(dir).empty()) << what << ": SIGTERM must remove the temporary files";
        }
        if (!temporariesin(dir).empty()) {
            ++leftover;
            // the next start, even one that only prints the usage, removes them
            EXPECT_EQ(convert(dir, {}).exitcode, 2);
            EXPECT_TRUE(temporariesin(dir).empty()) << what;
        }
    }
    std::cout << "[ runs     ] " << runs << " runs of " << whole.count() / 1000 << " ms: " << stopped << " stopped, "
              << replaced << " replaced the pair, " << leftover << " left temporary files to the next start, "
              << betweenrenames << " stopped between the renames\n";
    EXPECT_GT(stopped, 0);
}

// Without a handler for SIGXFSZ, a write past the file-size limit would end
// the process and leave its temporary file behind.
TEST(interrupt, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProgram) {
    const fs::path dir = scratch("interrupt_fsize");
    writefile(dir / "model.mqo", heightfield(40));
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int out = open("console", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{64 << 10, 64 << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        execl(executable.c_str(), "gurdo_mqo_to_zmd", "model", "100", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string log = logtext(readfile(dir / "console"));
    EXPECT_NE(log.find("ERROR:  (could not write 'model.zmd.txt')\n"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir / "model.zmd"));
    EXPECT_FALSE(fs::exists(dir / "model.zmd.txt"));
    EXPECT_TRUE(temporariesin(dir).empty());
}

}  // namespace
