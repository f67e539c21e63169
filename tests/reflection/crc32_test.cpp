/*
 * Compares qxcrc32 with fixed check values, with zlib's crc32 over many lengths and start offsets,
 * and with itself when a buffer is cut in two and the first piece's result is passed as the third
 * argument for the second.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "reflection/qxcrc32.h"

namespace {

// The seed fixes the bytes, so a failing offset or length fails again on the next run.
std::vector<uint8_t> randombytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

TEST(Crc32, CheckValueAndEmpty) {
    EXPECT_EQ(qxcrc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(qxcrc32(nullptr, 0), 0u);
    EXPECT_EQ(qxcrc32("a", 1), 0xE8B7BE43u);
}

// zlib's implementation is independent of ours; every length around the
// 16-byte stride and every start alignment must agree with it.
TEST(Crc32, AgreesWithZlibAtEveryLengthAndAlignment) {
    const auto data = randombytes(4096 + 64, 7);
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t n = 0; n <= 300; ++n) {
            const uint32_t expected = uint32_t(crc32(0, data.data() + offset, uInt(n)));
            ASSERT_EQ(qxcrc32(data.data() + offset, n), expected) << "offset " << offset << " n " << n;
        }
    }
    EXPECT_EQ(qxcrc32(data.data(), 4096), uint32_t(crc32(0, data.data(), 4096)));
}

TEST(Crc32, PiecesChainToTheWhole) {
    const auto data = randombytes(1000, 11);
    const uint32_t whole = qxcrc32(data.data(), data.size());
    // Cuts 0 and 1000 leave one piece empty, which must pass the running value through; 15, 16 and
    // 17 lie around the 16-byte stride.
    for (size_t cut : {0, 1, 15, 16, 17, 500, 999, 1000}) {
        const uint32_t first = qxcrc32(data.data(), cut);
        EXPECT_EQ(qxcrc32(data.data() + cut, data.size() - cut, first), whole) << "cut " << cut;
    }
}

}  // namespace
