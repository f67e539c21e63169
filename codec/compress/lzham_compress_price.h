// Prices (estimated coded sizes) of decisions and symbols under the current
// models, in 1/64 bit. The parser compares candidate parses with them.
#pragma once

#include <array>
#include <cstdint>

#include "codec/common/lzham_model.h"

namespace lzham {

inline constexpr uint32_t price_shift = 6;
inline constexpr uint32_t price_one_bit = 1u << price_shift;
inline constexpr uint32_t price_infinite = 0x3FFFFFFFu;

namespace detail {

// -log2(p / 2048) in 1/64 bit for p = 0..2048 (p = 0 never occurs; it gets
// the price of p = 1). Computed with integers only, by repeated squaring.
constexpr std::array<uint16_t, bit_model_total + 1> make_bit_prices() {
    std::array<uint16_t, bit_model_total + 1> t{};
    constexpr uint32_t frac_bits = 16;
    for (uint32_t p = 1; p <= bit_model_total; ++p) {
        uint32_t whole = 0;
        uint64_t y = p;
        while (y >= 2) {
            y >>= 1;
            ++whole;
        }
        // y0 = p / 2^whole in [1, 2), as 1.30 fixed point.
        uint64_t m = (static_cast<uint64_t>(p) << 30) >> whole;
        uint32_t frac = 0;
        for (uint32_t i = 0; i < frac_bits; ++i) {
            m = (m * m) >> 30;
            frac <<= 1;
            if (m >= (uint64_t{2} << 30)) {
                m >>= 1;
                frac |= 1;
            }
        }
        // log2(p) in 1/2^16; price = (11 - log2 p) in 1/64, rounded.
        const uint64_t log2p = (uint64_t{whole} << frac_bits) | frac;
        const uint64_t cost = (uint64_t{bit_model_total_bits} << frac_bits) - log2p;
        t[p] = static_cast<uint16_t>((cost + (1u << (frac_bits - price_shift - 1))) >> (frac_bits - price_shift));
    }
    t[0] = t[1];
    return t;
}

inline constexpr std::array<uint16_t, bit_model_total + 1> bit_prices = make_bit_prices();

}  // namespace detail

inline uint32_t bit_price(bit_model p0, uint32_t bit) { return detail::bit_prices[bit ? bit_model_total - p0 : p0]; }

inline uint32_t symbol_price(const huffman_model& table, uint32_t sym) {
    return static_cast<uint32_t>(table.len[sym]) << price_shift;
}

}  // namespace lzham

namespace lzham {

// ---- Item prices under the models, for an item starting in `state` ----------

inline uint32_t literal_price(const lz_models& m, uint32_t state, uint8_t byte, uint8_t delta_base) {
    const uint32_t head = bit_price(m.bits.is_match[state], 0);
    return head + (is_match_state(state) ? symbol_price(m.dlit, byte ^ delta_base) : symbol_price(m.lit, byte));
}

inline uint32_t rep0_single_price(const lz_models& m, uint32_t state) {
    const lz_bit_models& b = m.bits;
    return bit_price(b.is_match[state], 1) + bit_price(b.is_rep[state], 1) + bit_price(b.is_rep0[state], 1) +
           bit_price(b.is_rep0_single[state], 1);
}

// The decisions of a rep match with rep index 0..3, without its length.
inline uint32_t rep_head_price(const lz_models& m, uint32_t state, uint32_t index) {
    const lz_bit_models& b = m.bits;
    uint32_t price = bit_price(b.is_match[state], 1) + bit_price(b.is_rep[state], 1);
    if (index == 0) {
        return price + bit_price(b.is_rep0[state], 1) + bit_price(b.is_rep0_single[state], 0);
    }
    price += bit_price(b.is_rep0[state], 0);
    if (index == 1) {
        return price + bit_price(b.is_rep1[state], 1);
    }
    return price + bit_price(b.is_rep1[state], 0) + bit_price(b.is_rep2[state], index == 2 ? 1 : 0);
}

inline uint32_t huge_length_price(uint32_t len) { return huge_length_field(len).bits << price_shift; }

// Length 2..65536 of a rep match.
inline uint32_t rep_length_price(const lz_models& m, uint32_t state, uint32_t len) {
    const huffman_model& t = m.replen[is_match_state(state)];
    if (len <= max_plain_match_len) {
        return symbol_price(t, len - min_match_len);
    }
    return symbol_price(t, replen_huge_symbol) + huge_length_price(len);
}

inline uint32_t full_match_head_price(const lz_models& m, uint32_t state) {
    return bit_price(m.bits.is_match[state], 1) + bit_price(m.bits.is_rep[state], 0);
}

// The extra bits of a distance in its slot (plain bits and DISTLSB symbol).
inline uint32_t distance_extra_price(const lz_models& m, uint32_t slot, uint32_t dist) {
    const uint32_t extra_bits = position_slots.extra_bits[slot];
    if (extra_bits < min_distlsb_extra_bits) {
        return extra_bits << price_shift;
    }
    const uint32_t plain = extra_bits > distlsb_bits ? extra_bits - distlsb_bits : 0;
    const uint32_t low = (dist - position_slots.base[slot]) & ((1u << distlsb_bits) - 1);
    return (plain << price_shift) + symbol_price(m.distlsb, low);
}

// MAIN symbol and LARGELEN part of a full match of length 2..65536 in `slot`.
inline uint32_t match_length_price(const lz_models& m, uint32_t state, uint32_t slot, uint32_t len) {
    if (len <= max_small_match_len) {
        return symbol_price(m.main, main_symbol(slot, len - min_match_len));
    }
    const uint32_t head = symbol_price(m.main, main_symbol(slot, len_class_large));
    const huffman_model& t = m.largelen[is_match_state(state)];
    if (len <= max_plain_match_len) {
        return head + symbol_price(t, len - min_large_match_len);
    }
    return head + symbol_price(t, largelen_huge_symbol) + huge_length_price(len);
}

inline uint32_t full_match_price(const lz_models& m, uint32_t state, uint32_t len, uint32_t dist) {
    const uint32_t slot = distance_slot(dist);
    return full_match_head_price(m, state) + match_length_price(m, state, slot, len) +
           distance_extra_price(m, slot, dist);
}

}  // namespace lzham
