// qxsystimer: seconds since the timer module was initialised, from the
// platform's monotonic counter. The log stamps every line with it.
#pragma once
#include <cstdint>

class qxmodule;

namespace qxsystimer {

struct clockstate {
    int64_t frequency;        // counter ticks per second
    double inversefrequency;  // 0.0 until the module is initialised
    int64_t start;            // counter value at module init
};

// 0.0 until the module is initialised. Safe from any thread.
double seconds();
const clockstate& state();

// The module object ("qxsystimer", priority 1); built on first call.
qxmodule& moduleobject();
// The start-up step: brings the module object into being.
void startup();

}  // namespace qxsystimer
