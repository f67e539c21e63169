// A batch of real conversions killed at random moments: it ends by the
// signal, leaves no scratch folder, staged file or converter behind, every
// pair in the output folder is the earlier run's or a whole new one, and
// the next run cleans up whatever a SIGKILL left and converts everything.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "batchprocess.h"
#include "gurdo_zmd_testing.h"
#include "tests/support/testenvironment.h"
#include "tests/support/xorshift.h"

using namespace gurdotest;
namespace fs = std::filesystem;

namespace {

struct scenepair {
    std::string binary, text;
    bool operator==(const scenepair&) const = default;
};

scenepair pairof(const std::string& dir, const std::string& name) {
    return {readfile(dir + "/" + name + ".zmd"), readfile(dir + "/" + name + ".zmd.txt")};
}

// What an interrupt must not leave: the batch's scratch folders and staged
// files (every name the batch makes up for itself starts with a dot).
std::vector<std::string> leftoversin(const std::string& dir) {
    std::vector<std::string> found;
    for (const std::string& name : qxtest::namesin(dir))
        if (name[0] == '.') found.push_back(name);
    return found;
}

std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += " " + n;
    return s;
}

uint64_t seedfromenvironment() {
    if (const char* given = std::getenv("QX_KILLS_SEED")) return std::strtoull(given, nullptr, 0);
    const uint64_t now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (now ^ (static_cast<uint64_t>(getpid()) << 32)) | 1;
}

}  // namespace

TEST(ConvertKills, ABatchKilledAtAnyMomentLeavesWholePairsAndTheNextRunCleansUp) {
    constexpr int models = 16;
    const std::string dir = scratchdir("kills");
    std::vector<std::string> names;
    const std::string newmodel = gridmqo(qxtest::sanitizedbuild ? 40 : 80, 30), oldmodel = cubemqo(30);
    fs::create_directories(dir + "/models");
    fs::create_directories(dir + "/old");
    for (int i = 0; i < models; ++i) {
        names.push_back("m" + std::string(i < 10 ? "0" : "") + std::to_string(i));
        writefile(dir + "/models/" + names.back() + ".mqo", newmodel);
        writefile(dir + "/old/" + names.back() + ".mqo", oldmodel);
    }
    // The gate is the batch's last model and never converts: the batch
    // cannot end before the kill, whatever the moment drawn.
    fs::create_directories(dir + "/gate");
    writefile(dir + "/gate/zz_gate.mqo", oldmodel);
    // The real converter, its process id noted first (exec keeps it).
    const std::string pidfile = dir + "/converters";
    const std::string wrapper = dir + "/converter";
    writefile(wrapper, "#!/bin/sh\necho $$ >> " + quote(pidfile) +
                           "\ncase \"$1\" in zz_gate.mqo) exec sleep 100000 ;; esac\nexec " + quote(converter) +
                           " \"$@\"\n");
    fs::permissions(wrapper, fs::perms::owner_all);

    // The pairs a killed run may leave: the earlier run's and its own, each
    // from a whole run; the time of a whole run bounds the moments drawn.
    const std::string earlier = dir + "/earlier", whole = dir + "/whole";
    ASSERT_EQ(run(quote(inspector) + " convert --quiet -j 8 -o " + quote(earlier) + " " + quote(dir + "/old")).exitcode,
              0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(
        run(quote(inspector) + " convert --quiet -j 8 -o " + quote(whole) + " " + quote(dir + "/models")).exitcode, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::map<std::string, scenepair> oldpairs, newpairs;
    for (const std::string& name : names) {
        oldpairs[name] = pairof(earlier, name);
        newpairs[name] = pairof(whole, name);
        ASSERT_FALSE(oldpairs[name].binary == newpairs[name].binary || oldpairs[name].text == newpairs[name].text);
    }
    // A new pair is whole: the .zmd verifies and its dump is the .zmd.txt.
    ASSERT_EQ(run(quote(inspector) + " verify " + quote(whole + "/m00.zmd")).exitcode, 0);
    ASSERT_EQ(run(quote(inspector) + " dump -o " + quote(dir + "/m00.dump") + " " + quote(whole + "/m00.zmd")).exitcode,
              0);
    ASSERT_EQ(readfile(dir + "/m00.dump"), newpairs["m00"].text);

    const uint64_t seed = seedfromenvironment();
    std::cout << "[ seed     ] QX_KILLS_SEED=" << seed << "\n";
    qxtest::xorshift64 random{seed};
    const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGKILL};
    const int kills = qxtest::longtests() ? 40 : 4;
    int betweenrenames = 0, replaced = 0, leftbehind = 0;
    for (int k = 0; k < kills; ++k) {
        const int sig = signals[k % 4];
        // From the start to a little past the end of a whole run.
        const auto delay = std::chrono::microseconds(static_cast<int64_t>(random.unit() * seconds * 1.2e6));
        const std::string what = "kill " + std::to_string(k) + ": " + strsignal(sig) + " after " +
                                 std::to_string(delay.count() / 1000) + " ms";
        const std::string out = qxtest::freshfolder(dir + "/out").string();
        fs::copy(earlier, out, fs::copy_options::recursive);
        writefile(pidfile, "");

        const pid_t batch = startinspector({"convert", "--quiet", "-j", "8", "--converter", wrapper, "-o", out,
                                            dir + "/models", dir + "/gate/zz_gate.mqo"},
                                           dir + "/console");
        ASSERT_GT(batch, 0);
        std::this_thread::sleep_for(delay);
        kill(batch, sig);
        const int status = waitforend(batch);
        const std::string console = readfile(dir + "/console");
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << what << ": " << statustext(status) << "\n"
                                                                    << console;
        EXPECT_FALSE(qxtest::sanitizerreport(console)) << what << "\n" << console;

        // The batch waits for its converters before it ends; after SIGKILL
        // they are killed as their parent dies, which takes its moment.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        std::vector<pid_t> living = livingingroups(pidsin(pidfile));
        while (sig == SIGKILL && !living.empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            living = livingingroups(pidsin(pidfile));
        }
        EXPECT_TRUE(living.empty()) << what << ": " << living.size() << " converters still run, the first "
                                    << living[0];

        const std::vector<std::string> left = leftoversin(out);
        if (sig != SIGKILL) {
            EXPECT_TRUE(left.empty()) << what << ", left:" << joined(left);
        }
        if (!left.empty()) ++leftbehind;
        bool mixed = false;
        for (const std::string& name : names) {
            const scenepair found = pairof(out, name);
            if (found == newpairs[name]) {
                ++replaced;
                continue;
            }
            // The .zmd.txt goes in first: a SIGKILL between the two renames
            // leaves the new text beside the old binary, the one case no
            // program can rule out. The batch places one pair at a time, so
            // one kill leaves at most one such pair.
            if (sig == SIGKILL && !mixed && found.text == newpairs[name].text &&
                found.binary == oldpairs[name].binary) {
                mixed = true;
                ++betweenrenames;
                continue;
            }
            EXPECT_TRUE(found == oldpairs[name])
                << what << ": " << name << " is neither the earlier pair nor a new one";
        }
        EXPECT_EQ(qxtest::namesin(dir + "/models").size(), static_cast<size_t>(models)) << what;

        // The next run removes what is left and converts everything.
        const runresult next =
            run(quote(inspector) + " convert --quiet -j 8 -o " + quote(out) + " " + quote(dir + "/models"));
        EXPECT_EQ(next.exitcode, 0) << what << "\n" << next.output;
        const std::vector<std::string> stillleft = leftoversin(out);
        EXPECT_TRUE(stillleft.empty()) << what << ": the next run left:" << joined(stillleft);
        for (const std::string& name : names) EXPECT_TRUE(pairof(out, name) == newpairs[name]) << what << ": " << name;
        if (::testing::Test::HasFailure()) break;
    }
    std::cout << "[ kills    ] " << kills << " kills in batches of " << static_cast<int>(seconds * 1000)
              << " ms: " << replaced << " pairs replaced, " << leftbehind << " kills left files to the next run, "
              << betweenrenames << " stopped between the renames\n";
}
