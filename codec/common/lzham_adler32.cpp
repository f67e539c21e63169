#include "codec/common/lzham_adler32.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lzham {

namespace {

constexpr uint32_t adler_modulus = 65521;
// The most bytes that can be summed before s2 may overflow 32 bits.
constexpr size_t adler_max_run = 5552;

void adler_scalar(uint32_t& s1, uint32_t& s2, const uint8_t* data, size_t size) {
    while (size >= 8) {
        s1 += data[0];
        s2 += s1;
        s1 += data[1];
        s2 += s1;
        s1 += data[2];
        s2 += s1;
        s1 += data[3];
        s2 += s1;
        s1 += data[4];
        s2 += s1;
        s1 += data[5];
        s2 += s1;
        s1 += data[6];
        s2 += s1;
        s1 += data[7];
        s2 += s1;
        data += 8;
        size -= 8;
    }
    while (size > 0) {
        s1 += *data++;
        s2 += s1;
        --size;
    }
}

#if defined(__SSE2__)
inline uint32_t horizontal_sum(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

// Whole 16-byte blocks, at most adler_max_run bytes. Over a block of bytes
// b0..b15, s2 grows by 16 * s1 + sum((16 - i) * bi) and s1 by sum(bi), so
// the serial chain becomes independent sums.
void adler_blocks(uint32_t& s1, uint32_t& s2, const uint8_t* data, size_t blocks) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights_lo = _mm_set_epi16(9, 10, 11, 12, 13, 14, 15, 16);
    const __m128i weights_hi = _mm_set_epi16(1, 2, 3, 4, 5, 6, 7, 8);
    __m128i byte_sum = zero;     // sum of all bytes so far (in 2 lanes)
    __m128i prefix_sums = zero;  // sum over blocks of byte_sum before the block
    __m128i weighted = zero;
    for (size_t k = 0; k < blocks; ++k) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
        prefix_sums = _mm_add_epi32(prefix_sums, byte_sum);
        byte_sum = _mm_add_epi32(byte_sum, _mm_sad_epu8(b, zero));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(b, zero), weights_lo));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(b, zero), weights_hi));
    }
    const uint64_t a = horizontal_sum(byte_sum);
    const uint64_t p = horizontal_sum(prefix_sums);
    const uint64_t w = horizontal_sum(weighted);
    const uint64_t s2_new = s2 + 16 * (uint64_t{s1} * blocks + p) + w;
    s1 = static_cast<uint32_t>((s1 + a) % adler_modulus);
    s2 = static_cast<uint32_t>(s2_new % adler_modulus);
}
#endif

}  // namespace

uint32_t adler32_update(uint32_t adler, const uint8_t* data, size_t size) {
    uint32_t s1 = adler & 0xFFFF;
    uint32_t s2 = adler >> 16;
    while (size > 0) {
        size_t run = size < adler_max_run ? size : adler_max_run;
        size -= run;
#if defined(__SSE2__)
        const size_t blocks = run / 16;
        adler_blocks(s1, s2, data, blocks);
        data += 16 * blocks;
        run -= 16 * blocks;
#endif
        adler_scalar(s1, s2, data, run);
        data += run;
        s1 %= adler_modulus;
        s2 %= adler_modulus;
    }
    return (s2 << 16) | s1;
}

}  // namespace lzham
