#include "codec/lzham_adler32.h"

namespace lzham {

namespace {

constexpr uint32_t adler_modulus = 65521;
// The most bytes that can be summed before s2 may overflow 32 bits.
constexpr size_t adler_max_run = 5552;

}  // namespace

uint32_t adler32_update(uint32_t adler, const uint8_t* data, size_t size)
{
    uint32_t s1 = adler & 0xFFFF;
    uint32_t s2 = adler >> 16;
    while (size > 0) {
        size_t run = size < adler_max_run ? size : adler_max_run;
        size -= run;
        // Unrolled by 8 so the loop-carried chain is the only dependency.
        while (run >= 8) {
            s1 += data[0]; s2 += s1;
            s1 += data[1]; s2 += s1;
            s1 += data[2]; s2 += s1;
            s1 += data[3]; s2 += s1;
            s1 += data[4]; s2 += s1;
            s1 += data[5]; s2 += s1;
            s1 += data[6]; s2 += s1;
            s1 += data[7]; s2 += s1;
            data += 8;
            run -= 8;
        }
        while (run > 0) {
            s1 += *data++;
            s2 += s1;
            --run;
        }
        s1 %= adler_modulus;
        s2 %= adler_modulus;
    }
    return (s2 << 16) | s1;
}

}  // namespace lzham
