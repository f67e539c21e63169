// The phase totals: nested scopes are counted once, in the inner phase;
// reset empties them; every thread adds to the same totals.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/qxphasetimer.h"

namespace {

void sleepms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(qxphasetimer, InnerScopeIsLeftOutOfTheOuterOne) {
    qxphasetimer::reset();
    {
        qxphasescope reading(qxphase_read);
        {
            qxphasescope smoothing(qxphase_smoothing);
            sleepms(60);
        }
        {
            qxphasescope writing(qxphase_filewrites);
            qxphasescope again(qxphase_filewrites);  // same phase nested: still once
            sleepms(30);
        }
    }
    EXPECT_GE(qxphasetimer::seconds(qxphase_smoothing), 0.06);
    EXPECT_GE(qxphasetimer::seconds(qxphase_filewrites), 0.03);
    // 30 ms of sleep against 60. If the two nested write scopes both counted, the writes would
    // reach about 60 ms too and this could no longer hold.
    EXPECT_LT(qxphasetimer::seconds(qxphase_filewrites), qxphasetimer::seconds(qxphase_smoothing));
    // The reading scope does no sleeping of its own; had the inner scopes leaked into it, it would
    // show at least 90 ms.
    EXPECT_LT(qxphasetimer::seconds(qxphase_read), 0.03);
    EXPECT_EQ(qxphasetimer::seconds(qxphase_compression), 0.0);
}

TEST(qxphasetimer, ResetAndThreads) {
    {
        // Gives reset() a total to clear, otherwise the zero below would prove nothing.
        qxphasescope p(qxphase_assembly);
        sleepms(5);
    }
    qxphasetimer::reset();
    EXPECT_EQ(qxphasetimer::seconds(qxphase_assembly), 0.0);
    auto work = [] {
        qxphasescope p(qxphase_compression);
        sleepms(40);
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    // The two threads sleep side by side, so about 40 ms pass on the clock, but the total adds
    // both. The joins come first so that both scopes have closed.
    EXPECT_GE(qxphasetimer::seconds(qxphase_compression), 0.08);
    EXPECT_EQ(qxphasetimer::seconds(qxphase_none), 0.0);
}

}  // namespace
