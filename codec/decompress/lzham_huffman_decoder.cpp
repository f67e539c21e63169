#include "codec/decompress/lzham_huffman_decoder.h"

#include <algorithm>

namespace lzham {

namespace {

// A table rebuilt every few symbols does not pay for a large look-up table.
uint32_t choose_table_bits(const huffman_model& m, uint32_t longest) {
    const uint32_t wanted = m.interval >= 256 ? huffman_decoder_max_table_bits : 9;
    return std::min(longest, wanted);
}

}  // namespace

void huffman_decoder_build(huffman_decoder& d, const huffman_model& m) {
    std::array<uint32_t, huffman_max_code_len + 1> count{};
    uint32_t longest = 1;
    for (uint32_t s = 0; s < m.num_symbols; ++s) {
        ++count[m.len[s]];
        longest = std::max<uint32_t>(longest, m.len[s]);
    }

    std::array<uint32_t, huffman_max_code_len + 1> next_index{};
    uint32_t code = 0;
    uint32_t index = 0;
    for (uint32_t l = 1; l <= huffman_max_code_len; ++l) {
        d.first_code[l] = code;
        d.first_index[l] = index;
        next_index[l] = index;
        code += count[l];
        index += count[l];
        d.limit[l] = code << (huffman_max_code_len - l);
        code <<= 1;
    }
    d.limit[huffman_max_code_len + 1] = ~0u;
    for (uint32_t s = 0; s < m.num_symbols; ++s) {
        d.sorted[next_index[m.len[s]]++] = static_cast<uint16_t>(s);
    }

    // Short codes fill the table from the bottom in canonical order; whatever
    // is left belongs to prefixes of long codes.
    d.table_bits = choose_table_bits(m, longest);
    d.lookup_shift = 64 - d.table_bits;
    const uint32_t size = 1u << d.table_bits;
    uint32_t filled = 0;
    for (uint32_t l = 1; l <= d.table_bits; ++l) {
        const uint32_t span = 1u << (d.table_bits - l);
        for (uint32_t i = d.first_index[l]; i < d.first_index[l] + count[l]; ++i) {
            const uint32_t entry = (uint32_t{d.sorted[i]} << 8) | l;
            std::fill_n(d.lookup.begin() + filled, span, entry);
            filled += span;
        }
    }
    std::fill(d.lookup.begin() + filled, d.lookup.begin() + size, 0u);
}

uint32_t huffman_decode_long(const huffman_decoder& d, uint32_t peek16) {
    uint32_t l = d.table_bits + 1;
    while (l < huffman_max_code_len && peek16 >= d.limit[l]) {
        ++l;
    }
    const uint32_t offset = (peek16 >> (huffman_max_code_len - l)) - d.first_code[l];
    return (uint32_t{d.sorted[(d.first_index[l] + offset) % huffman_max_symbols]} << 8) | l;
}

}  // namespace lzham
