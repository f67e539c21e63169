#include "foundation/qxbytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Low byte first, at any alignment, and nothing written outside the word.
TEST(qxbytes, WordsAreLittleEndianAtEveryAlignment) {
    for (size_t offset = 0; offset < 8; ++offset) {
        std::vector<uint8_t> buffer(24, 0xEE);
        uint8_t* p = buffer.data() + offset;
        qxstorele64(p, 0x0102030405060708ull);
        qxstorele32(p + 8, 0xA1B2C3D4u);
        const std::vector<uint8_t> expected = {8, 7, 6, 5, 4, 3, 2, 1, 0xD4, 0xC3, 0xB2, 0xA1};
        EXPECT_EQ(std::vector<uint8_t>(p, p + 12), expected) << "offset " << offset;
        EXPECT_EQ(p[12], 0xEE);
        if (offset > 0) {
            EXPECT_EQ(p[-1], 0xEE);
        }
        EXPECT_EQ(qxloadle64(p), 0x0102030405060708ull);
        EXPECT_EQ(qxloadle32(p + 8), 0xA1B2C3D4u);
        EXPECT_EQ(qxloadle32(p + 1), 0x04050607u);  // a word across the other one's bytes
    }
}

}  // namespace
