// The start-up sequence runner, and the modules the foundation's steps
// bring: registration, initialisation order and their log lines. The
// programs' own order is checked with their table (tests/scene).
#include <gtest/gtest.h>

#include <string>

#include "foundation/qxlog.h"
#include "foundation/qxmodule.h"
#include "foundation/qxplatform.h"
#include "foundation/qxrandom.h"
#include "foundation/qxstartup.h"
#include "foundation/qxsystimer.h"

namespace {

// Narrows the string from position from onwards, so a caller can skip the history that was there
// before its own step.
std::string text(const qxstring& s, uint64_t from = 0) {
    std::string out;
    for (uint64_t i = from; i < s.length(); ++i) out.push_back(static_cast<char>(s[i]));
    return out;
}

TEST(qxstartup, RunsTheStepsInTableOrderAndRecordsThem) {
    std::vector<std::string> ran;
    // The lambdas in the table capture nothing, so they reach the local vector through this static
    // pointer. It has to be set before the sequence is constructed.
    static std::vector<std::string>* sink = nullptr;
    sink = &ran;
    const qxstartupstep steps[] = {
        {"one", [] { sink->push_back("one"); }},
        {"two", [] { sink->push_back("two"); }},
    };
    // The trace keeps growing across sequences in one process, so positions are counted from here
    // and not from 0.
    const uint64_t before = qxstartup::trace().count;
    // The constructor itself runs the steps; there is no separate call to start them.
    qxstartup sequence(steps, 2);
    EXPECT_EQ(ran, (std::vector<std::string>{"one", "two"}));
    ASSERT_EQ(qxstartup::trace().count, before + 2);
    EXPECT_STREQ(qxstartup::trace()[before], "one");
    EXPECT_STREQ(qxstartup::trace()[before + 1], "two");
}

TEST(qxstartup, FoundationModulesStartInPriorityOrder) {
    // Holds only while nothing in this process has initialised the timer, so this must come before
    // initall().
    EXPECT_EQ(qxsystimer::seconds(), 0.0) << "the timer reads 0 until its module is initialised";
    const qxstartupstep steps[] = {
        {"qxrandom", qxrandom::startup},
        {"qxlog", qxlog::startup},
        {"qxsystimer", qxsystimer::startup},
    };
    qxstartup sequence(steps, 3);
    qxlog::setfilename(qxstring());

    // A reference to the live list, not a copy: index 0 is qxrandom here and qxsystimer after
    // initall() has sorted it. The three steps yield two modules, as the qxlog step registers
    // none.
    const qxslist<qxmodule*>& modules = qxmodule::modules();
    ASSERT_EQ(modules.count, 2u);
    EXPECT_STREQ(modules[0]->name(), "qxrandom") << "registered in start-up order";
    EXPECT_STREQ(modules[1]->name(), "qxsystimer");

    // Taken after the steps and before initall(), so that what follows the mark is the text of
    // initall() alone.
    const uint64_t mark = qxlog::historycopy().length();
    qxmodule::initall();
    EXPECT_STREQ(modules[0]->name(), "qxsystimer");
    EXPECT_EQ(modules[0]->priority(), 1);
    EXPECT_EQ(modules[1]->priority(), 5);

    // Read after initall(), to match the seed that the module logged while it was initialised.
    const std::string seed = std::to_string(qxrandom::state().seed);
    const std::string p = "        0.00-qxmodule:" + std::string(16, ' ');
    const std::string logged = text(qxlog::historycopy(), mark);
    // The timer starts inside the second line, so its time is masked.
    ASSERT_GT(logged.size(), p.size() * 2);
    const std::string first = p + "(2 modules) (qxsystimer,1) (qxrandom,5) \n";
    EXPECT_EQ(logged.substr(0, first.size()), first);
    // The counter ticks in nanoseconds on POSIX systems, at the
    // performance counter's rate on Windows.
    const std::string frequency = std::to_string(qxplatform::counterfrequency());
    // Skips the 38 columns of the second line's prefix, which hold the masked time. Each module
    // writes its own text between "name=" and the closing bracket.
    EXPECT_EQ(logged.substr(first.size() + 38),
              "init modules=(qxsystimer=f=" + frequency + ") (qxrandom=" + seed + ") done\n");

    EXPECT_EQ(qxsystimer::state().frequency, qxplatform::counterfrequency());
#ifndef _WIN32
    EXPECT_EQ(qxsystimer::state().frequency, 1000000000);
#endif
    const double t0 = qxsystimer::seconds();
    EXPECT_GE(t0, 0.0);
    // Seconds count from the timer's initialisation a moment ago, so the reading must still be
    // small.
    EXPECT_LT(t0, 60.0);
    EXPECT_GE(qxsystimer::seconds(), t0) << "monotonic";
}

}  // namespace
