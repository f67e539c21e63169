// The phase totals: nested scopes are counted once, in the inner phase;
// reset empties them; every thread adds to the same totals; ids at or above
// the limit count nowhere and take their code out of the enclosing phase.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/qxphasetimer.h"

namespace {

// Phases of this test's own, as any user of the timer defines them.
enum : qxphaseid { outerphase = 0, innerphase, otherphase, threadphase, unusedphase, lastphase = qxphaselimit - 1 };

void sleepms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A sleep lasts at least its time and any longer on a loaded machine, so
// the checks are lower bounds, and upper bounds by the wall time around
// the whole: counted twice, an inner scope would make the phases add up to
// more than the time they all lay in.
TEST(qxphasetimer, InnerScopeIsLeftOutOfTheOuterOne) {
    qxphasetimer::reset();
    const auto start = std::chrono::steady_clock::now();
    {
        qxphasescope outer(outerphase);
        {
            qxphasescope inner(innerphase);
            sleepms(60);
        }
        {
            qxphasescope other(otherphase);
            qxphasescope again(otherphase);  // same phase nested: still once
            sleepms(30);
        }
        {
            qxphasescope none(qxphasenone);
            qxphasescope beyond(qxphaselimit + 3);  // acts as none
            sleepms(30);
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double outer = qxphasetimer::seconds(outerphase), inner = qxphasetimer::seconds(innerphase),
                 other = qxphasetimer::seconds(otherphase);
    EXPECT_GE(inner, 0.06);
    EXPECT_GE(other, 0.03);
    EXPECT_GE(outer, 0.0);
    // A millisecond for the two clocks' resolutions; counting a scope twice,
    // or the time of the scope outside every phase, would add at least 30.
    EXPECT_LE(outer + inner + other, wall - 0.03 + 0.001)
        << "outer " << outer << ", inner " << inner << ", other " << other << ", wall " << wall;
    EXPECT_EQ(qxphasetimer::seconds(unusedphase), 0.0);
    EXPECT_EQ(qxphasetimer::seconds(qxphasenone), 0.0);
    EXPECT_EQ(qxphasetimer::seconds(qxphaselimit + 3), 0.0);
}

TEST(qxphasetimer, ResetAndThreads) {
    {
        qxphasescope p(lastphase);
        sleepms(5);
    }
    EXPECT_GT(qxphasetimer::seconds(lastphase), 0.0);
    qxphasetimer::reset();
    EXPECT_EQ(qxphasetimer::seconds(lastphase), 0.0);
    auto work = [] {
        qxphasescope p(threadphase);
        sleepms(40);
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_GE(qxphasetimer::seconds(threadphase), 0.08);
    EXPECT_EQ(qxphasetimer::seconds(qxphasenone), 0.0);
}

}  // namespace
