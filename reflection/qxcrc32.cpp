#include "reflection/qxcrc32.h"

#include <array>

#include "foundation/qxbytes.h"

namespace {

constexpr uint32_t polynomial = 0xEDB88320u;
constexpr int slices = 16;

using crctables = std::array<std::array<uint32_t, 256>, slices>;

// Table 0 is the classic byte-at-a-time table; table k advances a byte
// that sits k positions further ahead, so 16 bytes fold in one step. The
// words are read little-endian: their low byte is the first in the data.
constexpr crctables maketables() {
    crctables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ polynomial : c >> 1;
        t[0][b] = c;
    }
    for (int k = 1; k < slices; ++k) {
        for (uint32_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    }
    return t;
}

constexpr crctables tables = maketables();

inline uint32_t bytestep(uint32_t crc, uint8_t byte) { return tables[0][(crc ^ byte) & 0xFF] ^ (crc >> 8); }

inline uint32_t sixteenbytes(uint32_t crc, const uint8_t* p) {
    const uint32_t w0 = qxloadle32(p) ^ crc;
    const uint32_t w1 = qxloadle32(p + 4);
    const uint32_t w2 = qxloadle32(p + 8);
    const uint32_t w3 = qxloadle32(p + 12);
    return tables[15][w0 & 0xFF] ^ tables[14][(w0 >> 8) & 0xFF] ^ tables[13][(w0 >> 16) & 0xFF] ^ tables[12][w0 >> 24] ^
           tables[11][w1 & 0xFF] ^ tables[10][(w1 >> 8) & 0xFF] ^ tables[9][(w1 >> 16) & 0xFF] ^ tables[8][w1 >> 24] ^
           tables[7][w2 & 0xFF] ^ tables[6][(w2 >> 8) & 0xFF] ^ tables[5][(w2 >> 16) & 0xFF] ^ tables[4][w2 >> 24] ^
           tables[3][w3 & 0xFF] ^ tables[2][(w3 >> 8) & 0xFF] ^ tables[1][(w3 >> 16) & 0xFF] ^ tables[0][w3 >> 24];
}

}  // namespace

uint32_t qxcrc32(const void* data, uint64_t size, uint32_t previous) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t crc = ~previous;
    while (size >= slices) {
        crc = sixteenbytes(crc, p);
        p += slices;
        size -= slices;
    }
    while (size--) crc = bytestep(crc, *p++);
    return ~crc;
}
