// The optional two-byte zlib-style stream header (plus the seed's Adler-32
// when a preset dictionary is used), for writing and for checking.
#pragma once

#include <cstdint>

namespace lzham {

inline constexpr uint32_t zlib_method_lzham = 14;
inline constexpr uint32_t zlib_header_bytes = 2;
inline constexpr uint32_t zlib_seed_adler_bytes = 4;
inline constexpr uint32_t zlib_flag_preset_dictionary = 0x20;

struct zlib_header {
    uint8_t cmf;
    uint8_t flg;
};

// `level_class` is 0 fastest, 1 faster, 2 default and better, 3 uber.
inline zlib_header make_zlib_header(uint32_t dict_log2, uint32_t level_class, bool has_seed) {
    const uint32_t cmf = zlib_method_lzham + 16 * (dict_log2 - 15);
    uint32_t flg = 64 * level_class + (has_seed ? zlib_flag_preset_dictionary : 0);
    const uint32_t c = (cmf * 256 + flg) % 31;
    if (c != 0) {
        flg += 31 - c;
    }
    return {static_cast<uint8_t>(cmf), static_cast<uint8_t>(flg)};
}

// Level class written for an API compression level 0..4.
inline uint32_t zlib_level_class(uint32_t level) {
    constexpr uint8_t classes[5] = {0, 1, 2, 2, 3};
    return level < 5 ? classes[level] : 2;
}

inline bool zlib_header_valid(zlib_header h) {
    return (h.cmf * 256u + h.flg) % 31 == 0 && (h.cmf & 15) == zlib_method_lzham;
}

inline bool zlib_header_has_seed(zlib_header h) { return (h.flg & zlib_flag_preset_dictionary) != 0; }

// Dictionary size log2 the header names (informational).
inline uint32_t zlib_header_dict_log2(zlib_header h) { return 15 + (h.cmf >> 4); }

}  // namespace lzham
