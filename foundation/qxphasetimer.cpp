#include "foundation/qxphasetimer.h"

#include <atomic>

#include "foundation/qxplatform.h"
#include "foundation/qxprogress.h"

namespace {

// Counter ticks per phase; the extra slot takes time outside every scope so
// that switching never needs a branch.
std::atomic<int64_t> totals[qxphaselimit + 1];

// The innermost open phase of this thread and when it last changed hands.
struct threadphase {
    qxphaseid current = qxphasenone;
    int64_t since = 0;
};
thread_local threadphase active;

// Charges the time since the last switch to the phase that ran, then hands
// the clock to next.
void switchto(qxphaseid next) {
    const int64_t now = qxplatform::counter();
    totals[active.current].fetch_add(now - active.since, std::memory_order_relaxed);
    active.current = next;
    active.since = now;
}

}  // namespace

namespace qxphasetimer {

void reset() {
    for (std::atomic<int64_t>& total : totals) total.store(0, std::memory_order_relaxed);
}

double seconds(qxphaseid phase) {
    if (phase >= qxphaselimit) return 0.0;
    return static_cast<double>(totals[phase].load(std::memory_order_relaxed)) /
           static_cast<double>(qxplatform::counterfrequency());
}

}  // namespace qxphasetimer

qxphasescope::qxphasescope(qxphaseid phase) : outer_(active.current) {
    switchto(phase < qxphaselimit ? phase : qxphasenone);
    if (phase < qxphaselimit) qxprogress::report(phase, 0, 0);  // a display learns of every step as it starts
}

qxphasescope::~qxphasescope() { switchto(outer_); }
