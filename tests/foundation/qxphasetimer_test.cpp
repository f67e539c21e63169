// The phase totals: nested scopes are counted once, in the inner phase;
// reset empties them; every thread adds to the same totals.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/qxphasetimer.h"

namespace {

void sleepms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A sleep lasts at least its time and any longer on a loaded machine, so
// the checks are lower bounds, and upper bounds by the wall time around
// the whole: counted twice, an inner scope would make the phases add up to
// more than the time they all lay in.
TEST(qxphasetimer, InnerScopeIsLeftOutOfTheOuterOne) {
    qxphasetimer::reset();
    const auto start = std::chrono::steady_clock::now();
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
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double read = qxphasetimer::seconds(qxphase_read), smoothing = qxphasetimer::seconds(qxphase_smoothing),
                 writes = qxphasetimer::seconds(qxphase_filewrites);
    EXPECT_GE(smoothing, 0.06);
    EXPECT_GE(writes, 0.03);
    EXPECT_GE(read, 0.0);
    // A millisecond for the two clocks' resolutions; counting a scope twice
    // would add at least 30.
    EXPECT_LE(read + smoothing + writes, wall + 0.001)
        << "read " << read << ", smoothing " << smoothing << ", writes " << writes;
    EXPECT_EQ(qxphasetimer::seconds(qxphase_compression), 0.0);
}

TEST(qxphasetimer, ResetAndThreads) {
    {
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
    EXPECT_GE(qxphasetimer::seconds(qxphase_compression), 0.08);
    EXPECT_EQ(qxphasetimer::seconds(qxphase_none), 0.0);
}

}  // namespace
