// The LZ model shared by the encoder and the decoder: block and flush types,
// the 12-state machine, the adaptive bit models of the binary arithmetic
// coder, the symbol layout of the Huffman tables, lengths (with the huge
// length code), position slots and match limits, and `lz_models`, the record
// of all 8 tables and 72 bit models with the events that reset them.
#pragma once

#include <array>
#include <cstdint>

#include "codec/common/lzham_bits.h"
#include "codec/common/lzham_huffman.h"

namespace lzham {

// ---- Block layer -----------------------------------------------------------

enum block_type : uint32_t {
    block_sync = 0,
    block_compressed = 1,
    block_raw = 2,
    block_eof = 3,
};
inline constexpr uint32_t block_type_bits = 2;

enum flush_type : uint32_t {
    flush_none = 0,
    flush_reset_update_rate = 1,
    flush_reset_all = 2,
    flush_sync = 3,
};
inline constexpr uint32_t flush_type_bits = 2;

inline constexpr uint32_t sync_word_zero = 0x0000;
inline constexpr uint32_t sync_word_ones = 0xFFFF;
inline constexpr uint32_t raw_length_bits = 24;
inline constexpr uint32_t raw_check_bits = 8;
inline constexpr uint32_t raw_block_max_size = 1u << 24;

// The 8 check bits of a raw block header: the XOR of the three bytes of N - 1.
inline uint32_t raw_length_check(uint32_t length_minus_1) {
    return (length_minus_1 ^ (length_minus_1 >> 8) ^ (length_minus_1 >> 16)) & 0xFF;
}

// ---- Dictionary --------------------------------------------------------------

inline constexpr uint32_t min_dict_log2 = 15;
inline constexpr uint32_t max_dict_log2 = sizeof(void*) == 8 ? 29 : 26;

// ---- State machine -------------------------------------------------------------

inline constexpr uint32_t num_states = 12;
// States below this follow a literal; at or above it, a match of some kind.
inline constexpr uint32_t first_match_state = 7;

inline bool is_match_state(uint32_t state) { return state >= first_match_state; }

inline uint32_t state_after_literal(uint32_t state) {
    constexpr uint8_t next[num_states] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5};
    return next[state];
}
inline uint32_t state_after_full_match(uint32_t state) { return state < first_match_state ? 7 : 10; }
inline uint32_t state_after_rep(uint32_t state) { return state < first_match_state ? 8 : 11; }
inline uint32_t state_after_rep0_single(uint32_t state) { return state < first_match_state ? 9 : 11; }

// ---- Bit models of the arithmetic coder --------------------------------------

inline constexpr uint32_t bit_model_total_bits = 11;
inline constexpr uint32_t bit_model_total = 1u << bit_model_total_bits;  // p0 is in 1/2048 units
inline constexpr uint32_t bit_model_initial = bit_model_total / 2;
inline constexpr uint32_t bit_model_move_bits = 5;
inline constexpr uint32_t arith_top = 1u << 24;  // renormalise below this range
inline constexpr uint32_t arith_initial_range = 0xFFFFFFFFu;
inline constexpr uint32_t arith_start_bytes = 4;

// Probability that the next bit is 0, in 1/2048 units.
using bit_model = uint16_t;

inline void bit_model_update(bit_model& p0, uint32_t bit) {
    if (bit == 0) {
        p0 = static_cast<bit_model>(p0 + ((bit_model_total - p0) >> bit_model_move_bits));
    } else {
        p0 = static_cast<bit_model>(p0 - (p0 >> bit_model_move_bits));
    }
}

// The split point of the range for a bit coded with `p0`.
inline uint32_t arith_split(uint32_t range, bit_model p0) { return p0 * (range >> bit_model_total_bits); }

// ---- Huffman table layout ----------------------------------------------------------

inline constexpr uint32_t lit_symbols = 256;
inline constexpr uint32_t replen_symbols = 257;
inline constexpr uint32_t largelen_symbols = 250;
inline constexpr uint32_t distlsb_symbols = 16;

inline constexpr uint32_t main_symbol_end_of_block = 0;
inline constexpr uint32_t main_symbol_partial_state_reset = 1;
inline constexpr uint32_t main_symbol_first_match = 2;
inline constexpr uint32_t len_classes = 8;  // per position slot in MAIN
inline constexpr uint32_t len_class_large = 7;

inline uint32_t main_symbol(uint32_t slot, uint32_t len_class) {
    return main_symbol_first_match + len_classes * (slot - 1) + len_class;
}
inline uint32_t main_symbol_slot(uint32_t symbol) { return (symbol - main_symbol_first_match) / len_classes + 1; }
inline uint32_t main_symbol_len_class(uint32_t symbol) { return (symbol - main_symbol_first_match) % len_classes; }

// ---- Lengths -------------------------------------------------------------------

inline constexpr uint32_t min_match_len = 2;
inline constexpr uint32_t max_small_match_len = 8;                 // length classes 0..6
inline constexpr uint32_t min_large_match_len = 9;                 // class 7: LARGELEN symbol = length - 9
inline constexpr uint32_t max_plain_match_len = 257;               // without the huge code
inline constexpr uint32_t max_huge_match_len = 65536;              // the most an encoder should write
inline constexpr uint32_t max_decodable_match_len = 5634 + 65535;  // the most the huge code can say
inline constexpr uint32_t largelen_huge_symbol = 249;
inline constexpr uint32_t replen_huge_symbol = 256;

// The huge length code: a prefix of up to three 1-bits, a 0 after fewer than
// three, then a plain field whose width the prefix selects.
struct huge_length_range {
    uint32_t first_len;
    uint32_t value_bits;
};
inline constexpr std::array<huge_length_range, 4> huge_length_ranges = {{
    {258, 8},
    {514, 10},
    {1538, 12},
    {5634, 16},
}};

struct plain_field {
    uint32_t value;
    uint32_t bits;
};

// Prefix and value of a length 258..max_decodable_match_len as one field.
inline plain_field huge_length_field(uint32_t len) {
    uint32_t k = 3;
    while (k > 0 && len < huge_length_ranges[k].first_len) {
        --k;
    }
    const uint32_t prefix_bits = k < 3 ? k + 1 : 3;
    const uint32_t prefix = k < 3 ? ((1u << k) - 1) << 1 : 7;
    const uint32_t value_bits = huge_length_ranges[k].value_bits;
    return {(prefix << value_bits) | (len - huge_length_ranges[k].first_len), prefix_bits + value_bits};
}

// ---- Distances ---------------------------------------------------------------------

inline constexpr uint32_t max_position_slots = 66;
inline constexpr uint32_t max_distance_extra_bits = 25;
// Slots with at least this many extra bits code the low 4 of them in DISTLSB.
inline constexpr uint32_t min_distlsb_extra_bits = 3;
inline constexpr uint32_t distlsb_bits = 4;

struct position_slot_table {
    std::array<uint32_t, max_position_slots + 1> base;  // one past the last slot too
    std::array<uint8_t, max_position_slots> extra_bits;
};

inline constexpr position_slot_table make_position_slot_table() {
    position_slot_table t{};
    uint32_t base = 0;
    for (uint32_t s = 0; s < max_position_slots; ++s) {
        const uint32_t extra = s < 4 ? 0 : (s / 2 - 1 < max_distance_extra_bits ? s / 2 - 1 : max_distance_extra_bits);
        t.base[s] = base;
        t.extra_bits[s] = static_cast<uint8_t>(extra);
        base += 1u << extra;
    }
    t.base[max_position_slots] = base;
    return t;
}
inline constexpr position_slot_table position_slots = make_position_slot_table();

// Number of position slots in use for a dictionary size (15..29).
inline uint32_t num_position_slots(uint32_t dict_log2) {
    constexpr uint8_t slots[15] = {30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 58, 66};
    return slots[dict_log2 - min_dict_log2];
}

inline uint32_t main_symbols(uint32_t dict_log2) { return 2 + len_classes * (num_position_slots(dict_log2) - 1); }

// Position slot of a distance 1 .. 2^29 - 1.
inline uint32_t distance_slot(uint32_t dist) {
    if (dist < 2) {
        return dist;
    }
    if (dist < (1u << 26)) {
        const uint32_t k = floor_log2(dist);
        return 2 * k + ((dist >> (k - 1)) & 1);
    }
    return 52 + ((dist - (1u << 26)) >> max_distance_extra_bits);
}

// ---- Match history ------------------------------------------------------------------

inline constexpr uint32_t num_rep_distances = 4;

struct match_history {
    std::array<uint32_t, num_rep_distances> rep{1, 1, 1, 1};
};

inline void match_history_reset(match_history& h) { h.rep = {1, 1, 1, 1}; }
inline void match_history_push(match_history& h, uint32_t dist) { h.rep = {dist, h.rep[0], h.rep[1], h.rep[2]}; }
// Makes rep[index] (1..3) the new rep0; the ones before it move up one place.
inline void match_history_use(match_history& h, uint32_t index) {
    const uint32_t dist = h.rep[index];
    for (uint32_t i = index; i > 0; --i) {
        h.rep[i] = h.rep[i - 1];
    }
    h.rep[0] = dist;
}

// ---- All adaptive models ----------------------------------------------------------------

struct lz_bit_models {
    std::array<bit_model, num_states> is_match;
    std::array<bit_model, num_states> is_rep;
    std::array<bit_model, num_states> is_rep0;
    std::array<bit_model, num_states> is_rep0_single;
    std::array<bit_model, num_states> is_rep1;
    std::array<bit_model, num_states> is_rep2;
};

struct lz_models {
    huffman_model lit;
    huffman_model dlit;
    huffman_model main;
    std::array<huffman_model, 2> replen;    // [is_match_state(state)]
    std::array<huffman_model, 2> largelen;  // [is_match_state(state)]
    huffman_model distlsb;
    lz_bit_models bits;
};

// Sizes the tables for `dict_log2` and resets everything (stream start).
void lz_models_init(lz_models& m, uint32_t dict_log2, const table_update_settings& settings);

// "Reset all tables": every Huffman table and every bit model to its start state.
void lz_models_reset_all(lz_models& m);

// "Reset update rate" on all 8 tables.
void lz_models_reset_update_rate(lz_models& m);

// Applies the models' side of a flush type found in a block header.
void lz_models_apply_flush(lz_models& m, uint32_t flush);

}  // namespace lzham
