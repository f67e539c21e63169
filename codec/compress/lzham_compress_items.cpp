#include "codec/compress/lzham_compress_items.h"

namespace lzham {
namespace {

// Length 2..257 as a REPLEN / LARGELEN symbol value relative to `first`, or the
// huge symbol followed by the huge-length field.
void code_length_symbol(block_coder& c, huffman_model& table, uint32_t len, uint32_t first, uint32_t huge_symbol) {
    if (len <= max_plain_match_len) {
        code_symbol(c, table, len - first);
        return;
    }
    code_symbol(c, table, huge_symbol);
    const plain_field f = huge_length_field(len);
    coder_put_bits(c, f.value, f.bits);
}

void code_distance_extra(item_coder& ic, uint32_t slot, uint32_t dist) {
    const uint32_t extra_bits = position_slots.extra_bits[slot];
    const uint32_t extra = dist - position_slots.base[slot];
    if (extra_bits < min_distlsb_extra_bits) {
        coder_put_bits(*ic.coder, extra, extra_bits);
        return;
    }
    if (extra_bits > distlsb_bits) {
        coder_put_bits(*ic.coder, extra >> distlsb_bits, extra_bits - distlsb_bits);
    }
    code_symbol(*ic.coder, ic.models->distlsb, extra & ((1u << distlsb_bits) - 1));
}

}  // namespace

void code_literal(item_coder& ic, uint8_t byte, uint8_t delta_base) {
    const uint32_t s = ic.lz.state;
    coder_put_bit(*ic.coder, 0, ic.models->bits.is_match[s]);
    if (is_match_state(s)) {
        code_symbol(*ic.coder, ic.models->dlit, byte ^ delta_base);
    } else {
        code_symbol(*ic.coder, ic.models->lit, byte);
    }
    ic.lz.state = state_after_literal(s);
}

void code_rep0_single(item_coder& ic) {
    const uint32_t s = ic.lz.state;
    lz_bit_models& b = ic.models->bits;
    coder_put_bit(*ic.coder, 1, b.is_match[s]);
    coder_put_bit(*ic.coder, 1, b.is_rep[s]);
    coder_put_bit(*ic.coder, 1, b.is_rep0[s]);
    coder_put_bit(*ic.coder, 1, b.is_rep0_single[s]);
    ic.lz.state = state_after_rep0_single(s);
}

void code_rep(item_coder& ic, uint32_t index, uint32_t len) {
    const uint32_t s = ic.lz.state;
    lz_bit_models& b = ic.models->bits;
    block_coder& c = *ic.coder;
    huffman_model& lengths = ic.models->replen[is_match_state(s)];
    coder_put_bit(c, 1, b.is_match[s]);
    coder_put_bit(c, 1, b.is_rep[s]);
    if (index == 0) {
        coder_put_bit(c, 1, b.is_rep0[s]);
        coder_put_bit(c, 0, b.is_rep0_single[s]);
        code_length_symbol(c, lengths, len, min_match_len, replen_huge_symbol);
    } else {
        coder_put_bit(c, 0, b.is_rep0[s]);
        code_length_symbol(c, lengths, len, min_match_len, replen_huge_symbol);
        coder_put_bit(c, index == 1 ? 1 : 0, b.is_rep1[s]);
        if (index > 1) {
            coder_put_bit(c, index == 2 ? 1 : 0, b.is_rep2[s]);
        }
        match_history_use(ic.lz.history, index);
    }
    ic.lz.state = state_after_rep(s);
}

void code_match(item_coder& ic, uint32_t len, uint32_t dist) {
    const uint32_t s = ic.lz.state;
    block_coder& c = *ic.coder;
    coder_put_bit(c, 1, ic.models->bits.is_match[s]);
    coder_put_bit(c, 0, ic.models->bits.is_rep[s]);
    const uint32_t slot = distance_slot(dist);
    const uint32_t len_class = len <= max_small_match_len ? len - min_match_len : len_class_large;
    code_symbol(c, ic.models->main, main_symbol(slot, len_class));
    if (len_class == len_class_large) {
        code_length_symbol(c, ic.models->largelen[is_match_state(s)], len, min_large_match_len, largelen_huge_symbol);
    }
    code_distance_extra(ic, slot, dist);
    match_history_push(ic.lz.history, dist);
    ic.lz.state = state_after_full_match(s);
}

void code_end_of_block(item_coder& ic) {
    const uint32_t s = ic.lz.state;
    coder_put_bit(*ic.coder, 1, ic.models->bits.is_match[s]);
    coder_put_bit(*ic.coder, 0, ic.models->bits.is_rep[s]);
    code_symbol(*ic.coder, ic.models->main, main_symbol_end_of_block);
}

}  // namespace lzham
