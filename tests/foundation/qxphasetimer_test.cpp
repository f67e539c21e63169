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

TEST(qxphasetimer, InnerScopeIsLeftOutOfTheOuterOne) {
    qxphasetimer::reset();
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
    EXPECT_GE(qxphasetimer::seconds(innerphase), 0.06);
    EXPECT_GE(qxphasetimer::seconds(otherphase), 0.03);
    EXPECT_LT(qxphasetimer::seconds(otherphase), qxphasetimer::seconds(innerphase));
    EXPECT_LT(qxphasetimer::seconds(outerphase), 0.03);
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
