#include "foundation/qxprogress.h"

#include <atomic>

namespace {
std::atomic<qxprogress::listener> current{nullptr};
thread_local bool quietthread = false;
}  // namespace

namespace qxprogress {

void setlistener(listener l) { current.store(l, std::memory_order_relaxed); }

bool listening() { return current.load(std::memory_order_relaxed) != nullptr; }

void setthreadquiet(bool quiet) { quietthread = quiet; }

void report(qxphaseid phase, uint64_t done, uint64_t total) {
    if (quietthread) return;
    if (const listener l = current.load(std::memory_order_relaxed)) l(phase, done, total);
}

}  // namespace qxprogress
