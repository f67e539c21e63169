// qxphasetimer: where a conversion spends its time, by phase. A scope marks
// the code of one phase; its time is added to that phase's process-wide
// total. Scopes nest: an inner scope's time belongs to the inner phase only,
// so the totals never count a second twice and "read" can simply cover the
// whole line loop with the smoothing and assembly inside it left out.
//
//     void smoothnormals(...) {
//         qxphasescope phase(qxphase_smoothing);
//         ...
//
// Each scope reads the clock twice (on entry and on exit), so markers
// belong around whole steps, never inside a loop over vertices. Each thread
// keeps its own nesting; the totals are shared by all threads.
#pragma once
#include <cstdint>

enum qxphase : uint32_t {
    qxphase_read = 0,
    qxphase_smoothing,
    qxphase_assembly,
    qxphase_textdump,
    qxphase_serialisation,
    qxphase_compression,
    qxphase_filewrites,
    qxphasecount,
    // Outside every scope, counted nowhere; a scope of it takes its code out
    // of the enclosing phase.
    qxphase_none = qxphasecount,
};

namespace qxphasetimer {
// Sets every total to zero; meant for between runs (a scope open at the
// time still adds everything since it was entered).
void reset();
// Seconds accumulated by a phase since start or the last reset.
double seconds(qxphase phase);
// A short lower-case name for tables: "read", "smoothing", "text dump" ...
const char* name(qxphase phase);
}  // namespace qxphasetimer

class qxphasescope {
public:
    explicit qxphasescope(qxphase phase);
    ~qxphasescope();
    qxphasescope(const qxphasescope&) = delete;
    qxphasescope& operator=(const qxphasescope&) = delete;

private:
    qxphase outer_;
};
