#include "codec/decompress/lzham_huffman_decoder.h"

#include <algorithm>
#include <cstring>

#include "codec/common/lzham_bits.h"

namespace lzham {

namespace {

// A table rebuilt every few symbols does not pay for a large look-up table.
uint32_t choose_table_bits(const huffman_model& m, uint32_t longest) {
    const uint32_t wanted = m.interval >= 256 ? huffman_decoder_max_table_bits : 9;
    return std::min(longest, wanted);
}

constexpr uint32_t lanes = 4;
using length_counts = std::array<uint32_t, huffman_max_code_len + 1>;

// First code, first index and limit of every length.
void set_limits(huffman_decoder& d, const length_counts& total) {
    uint32_t code = 0;
    uint32_t index = 0;
    for (uint32_t l = 1; l <= huffman_max_code_len; ++l) {
        d.first_code[l] = code;
        d.first_index[l] = index;
        code += total[l];
        index += total[l];
        d.limit[l] = code << (huffman_max_code_len - l);
        code <<= 1;
    }
    d.limit[huffman_max_code_len + 1] = ~0u;
}

// The look-up table from the count of codes per length and the symbols in
// canonical order (by length, then by symbol) in d.sorted. Short codes fill
// it from the bottom in canonical order; whatever is left belongs to
// prefixes of long codes.
void fill_lookup(huffman_decoder& d, const huffman_model& m, const length_counts& total, uint32_t longest) {
    // The codes are complete, so no look-up reaches past the symbols; should
    // one ever do, it finds symbol 0 rather than what the record held before.
    std::fill(d.sorted.begin() + m.num_symbols, d.sorted.end(), uint16_t{0});
    d.table_bits = choose_table_bits(m, longest);
    d.lookup_shift = 64 - d.table_bits;
    uint16_t* out = d.lookup.data();
    uint16_t* const end = out + (size_t{1} << d.table_bits);
    for (uint32_t l = 1; l <= d.table_bits; ++l) {
        const uint16_t* symbol = d.sorted.data() + d.first_index[l];
        const uint32_t span = 1u << (d.table_bits - l);
        // Entries in words of one, two or four, the most common spans.
        if (span == 1) {
            for (uint32_t i = 0; i < total[l]; ++i) {
                out[i] = huffman_decoder_entry(symbol[i], l);
            }
        } else if (span == 2) {
            for (uint32_t i = 0; i < total[l]; ++i) {
                const uint32_t pair = uint32_t{huffman_decoder_entry(symbol[i], l)} * 0x00010001u;
                std::memcpy(out + 2 * i, &pair, sizeof pair);
            }
        } else {
            for (uint32_t i = 0; i < total[l]; ++i) {
                const uint64_t four = uint64_t{huffman_decoder_entry(symbol[i], l)} * 0x0001000100010001u;
                for (uint32_t j = 0; j < span; j += 4) {
                    std::memcpy(out + size_t{span} * i + j, &four, sizeof four);
                }
            }
        }
        out += size_t{span} * total[l];
    }
    std::fill(out, end, uint16_t{0});
    d.pending = huffman_decoder_pending::none;
}

}  // namespace

void huffman_decoder_build(huffman_decoder& d, const huffman_model& m) {
    // Most symbols share a few lengths, so one histogram would be one long
    // chain of dependent increments; four histograms over four quarters of
    // the symbols run side by side. The last few symbols go with the last
    // quarter, which they follow in symbol order.
    const uint32_t n = m.num_symbols;
    const uint8_t* const len = m.len.data();
    const uint32_t quarter = n / lanes;
    std::array<length_counts, lanes> count{};
    for (uint32_t i = 0; i < quarter; ++i) {
        for (uint32_t k = 0; k < lanes; ++k) {
            ++count[k][len[k * quarter + i]];
        }
    }
    for (uint32_t s = lanes * quarter; s < n; ++s) {
        ++count[lanes - 1][len[s]];
    }
    length_counts total{};
    uint32_t longest = 1;
    for (uint32_t l = 0; l <= huffman_max_code_len; ++l) {
        total[l] = count[0][l] + count[1][l] + count[2][l] + count[3][l];
        if (l > 0 && total[l] != 0) {
            longest = l;
        }
    }
    set_limits(d, total);

    // Symbols in canonical order, each quarter from where the quarters
    // before it end.
    std::array<length_counts, lanes> next;
    for (uint32_t l = 0; l <= huffman_max_code_len; ++l) {
        uint32_t at = l == 0 ? 0 : d.first_index[l];
        for (uint32_t k = 0; k < lanes; ++k) {
            next[k][l] = at;
            at += count[k][l];
        }
    }
    uint16_t* const sorted = d.sorted.data();
    for (uint32_t i = 0; i < quarter; ++i) {
        for (uint32_t k = 0; k < lanes; ++k) {
            const uint32_t s = k * quarter + i;
            sorted[next[k][len[s]]++] = static_cast<uint16_t>(s);
        }
    }
    for (uint32_t s = lanes * quarter; s < n; ++s) {
        sorted[next[lanes - 1][len[s]]++] = static_cast<uint16_t>(s);
    }
    fill_lookup(d, m, total, longest);
}

void huffman_decoder_build_reset(huffman_decoder& d, const huffman_model& m) {
    // After a reset the lowest `longer` symbols have codes one bit longer
    // than the rest (none when the count is a power of two).
    const uint32_t n = m.num_symbols;
    const uint32_t shorter_len = floor_log2(n);
    const uint32_t longer = 2 * (n - (1u << shorter_len));
    LZHAM_CHECK(n >= 2 && longer < n);
    LZHAM_CHECK(m.len[0] == (longer > 0 ? shorter_len + 1 : shorter_len) && m.len[n - 1] == shorter_len);
    length_counts total{};
    total[shorter_len] = n - longer;
    total[shorter_len + 1] = longer;
    set_limits(d, total);
    for (uint32_t i = 0; i < n - longer; ++i) {
        d.sorted[i] = static_cast<uint16_t>(longer + i);
    }
    for (uint32_t i = 0; i < longer; ++i) {
        d.sorted[n - longer + i] = static_cast<uint16_t>(i);
    }
    fill_lookup(d, m, total, longer > 0 ? shorter_len + 1 : shorter_len);
}

uint32_t huffman_decode_long(const huffman_decoder& d, uint32_t peek16) {
    uint32_t l = d.table_bits + 1;
    while (l < huffman_max_code_len && peek16 >= d.limit[l]) {
        ++l;
    }
    const uint32_t offset = (peek16 >> (huffman_max_code_len - l)) - d.first_code[l];
    return huffman_decoder_entry(d.sorted[(d.first_index[l] + offset) % huffman_max_symbols], l);
}

uint32_t huffman_decode_slow(huffman_decoder& d, const huffman_model& m, uint32_t peek16) {
    if (d.pending != huffman_decoder_pending::none) {
        if (d.pending == huffman_decoder_pending::build_reset) {
            huffman_decoder_build_reset(d, m);
        } else {
            huffman_decoder_build(d, m);
        }
        const uint32_t entry = d.lookup[peek16 >> (huffman_max_code_len - d.table_bits)];
        if ((entry & huffman_decoder_length_mask) != 0) {
            return entry;
        }
    }
    return huffman_decode_long(d, peek16);
}

}  // namespace lzham
