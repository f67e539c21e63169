// The quasi-adaptive Huffman tables shared by the encoder and the decoder.
//
// Both sides keep identical copies of every table: symbol frequencies, code
// lengths and canonical codes, plus the schedule that decides when the codes
// are rebuilt from the frequencies. Nothing of a table is ever transmitted,
// so every function here must give bit-identical results on both sides.
//
// Offers: the update settings (M, S) from the codec parameters, table
// init/reset, counting a coded symbol (with the rebuild it may trigger), the
// two flush events, and the code-length builder, the 16-bit length limiter
// and canonical code assignment on their own.
#pragma once

#include <array>
#include <cstdint>

namespace lzham {

inline constexpr uint32_t huffman_max_code_len = 16;
inline constexpr uint32_t huffman_max_symbols = 522;  // MAIN at dict log2 29

// Largest rebuild interval a table may reach, and the frequency total that
// triggers halving.
inline constexpr uint32_t huffman_interval_limit = 32767;
inline constexpr uint32_t huffman_freq_total_limit = 32768;
inline constexpr uint32_t huffman_initial_interval = 16;
inline constexpr uint32_t huffman_reset_rate_interval = 8;

// Maximum update interval M and slow growth rate S, shared by all tables.
struct table_update_settings {
    uint32_t max_update_interval = 64;
    uint32_t slow_rate = 64;
};

// `table_update_rate` (0 = default 8, clamped to 1..20) applies when both
// overrides are 0 as 32-bit values; otherwise the overrides' low 16 bits are
// taken (0 there later means 64).
table_update_settings table_update_settings_from_params(uint32_t table_update_rate,
                                                        uint32_t max_update_interval_override,
                                                        uint32_t slow_rate_override);

struct huffman_model {
    uint32_t num_symbols = 0;
    uint32_t max_interval = 0;  // cap on `interval`
    uint32_t growth = 0;        // interval growth factor, 1/32 units
    uint32_t interval = 0;      // symbols between the last rebuild and the next
    uint32_t countdown = 0;     // symbols left until the next rebuild
    bool keep_codes = true;     // false: `code` is left alone (a decoder needs only lengths)
    std::array<uint16_t, huffman_max_symbols> freq{};
    std::array<uint8_t, huffman_max_symbols> len{};
    std::array<uint16_t, huffman_max_symbols> code{};
};

// Sets the size and schedule of the table and resets it.
void huffman_model_init(huffman_model& m, uint32_t num_symbols, const table_update_settings& settings);

// Back to the start state: all frequencies 1, near-flat codes, interval 16.
void huffman_model_reset(huffman_model& m);

// New lengths and codes from the frequencies, and the next interval.
void huffman_model_rebuild(huffman_model& m);

// The "reset update rate" flush event: halves the frequencies once and makes
// the next rebuild come within 8 symbols. The codes stay as they are.
void huffman_model_reset_update_rate(huffman_model& m);

// Counts one coded symbol; returns true when this rebuilt the codes, which
// then apply from the next symbol on.
inline bool huffman_model_count(huffman_model& m, uint32_t symbol) {
    ++m.freq[symbol];
    if (--m.countdown != 0) {
        return false;
    }
    huffman_model_rebuild(m);
    return true;
}

// Code lengths (1..16) for `n` >= 2 frequencies, all >= 1: the two-queue
// Huffman construction, then the 16-bit limiter when needed.
void huffman_build_code_lengths(const uint16_t* freq, uint32_t n, uint8_t* len);

// Lengths from the tree construction alone, before any limiting; they may
// exceed 16. `len` must have room for values up to n - 1.
void huffman_tree_code_lengths(const uint16_t* freq, uint32_t n, uint32_t* len);

// Brings lengths of which some exceed 16 down to at most 16.
void huffman_limit_code_lengths(const uint32_t* len_in, uint32_t n, uint8_t* len_out);

// Canonical codes: shorter codes first, equal lengths in symbol order.
void huffman_canonical_codes(const uint8_t* len, uint32_t n, uint16_t* code);

}  // namespace lzham
