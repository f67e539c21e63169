// Table-driven decoding of the adaptive Huffman codes.
//
// A look-up table indexed by the next `table_bits` bits of the stream gives
// symbol and length of every code that short; longer codes (up to 16 bits)
// fall back to a search over the per-length limits of the canonical code.
// The decoder follows its huffman_model lazily: a rebuild or reset of the
// model only marks the decoder out of date, and the next symbol decoded
// from it builds it. Tables that go unused until the end of the stream, or
// until the next rebuild, are never built. An out-of-date decoder sends
// every look-up down the slow path, so the fast path tests nothing more.
#pragma once

#include <array>
#include <cstdint>

#include "codec/common/lzham_check.h"
#include "codec/common/lzham_huffman.h"
#include "codec/decompress/lzham_bitreader.h"

namespace lzham {

inline constexpr uint32_t huffman_decoder_max_table_bits = 11;

// What the decoder must do before its next look-up.
enum class huffman_decoder_pending : uint8_t {
    none,
    build,        // the model has new codes
    build_reset,  // the model was reset: its codes are the flat ones
};

struct huffman_decoder {
    huffman_decoder_pending pending = huffman_decoder_pending::none;
    uint32_t table_bits = 0;
    uint32_t lookup_shift = 64;  // 64 - table_bits: index from the reader's buffer
    // huffman_decoder_entry()s; length 0 means "longer than table_bits".
    // Half-words keep all eight tables of a stream within 32 KiB.
    std::array<uint16_t, 1u << huffman_decoder_max_table_bits> lookup;  // filled by huffman_decoder_build
    // For length l: codes of length l, left-justified to 16 bits, are below
    // limit[l]; the first of them is first_code[l] and its symbol is
    // sorted[first_index[l]].
    std::array<uint32_t, huffman_max_code_len + 2> limit{};
    std::array<uint32_t, huffman_max_code_len + 1> first_code{};
    std::array<uint32_t, huffman_max_code_len + 1> first_index{};
    std::array<uint16_t, huffman_max_symbols> sorted;
};

// A decoded symbol and its code length, as the look-up table holds them.
inline constexpr uint32_t huffman_decoder_length_bits = 5;
inline constexpr uint32_t huffman_decoder_length_mask = (1u << huffman_decoder_length_bits) - 1;
static_assert(huffman_max_code_len <= huffman_decoder_length_mask &&
              huffman_max_symbols <= (0x10000u >> huffman_decoder_length_bits));
inline constexpr uint16_t huffman_decoder_entry(uint32_t symbol, uint32_t length) {
    return static_cast<uint16_t>((symbol << huffman_decoder_length_bits) | length);
}

// Makes `d` decode the current codes of `m`.
void huffman_decoder_build(huffman_decoder& d, const huffman_model& m);

// As huffman_decoder_build, for a model whose lengths are those of a reset.
void huffman_decoder_build_reset(huffman_decoder& d, const huffman_model& m);

// Marks `d` out of date (after its model rebuilt, or was reset when `reset`):
// both look-up entries a shift of 63 can reach say "slow path".
inline void huffman_decoder_invalidate(huffman_decoder& d, bool reset) {
    d.pending = reset ? huffman_decoder_pending::build_reset : huffman_decoder_pending::build;
    d.lookup_shift = 63;
    d.lookup[0] = 0;
    d.lookup[1] = 0;
}

// The slow path of a look-up: builds an out-of-date `d` from `m` first, then
// decodes from the next 16 bits; returns the huffman_decoder_entry().
uint32_t huffman_decode_slow(huffman_decoder& d, const huffman_model& m, uint32_t peek16);

// Codes longer than the look-up table: returns their huffman_decoder_entry().
uint32_t huffman_decode_long(const huffman_decoder& d, uint32_t peek16);

// Decodes one symbol from the buffered bits (at least 16 of them); the
// caller counts it in the model. The codes are complete, so every bit
// pattern decodes to some symbol.
inline uint32_t huffman_decode_buffered(bit_reader& r, const huffman_decoder& d) {
    LZHAM_CHECK(r.count >= huffman_max_code_len);
    uint32_t entry = d.lookup[r.buf >> d.lookup_shift];
    if ((entry & huffman_decoder_length_mask) == 0) [[unlikely]] {
        entry = huffman_decode_long(d, bitreader_peek16(r));
    }
    bitreader_skip(r, entry & huffman_decoder_length_mask);
    return entry >> huffman_decoder_length_bits;
}

// As above, for a decoder that may be out of date with its model `m`.
inline uint32_t huffman_decode_buffered(bit_reader& r, huffman_decoder& d, const huffman_model& m) {
    LZHAM_CHECK(r.count >= huffman_max_code_len);
    uint32_t entry = d.lookup[r.buf >> d.lookup_shift];
    if ((entry & huffman_decoder_length_mask) == 0) [[unlikely]] {
        entry = huffman_decode_slow(d, m, bitreader_peek16(r));
    }
    bitreader_skip(r, entry & huffman_decoder_length_mask);
    return entry >> huffman_decoder_length_bits;
}

inline uint32_t huffman_decode(bit_reader& r, const huffman_decoder& d) {
    bitreader_ensure(r, huffman_max_code_len);
    return huffman_decode_buffered(r, d);
}

}  // namespace lzham
