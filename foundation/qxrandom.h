// qxrandom: the multiply-with-carry generator, seeded from the processor's
// time-stamp counter during start-up, and its module.
#pragma once
#include <cstdint>

class qxmodule;

namespace qxrandom {

struct generator {
    uint32_t seed;            // kept for the start-up report
    uint32_t x0, x1, x2, x3;  // the last four outputs, x0 the newest
    uint32_t c;               // the carry
};

// The generator as seeding leaves it: five start values from the seed,
// then 19 steps whose outputs are dropped.
generator seeded(uint32_t seed);
// One step; returns the new x0.
uint32_t step(generator& g);

// The process-wide generator.
const generator& state();
// Seeds it from the low 32 bits of the time-stamp counter.
void seed();
// One step of the process-wide generator.
uint32_t next();

// The module object ("qxrandom", priority 5); built on first call.
qxmodule& moduleobject();
// The start-up step: the module object, then the seed.
void startup();

}  // namespace qxrandom
