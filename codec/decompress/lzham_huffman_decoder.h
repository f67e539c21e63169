// Table-driven decoding of the adaptive Huffman codes.
//
// A look-up table indexed by the next `table_bits` bits of the stream gives
// symbol and length of every code that short; longer codes (up to 16 bits)
// fall back to a search over the per-length limits of the canonical code.
// The decoder is rebuilt from its huffman_model whenever the model rebuilds.
#pragma once

#include <array>
#include <cstdint>

#include "codec/common/lzham_check.h"
#include "codec/common/lzham_huffman.h"
#include "codec/decompress/lzham_bitreader.h"

namespace lzham {

inline constexpr uint32_t huffman_decoder_max_table_bits = 11;

struct huffman_decoder {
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

inline uint32_t huffman_decode(bit_reader& r, const huffman_decoder& d) {
    bitreader_ensure(r, huffman_max_code_len);
    return huffman_decode_buffered(r, d);
}

}  // namespace lzham
