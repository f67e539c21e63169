// Writer of one compressed block: plain fields, Huffman codes and the bytes
// of the binary arithmetic coder, all in one MSB-first bit stream.
//
// The decoder pulls an arithmetic byte only when it is about to decode the
// next arithmetic bit, so each byte belongs between whatever fields precede
// that bit; and a later carry can still change it. The coder therefore
// reserves an 8-bit gap at each such place and fills the gaps in when the
// block ends.
#pragma once

#include <cstdint>

#include "codec/common/lzham_alloc.h"
#include "codec/common/lzham_model.h"
#include "codec/compress/lzham_bitwriter.h"

namespace lzham {

struct block_coder {
    bit_writer bits;
    codec_vector<uint8_t> arith;  // bytes shifted out of the arithmetic coder
    codec_vector<uint64_t> gaps;  // bit positions reserved for them, in order
    uint32_t low = 0;
    uint32_t range = 0xFFFFFFFFu;
    uint32_t unread = 0;  // bytes the last bit shifted out: the decoder reads them before the next bit
};

// Starts a compressed block: block type and the four arithmetic start bytes.
// The caller writes the flush type next.
void coder_begin_block(block_coder& c);

inline void coder_put_bits(block_coder& c, uint32_t value, uint32_t count) { bitwriter_put(c.bits, value, count); }

// Codes `bit` with its adaptive model and updates the model.
void coder_put_bit(block_coder& c, uint32_t bit, bit_model& model);

// Flushes the arithmetic coder, fills the reserved gaps and aligns; the block's
// bytes are then c.bits.bytes.
void coder_end_block(block_coder& c);

}  // namespace lzham
