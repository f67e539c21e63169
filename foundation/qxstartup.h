// The static start-up of the program in one explicit place. The program
// keeps one table of named steps and one qxstartup object that runs them,
// in table order, while static objects are constructed. The order is thus
// written down once instead of following the linker's file order; each step
// brings its process-wide objects into being (they are function-local
// statics, so they are destroyed at exit in the reverse order).
#pragma once
#include <cstdint>

#include "foundation/qxslist.h"

struct qxstartupstep {
    const char* name;
    void (*run)();
};

class qxstartup {
public:
    // Runs every step in order and records its name in the trace.
    qxstartup(const qxstartupstep* steps, uint64_t count);

    // The names of the steps run so far in this process, in order.
    static const qxslist<const char*>& trace();
};
