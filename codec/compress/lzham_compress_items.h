// Coding of the LZ items of a compressed block: literals (plain or delta),
// full matches, rep matches and the special MAIN codes, each with the exact
// arithmetic decisions and Huffman symbols the decoder reads, in its order.
// Every symbol is counted in its table and every decision updates its bit
// model, so the models stay in step with the decoder's.
#pragma once

#include <cstdint>

#include "codec/common/lzham_model.h"
#include "codec/compress/lzham_compress_coder.h"

namespace lzham {

// The per-block LZ state: the 12-valued state and the four rep distances.
struct lz_position_state {
    uint32_t state = 0;
    match_history history;
};

struct item_coder {
    block_coder* coder;
    lz_models* models;
    lz_position_state lz;
};

// `byte` is the literal; `delta_base` is the byte rep0 back from it, used in
// match states (the caller may pass anything in literal states).
void code_literal(item_coder& ic, uint8_t byte, uint8_t delta_base);
void code_rep0_single(item_coder& ic);
// A rep match with rep distance `index` (0..3), length 2..65536.
void code_rep(item_coder& ic, uint32_t index, uint32_t len);
// A full match, length 2..65536, distance 1 .. 2^29 - 1.
void code_match(item_coder& ic, uint32_t len, uint32_t dist);
void code_end_of_block(item_coder& ic);

// Puts symbol `sym` of a table and counts it.
inline void code_symbol(block_coder& c, huffman_model& table, uint32_t sym) {
    coder_put_bits(c, table.code[sym], table.len[sym]);
    huffman_model_count(table, sym);
}

}  // namespace lzham
