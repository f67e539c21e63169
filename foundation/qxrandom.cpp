/*
 * Produces 32-bit pseudo-random numbers from one process-wide state that has no lock. startup()
 * fills it from the time-stamp counter, next() advances it, and the module only logs the seed.
 * Until seeding the state is all zero, and stepping it returns only zeros.
 */
#include "foundation/qxrandom.h"

#include "foundation/qxlog.h"
#include "foundation/qxmodule.h"
#include "foundation/qxplatform.h"

namespace qxrandom {
namespace {

constinit generator global{0, 0, 0, 0, 0, 0};

class randommodule final : public qxmodule {
public:
    int32_t init() override {
        qxlogf(qxht("qxrandom"), qxht("(qxrandom=%u) "), global.seed);
        return 1;
    }
    const char* name() const override { return "qxrandom"; }
    int32_t priority() const override { return 5; }
};

}  // namespace

uint32_t step(generator& g) {
    // The multipliers add up to 2111119494, so the sum stays within 64 bits and its upper half,
    // the next carry, within 32.
    const uint64_t sum = 2111111111ull * g.x3 + 1492ull * g.x2 + 1776ull * g.x1 + 5115ull * g.x0 + g.c;
    g.x3 = g.x2;
    g.x2 = g.x1;
    g.x1 = g.x0;
    g.c = static_cast<uint32_t>(sum >> 32);
    g.x0 = static_cast<uint32_t>(sum);
    return g.x0;
}

generator seeded(uint32_t seed) {
    generator g{seed, 0, 0, 0, 0, 0};
    uint32_t s = seed;
    uint32_t* start[5] = {&g.x0, &g.x1, &g.x2, &g.x3, &g.c};
    for (uint32_t* word : start) {
        // Seed 0 gives 0xFFFFFFFF here, so it does not leave the state all zero.
        s = s * 29943829u - 1u;
        *word = s;
    }
    for (int i = 0; i < 19; ++i) step(g);
    return g;
}

const generator& state() { return global; }

void seed() { global = seeded(static_cast<uint32_t>(qxplatform::timestampcounter())); }

uint32_t next() { return step(global); }

qxmodule& moduleobject() {
    static randommodule module;
    return module;
}

void startup() {
    moduleobject();
    seed();
}

}  // namespace qxrandom
