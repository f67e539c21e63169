/*
 * Runs the given steps in order, noting each name before its step, so a running step is already in
 * the trace.
 */
#include "foundation/qxstartup.h"

namespace {
qxslist<const char*>& steptrace() {
    static qxslist<const char*> names;
    return names;
}
}  // namespace

qxstartup::qxstartup(const qxstartupstep* steps, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        steptrace().push(steps[i].name);
        steps[i].run();
    }
}

const qxslist<const char*>& qxstartup::trace() { return steptrace(); }
