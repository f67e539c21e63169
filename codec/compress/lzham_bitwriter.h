// MSB-first bit writer for the compressed stream.
//
// Fields go in most significant bit first and fill each byte from bit 7
// down. Arithmetic-coder bytes are not known when their place in the stream
// is reached, so the writer can reserve a byte-sized gap and fill it in once
// the block is aligned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/common/lzham_alloc.h"

namespace lzham {

struct bit_writer {
    codec_vector<uint8_t> bytes;  // completed bytes
    uint64_t pending = 0;         // bits not yet in `bytes`, right-aligned
    uint32_t pending_bits = 0;    // always < 8 between calls
};

// Appends the low `count` bits of `value` (count <= 32), most significant first.
inline void bitwriter_put(bit_writer& w, uint32_t value, uint32_t count) {
    if (count == 0) {
        return;
    }
    w.pending = (w.pending << count) | (value & (0xFFFFFFFFu >> (32 - count)));
    w.pending_bits += count;
    while (w.pending_bits >= 8) {
        w.pending_bits -= 8;
        w.bytes.push_back(static_cast<uint8_t>(w.pending >> w.pending_bits));
    }
}

// Number of bits written so far.
inline uint64_t bitwriter_position(const bit_writer& w) {
    return static_cast<uint64_t>(w.bytes.size()) * 8 + w.pending_bits;
}

// Pads with zero bits up to the next byte boundary.
void bitwriter_align(bit_writer& w);

// Overwrites the 8 bits starting at `bit_position` with `value`. The bits must
// have been written as zeros and the writer must be aligned past them.
void bitwriter_patch_byte(bit_writer& w, uint64_t bit_position, uint8_t value);

void bitwriter_clear(bit_writer& w);

}  // namespace lzham
