// The one place that fixes the order in which the process-wide objects come
// into being. Each step constructs its objects (function-local statics), so
// they are destroyed at exit in the reverse of this order. The programs run
// the table before main (scene/qxxglstartuporder.cpp); the reader library
// runs it on its first call.
#pragma once
#include <cstdint>

#include "foundation/qxstartup.h"

struct qxstartuptable {
    const qxstartupstep* steps;
    uint64_t count;
};

qxstartuptable qxxglstartupsteps();
