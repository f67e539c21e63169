#include "codec/compress/lzham_compress_coder.h"

namespace lzham {
namespace {

void reserve_gaps(block_coder& c, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        c.gaps.push_back(bitwriter_position(c.bits));
        bitwriter_put(c.bits, 0, 8);
    }
}

void propagate_carry(codec_vector<uint8_t>& bytes) {
    size_t i = bytes.size();
    while (i > 0 && bytes[i - 1] == 0xFF) {
        bytes[--i] = 0;
    }
    if (i > 0) {
        ++bytes[i - 1];
    }
}

void add_to_low(block_coder& c, uint32_t amount) {
    const uint32_t before = c.low;
    c.low += amount;
    if (c.low < before) {
        propagate_carry(c.arith);
    }
}

uint32_t shift_out(block_coder& c) {
    uint32_t count = 0;
    while (c.range < arith_top) {
        c.arith.push_back(static_cast<uint8_t>(c.low >> 24));
        c.low <<= 8;
        c.range <<= 8;
        ++count;
    }
    return count;
}

}  // namespace

void coder_begin_block(block_coder& c) {
    bitwriter_clear(c.bits);
    c.arith.clear();
    c.gaps.clear();
    c.low = 0;
    c.range = arith_initial_range;
    c.unread = 0;
    bitwriter_put(c.bits, block_compressed, block_type_bits);
    reserve_gaps(c, arith_start_bytes);
}

void coder_put_bit(block_coder& c, uint32_t bit, bit_model& model) {
    reserve_gaps(c, c.unread);
    const uint32_t split = arith_split(c.range, model);
    bit_model_update(model, bit);
    if (bit == 0) {
        c.range = split;
    } else {
        add_to_low(c, split);
        c.range -= split;
    }
    c.unread = shift_out(c);
}

void coder_end_block(block_coder& c) {
    if (c.range > (1u << 25)) {
        add_to_low(c, 1u << 24);
        c.range = 1u << 23;
    } else {
        add_to_low(c, 1u << 23);
        c.range = 1u << 15;
    }
    shift_out(c);
    while (c.arith.size() < arith_start_bytes) {
        c.arith.push_back(0);
    }
    bitwriter_align(c.bits);
    const size_t filled = c.gaps.size() < c.arith.size() ? c.gaps.size() : c.arith.size();
    for (size_t k = 0; k < filled; ++k) {
        bitwriter_patch_byte(c.bits, c.gaps[k], c.arith[k]);
    }
}

}  // namespace lzham
