// The small deterministic generator the tests and the benchmarks draw their
// values from: Marsaglia's xorshift64 (shifts 13, 7, 17). Each user keeps
// its own seed, so its sequence never changes when another's does.
#pragma once
#include <bit>
#include <cstdint>
#include <string>

#include "foundation/qxassert.h"

namespace qxtest {

struct xorshift64 {
    uint64_t state;

    uint64_t next() {
        qxassert(state != 0);  // zero is the one state that never leaves itself
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Uniform in [0, 1): the top 53 bits as the fraction.
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    // Any bit pattern at all, NaNs, infinities and subnormals included.
    double anydouble() { return std::bit_cast<double>(next()); }
};

// Up to most decimal digits (possibly none), the count drawn first.
inline std::string randomdigits(xorshift64& random, uint64_t most) {
    std::string s;
    for (uint64_t n = random.next() % (most + 1); n > 0; --n) s += static_cast<char>('0' + random.next() % 10);
    return s;
}

}  // namespace qxtest
