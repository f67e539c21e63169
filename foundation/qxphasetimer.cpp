#include "foundation/qxphasetimer.h"

#include <atomic>

#include "foundation/qxplatform.h"
#include "foundation/qxprogress.h"

namespace {

// Counter ticks per phase; the extra slot takes time outside every scope so
// that switching never needs a branch.
std::atomic<int64_t> totals[qxphasecount + 1];

// The innermost open phase of this thread and when it last changed hands.
struct threadphase {
    qxphase current = qxphase_none;
    int64_t since = 0;
};
thread_local threadphase active;

// Charges the time since the last switch to the phase that ran, then hands
// the clock to next.
void switchto(qxphase next) {
    const int64_t now = qxplatform::counter();
    totals[active.current].fetch_add(now - active.since, std::memory_order_relaxed);
    active.current = next;
    active.since = now;
}

constexpr const char* names[qxphasecount] = {
    "read", "smoothing", "assembly", "text dump", "serialisation", "compression", "file writes",
};

}  // namespace

namespace qxphasetimer {

void reset() {
    for (std::atomic<int64_t>& total : totals) total.store(0, std::memory_order_relaxed);
}

double seconds(qxphase phase) {
    if (phase >= qxphasecount) return 0.0;
    return static_cast<double>(totals[phase].load(std::memory_order_relaxed)) /
           static_cast<double>(qxplatform::counterfrequency());
}

const char* name(qxphase phase) { return phase < qxphasecount ? names[phase] : "none"; }

}  // namespace qxphasetimer

qxphasescope::qxphasescope(qxphase phase) : outer_(active.current) {
    switchto(phase < qxphasecount ? phase : qxphase_none);
    if (phase < qxphasecount) qxprogress::report(phase, 0, 0);  // a display learns of every step as it starts
}

qxphasescope::~qxphasescope() { switchto(outer_); }
