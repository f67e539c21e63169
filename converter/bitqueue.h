// bitqueue: a set of integers below a bound, taken out smallest first in a
// few word operations. One bit per integer, and above each level of words
// one bit per word that is not zero, up to a single word at the top.
#pragma once
#include <bit>
#include <cstdint>

#include "foundation/qxassert.h"
#include "foundation/qxslist.h"

struct bitqueue {
    qxslist<uint64_t> words;  // every level, the integers' own bits first
    uint64_t levelstart[7] = {};
    uint32_t levels = 0;
    uint64_t bound = 0;
};

// Empty, for integers below bound (at most 2^32).
void bitqueuereset(bitqueue& queue, uint64_t bound);

inline bool bitqueueempty(const bitqueue& queue) { return queue.words[queue.levelstart[queue.levels - 1]] == 0; }

inline void bitqueueadd(bitqueue& queue, uint32_t value) {
    qxassert(value < queue.bound);
    uint64_t at = value;
    for (uint32_t level = 0; level < queue.levels; ++level, at >>= 6) {
        uint64_t& word = queue.words[queue.levelstart[level] + (at >> 6)];
        const bool wasempty = word == 0;
        word |= uint64_t(1) << (at & 63);
        if (!wasempty) break;  // the levels above know this word already
    }
}

// Takes out the smallest integer; the queue must not be empty.
inline uint32_t bitqueuetake(bitqueue& queue) {
    qxassert(!bitqueueempty(queue));
    uint64_t at = 0;
    for (uint32_t level = queue.levels; level-- > 0;)
        at = at * 64 + static_cast<uint64_t>(std::countr_zero(queue.words[queue.levelstart[level] + at]));
    const uint32_t value = static_cast<uint32_t>(at);
    for (uint32_t level = 0; level < queue.levels; ++level, at >>= 6) {
        uint64_t& word = queue.words[queue.levelstart[level] + (at >> 6)];
        word &= ~(uint64_t(1) << (at & 63));
        if (word != 0) break;  // the word stays marked above
    }
    return value;
}
