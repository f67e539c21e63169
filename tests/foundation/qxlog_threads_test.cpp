// The log entered from many threads at once, meant for the ThreadSanitizer
// build (ctest -L tsan): the scratch slots the callers format in, the
// history and the file append under the lock, and the settings changed
// while others write. Every test checks what landed, line by line.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/qxlog.h"
#include "tests/support/logtext.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/wholefile.h"

namespace {

using qxtest::narrowed;

// The line prefix in a program without the timer module: time 0.00.
std::string prefix(const std::string& source) {
    std::string p = "        0.00-" + source + ":";
    if (p.size() < 38) p.append(38 - p.size(), ' ');
    return p;
}
const std::string bareprefix = "        0.00:" + std::string(25, ' ');

std::vector<std::string> linesof(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "<thread>.<message>" after the prefix, as the writers below log it.
struct messageid {
    int thread = -1;
    int message = -1;
};

bool parseid(const std::string& text, messageid& id) {
    std::istringstream in(text);
    char dot = 0;
    std::string rest;
    return (in >> id.thread >> dot >> id.message) && dot == '.' && !(in >> rest);
}

// Starts count threads that each run body(t) once all of them are up, so
// their calls really overlap.
template <typename F>
void together(int count, F body) {
    std::atomic<int> ready{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < count; ++t) {
        pool.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < count) std::this_thread::yield();
            body(t);
        });
    }
    for (std::thread& th : pool) th.join();
}

// Checks that every line is the prefix and one message, each message at
// most once and every thread's in the order it logged them; returns the
// count of messages per thread.
std::map<int, int> checklines(const std::vector<std::string>& lines, const std::string& wantedprefix) {
    std::map<int, int> next;  // per thread: the lowest message number still allowed
    std::map<int, int> counts;
    for (const std::string& line : lines) {
        messageid id;
        EXPECT_EQ(line.substr(0, 38), wantedprefix) << line;
        if (!parseid(line.size() > 38 ? line.substr(38) : std::string(), id)) {
            ADD_FAILURE() << "torn line: " << line;
            continue;
        }
        EXPECT_GE(id.message, next[id.thread]) << line << ": twice, or out of its thread's order";
        next[id.thread] = id.message + 1;
        ++counts[id.thread];
    }
    return counts;
}

class qxlogthreads : public testing::Test {
protected:
    void SetUp() override {
        qxlog::setsourceprefix(true);
        qxlog::setfilename(qxstring(file().c_str()));
    }
    std::string file() const { return tmp / "threads.log"; }

    qxtest::scratchfolder tmp;
};

// With more callers than the 32 scratch slots some calls find none and are
// dropped; a dropped message leaves nothing, a kept one stays whole.
TEST_F(qxlogthreads, MoreCallersThanSlotsDropOnlyWholeMessages) {
    constexpr int threads = 48, messages = 60;
    together(threads, [](int t) {
        for (int m = 0; m < messages; ++m) qxlogf(qxht("crowd"), qxht("%d.%d\n"), t, m);
    });
    const std::vector<std::string> lines = linesof(qxtest::readlogfile(file()));
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), size_t{threads * messages});
    checklines(lines, prefix("crowd"));
}

// Copies of the history taken while writers log are whole lines (the
// first may be the rest of an emptied history's last line); the file gets
// every message, none lost with fewer callers than slots.
TEST_F(qxlogthreads, HistoryCopiesDuringWritesHoldWholeLines) {
    constexpr int writers = 6, messages = 400;
    std::atomic<int> finished{0};
    int copies = 0;
    together(writers + 1, [&](int t) {
        if (t == writers) {
            while (finished.load() < writers) {
                std::vector<std::string> lines = linesof(narrowed(qxlog::historycopy()));
                if (!lines.empty() && lines.front().size() < 38) lines.erase(lines.begin());
                for (const std::string& line : lines) {
                    messageid id;
                    if (line.rfind(prefix("copy"), 0) != 0) continue;  // earlier tests' lines
                    EXPECT_TRUE(parseid(line.substr(38), id)) << "torn line in a copy: " << line;
                }
                ++copies;
            }
            return;
        }
        for (int m = 0; m < messages; ++m) qxlogf(qxht("copy"), qxht("%d.%d\n"), t, m);
        finished.fetch_add(1);
    });
    EXPECT_GT(copies, 0);
    const std::map<int, int> counts = checklines(linesof(qxtest::readlogfile(file())), prefix("copy"));
    ASSERT_EQ(counts.size(), size_t{writers});
    for (const auto& [thread, count] : counts) EXPECT_EQ(count, messages) << "thread " << thread;
}

// The settings are meant for start-up, but a late change must not tear a
// line: each message goes whole to one of the files, with one of the two
// prefixes.
TEST_F(qxlogthreads, LateSettingsChangesKeepEveryLineWhole) {
    constexpr int writers = 4, messages = 300, switches = 40;
    const std::string other = tmp / "other.log";
    std::atomic<int> finished{0};
    together(writers + 1, [&](int t) {
        if (t == writers) {
            for (int k = 0; k < switches || finished.load() < writers; ++k) {
                qxlog::setfilename(qxstring((k % 2 ? file() : other).c_str()));
                qxlog::setsourceprefix(k % 3 != 0);
                std::this_thread::yield();
            }
            return;
        }
        for (int m = 0; m < messages; ++m) qxlogf(qxht("late"), qxht("%d.%d\n"), t, m);
        finished.fetch_add(1);
    });
    qxlog::setsourceprefix(true);

    std::map<std::pair<int, int>, int> seen;
    for (const std::string& path : {file(), other}) {
        for (const std::string& line : linesof(qxtest::readlogfile(path))) {
            const std::string head = line.substr(0, 38);
            EXPECT_TRUE(head == prefix("late") || head == bareprefix) << line;
            messageid id;
            ASSERT_TRUE(parseid(line.size() > 38 ? line.substr(38) : std::string(), id)) << "torn line: " << line;
            ++seen[{id.thread, id.message}];
        }
    }
    EXPECT_EQ(seen.size(), size_t{writers * messages});
    for (const auto& [id, count] : seen) EXPECT_EQ(count, 1) << id.first << "." << id.second;
}

}  // namespace
