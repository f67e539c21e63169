// Output side of the decoder: writing literals and copying matches into the
// window, which is either the caller's flat buffer or the decoder's ring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/common/lzham_check.h"

namespace lzham {

// Copies `len` bytes from `dist` bytes back, overlapping as LZ copies do (a
// distance below the length repeats the pattern). Writes exactly `len` bytes.
inline void copy_match_exact(uint8_t* dst, size_t dist, size_t len) {
    LZHAM_CHECK(dist >= 1);
    const uint8_t* src = dst - dist;
    if (dist >= len) {
        std::memcpy(dst, src, len);
        return;
    }
    if (dist == 1) {
        std::memset(dst, *src, len);
        return;
    }
    if (dist >= 8) {
        // Each 8-byte chunk reads only bytes written before it.
        while (len >= 8) {
            std::memcpy(dst, src, 8);
            dst += 8;
            src += 8;
            len -= 8;
        }
    }
    for (size_t i = 0; i < len; ++i) {
        dst[i] = src[i];
    }
}

// As copy_match_exact, but may write up to 15 bytes past `len` when the
// distance allows whole 8-byte chunks; the caller guarantees the room and
// that those bytes are not yet part of the output.
inline void copy_match_overwriting(uint8_t* dst, size_t dist, size_t len) {
    const uint8_t* src = dst - dist;
    if (dist >= 16) {
        // Whole 16-byte chunks, each reading only bytes written before it.
        std::memcpy(dst, src, 16);
        for (size_t i = 16; i < len; i += 16) {
            std::memcpy(dst + i, src + i, 16);
        }
        return;
    }
    if (dist < 8) {
        copy_match_exact(dst, dist, len);
        return;
    }
    std::memcpy(dst, src, 8);
    std::memcpy(dst + 8, src + 8, 8);
    for (size_t i = 16; i < len; i += 8) {
        std::memcpy(dst + i, src + i, 8);
    }
}
inline constexpr size_t copy_match_overwrite_slack = 16;

// Match copy inside a ring of `size` (a power of two) bytes.
inline void copy_match_ring(uint8_t* ring, size_t size, size_t pos, size_t dist, size_t len) {
    LZHAM_CHECK(size != 0 && (size & (size - 1)) == 0 && pos < size);
    LZHAM_CHECK(dist >= 1 && dist < size);
    const size_t mask = size - 1;
    if (dist <= pos && pos + len <= size) {
        copy_match_exact(ring + pos, dist, len);
        return;
    }
    size_t src = (pos - dist) & mask;
    for (size_t i = 0; i < len; ++i) {
        ring[pos] = ring[src];
        pos = (pos + 1) & mask;
        src = (src + 1) & mask;
    }
}

}  // namespace lzham
