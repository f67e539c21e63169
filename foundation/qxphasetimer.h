// qxphasetimer: where a run spends its time, by phase. A scope marks the
// code of one phase; its time is added to that phase's process-wide total.
// Scopes nest: an inner scope's time belongs to the inner phase only, so the
// totals never count a second twice and an outer phase can simply cover a
// whole loop with the steps timed inside it left out.
//
// Phases are small integers below qxphaselimit; whoever times its steps
// defines their numbers and names (the converter's are in
// converter/mqophases.h). The layers below only ever take a phase handed
// to them, so they never know whose steps they are timing.
//
//     void smoothnormals(...) {
//         qxphasescope phase(mqophase_smoothing);
//         ...
//
// Each scope reads the clock twice (on entry and on exit), so markers
// belong around whole steps, never inside a loop over vertices. Each thread
// keeps its own nesting; the totals are shared by all threads.
#pragma once
#include <cstdint>

using qxphaseid = uint32_t;

inline constexpr qxphaseid qxphaselimit = 16;
// Outside every scope, counted nowhere; a scope of it takes its code out of
// the enclosing phase. Any id at or above the limit acts as this one.
inline constexpr qxphaseid qxphasenone = qxphaselimit;

namespace qxphasetimer {
// Sets every total to zero; meant for between runs (a scope open at the
// time still adds everything since it was entered).
void reset();
// Seconds accumulated by a phase since start or the last reset; 0 for
// qxphasenone.
double seconds(qxphaseid phase);
}  // namespace qxphasetimer

class qxphasescope {
public:
    explicit qxphasescope(qxphaseid phase);
    ~qxphasescope();
    qxphasescope(const qxphasescope&) = delete;
    qxphasescope& operator=(const qxphasescope&) = delete;

private:
    qxphaseid outer_;
};
