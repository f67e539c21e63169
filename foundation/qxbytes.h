// qxbytes: the one byte order of everything the system writes. Every binary
// file of ours (block heads, value encodings, the compression framing, CRC
// words, cipher halves) is little-endian whatever the host; these helpers
// load and store words at any alignment in that order.
//
// Code that copies whole memory images instead (runs of floats and vectors,
// for speed) states its assumption with
//     static_assert(qxhostislittleendian, "...");
// so that a big-endian port finds every such place at compile time.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

inline constexpr bool qxhostislittleendian = std::endian::native == std::endian::little;

namespace qxbytesdetail {

template <typename T>
inline T loadle(const uint8_t* p) {
    T v;
    if constexpr (qxhostislittleendian) {
        std::memcpy(&v, p, sizeof v);
    } else {
        v = 0;
        for (unsigned i = 0; i < sizeof v; ++i) v = static_cast<T>(v | static_cast<T>(p[i]) << (8 * i));
    }
    return v;
}

template <typename T>
inline void storele(uint8_t* p, T v) {
    if constexpr (qxhostislittleendian) {
        std::memcpy(p, &v, sizeof v);
    } else {
        for (unsigned i = 0; i < sizeof v; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

}  // namespace qxbytesdetail

inline uint32_t qxloadle32(const uint8_t* p) { return qxbytesdetail::loadle<uint32_t>(p); }
inline uint64_t qxloadle64(const uint8_t* p) { return qxbytesdetail::loadle<uint64_t>(p); }

inline void qxstorele32(uint8_t* p, uint32_t v) { qxbytesdetail::storele(p, v); }
inline void qxstorele64(uint8_t* p, uint64_t v) { qxbytesdetail::storele(p, v); }
