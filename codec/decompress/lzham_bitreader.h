// MSB-first bit reader of the decoder, refilled 64 bits at a time.
//
// The next unread bit is bit 63 of `buf`; `count` bits of it are valid. Past
// `end` the reader yields zero bits (Huffman look-ahead may run past the last
// byte), and counts those invented bytes in `overrun` so the caller can tell
// look-ahead from a truncated stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include "codec/common/lzham_bits.h"
#include "codec/common/lzham_check.h"

namespace lzham {

struct bit_reader {
    const uint8_t* next = nullptr;  // next byte to load
    const uint8_t* end = nullptr;
    uint64_t buf = 0;
    uint32_t count = 0;
    uint32_t overrun = 0;  // zero bytes loaded past `end`
};

inline void bitreader_refill_slow(bit_reader& r) {
    while (r.count <= 56) {
        uint64_t byte = 0;
        if (r.next != r.end) {
            byte = *r.next++;
        } else {
            ++r.overrun;
        }
        r.buf |= byte << (56 - r.count);
        r.count += 8;
    }
}

// Tops the buffer up to at least 56 valid bits from 8 bytes before `end`.
inline void bitreader_refill_fast(bit_reader& r) {
    LZHAM_CHECK(r.end - r.next >= 8);
    // Bits of the word beyond the whole bytes counted are the stream's own
    // next bits, so OR-ing them in again later changes nothing.
    r.buf |= load_be64(r.next) >> r.count;
    r.next += (63 - r.count) >> 3;
    r.count |= 56;
}

// Tops the buffer up to at least 56 valid bits.
inline void bitreader_refill(bit_reader& r) {
    if (r.end - r.next >= 8) {
        bitreader_refill_fast(r);
        return;
    }
    bitreader_refill_slow(r);
}

inline void bitreader_ensure(bit_reader& r, uint32_t bits) {
    if (r.count < bits) {
        bitreader_refill(r);
    }
}

// The next 16 bits without consuming them.
inline uint32_t bitreader_peek16(const bit_reader& r) {
    LZHAM_CHECK(r.count >= 16);
    return static_cast<uint32_t>(r.buf >> 48);
}

inline void bitreader_skip(bit_reader& r, uint32_t bits) {
    LZHAM_CHECK(bits <= r.count);
    r.buf <<= bits;
    r.count -= bits;
}

// Reads `bits` (0..32) bits without a refill, from bits the buffer already
// holds. Branch-free for 0 bits too.
inline uint32_t bitreader_get_buffered(bit_reader& r, uint32_t bits) {
    LZHAM_CHECK(bits <= 32 && bits <= r.count);
    const uint32_t v = static_cast<uint32_t>((r.buf >> 1) >> (63 - bits));
    r.buf <<= bits;
    r.count -= bits;
    return v;
}

// Reads `bits` (0..32) bits, most significant first.
inline uint32_t bitreader_get(bit_reader& r, uint32_t bits) {
    LZHAM_CHECK(bits <= 32);
    if (bits == 0) {
        return 0;
    }
    bitreader_ensure(r, bits);
    const uint32_t v = static_cast<uint32_t>(r.buf >> (64 - bits));
    bitreader_skip(r, bits);
    return v;
}

inline void bitreader_align(bit_reader& r) { bitreader_skip(r, r.count & 7); }

// True once bits past `end` have been consumed, not merely looked at.
inline bool bitreader_overran(const bit_reader& r) { return r.overrun * 8 > r.count; }

// Bytes of input still unread, counting whole bytes held in the buffer.
inline size_t bitreader_bytes_left(const bit_reader& r) {
    return static_cast<size_t>(r.end - r.next) + (r.count >> 3) -
           (r.overrun < (r.count >> 3) ? r.overrun : (r.count >> 3));
}

// Gives whole unread bytes back to the input, so that `next` is the first
// byte not yet touched and `buf` keeps only the rest of a partly read byte.
inline void bitreader_unread_whole_bytes(bit_reader& r) {
    uint32_t whole = r.count >> 3;
    const uint32_t invented = r.overrun < whole ? r.overrun : whole;
    r.overrun -= invented;
    whole -= invented;
    r.next -= whole;
    r.count &= 7;
    r.buf = r.count == 0 ? 0 : r.buf & ~(~uint64_t{0} >> r.count);
}

}  // namespace lzham
