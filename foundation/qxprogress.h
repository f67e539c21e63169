// qxprogress: how far a long step has come, for a display that wants to
// know. Steps report as they go; while no listener is set a report costs
// one load, so reports may sit in loops that run per piece of work (never
// per vertex or byte).
#pragma once
#include <cstdint>

#include "foundation/qxphasetimer.h"

namespace qxprogress {

// done of total units of the phase are behind it; total 0 when the phase
// has only begun and its size is not known.
using listener = void (*)(qxphaseid phase, uint64_t done, uint64_t total);

// One listener for the process; nullptr stops the reports.
void setlistener(listener l);
bool listening();
void report(qxphaseid phase, uint64_t done, uint64_t total);

// Reports of the calling thread are dropped from now on (or again passed
// on): a step running beside the one on display stays off it, and the
// listener only ever hears from one thread.
void setthreadquiet(bool quiet);

}  // namespace qxprogress
