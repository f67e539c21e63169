// Byte order and bit helpers of the codec, for both sides.
//
// The stream is big-endian where it holds whole words (the bit stream is
// read most significant bit first, the framing's Adler-32 words), while the
// match finder hashes and compares input bytes as little-endian words. These
// helpers give those orders on any host: on a little-endian one (every host
// we build for) each load is one unaligned word load, with a byte swap for
// the big-endian ones.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace lzham {

inline constexpr bool host_is_little_endian = std::endian::native == std::endian::little;
static_assert(host_is_little_endian || std::endian::native == std::endian::big, "a mixed-endian host");

namespace detail {

template <class T>
inline T load_native(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline uint32_t byte_swap(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t byte_swap(uint64_t v) { return __builtin_bswap64(v); }

}  // namespace detail

inline uint32_t load_le32(const uint8_t* p) {
    const uint32_t v = detail::load_native<uint32_t>(p);
    return host_is_little_endian ? v : detail::byte_swap(v);
}

inline uint64_t load_le64(const uint8_t* p) {
    const uint64_t v = detail::load_native<uint64_t>(p);
    return host_is_little_endian ? v : detail::byte_swap(v);
}

inline uint64_t load_be64(const uint8_t* p) {
    const uint64_t v = detail::load_native<uint64_t>(p);
    return host_is_little_endian ? detail::byte_swap(v) : v;
}

// Appends `v` most significant byte first, to any byte vector.
template <class Bytes>
inline void append_be32(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Index of the highest set bit; 0 for 0 as well as for 1.
inline constexpr uint32_t floor_log2(uint32_t v) { return static_cast<uint32_t>(std::bit_width(v | 1u)) - 1; }

// Index of the lowest set bit of a nonzero value.
inline constexpr uint32_t lowest_set_bit(uint32_t v) { return static_cast<uint32_t>(std::countr_zero(v)); }
inline constexpr uint32_t lowest_set_bit(uint64_t v) { return static_cast<uint32_t>(std::countr_zero(v)); }

// Bytes the two little-endian words have in common from their first byte,
// given their XOR (nonzero).
inline constexpr uint32_t common_low_bytes(uint64_t difference) { return lowest_set_bit(difference) >> 3; }

}  // namespace lzham
