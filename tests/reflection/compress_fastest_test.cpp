// The testing option that makes a compression run at its method's fastest
// setting whatever level it is given, and only the compression it is given
// to.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "reflection/qxcompress.h"

namespace {

qxslist<uint8_t> textbytes(size_t n) {
    static const char* const words[] = {"vertex ", "face ", "material ", "normal ", "0.5 ", "1.25 ", "-3 ", "\n"};
    qxslist<uint8_t> out;
    // A fixed recurrence makes the same text on each run. The word is chosen from bit 16 upwards,
    // as the low bits of such a generator repeat after short periods.
    for (uint32_t k = 0; out.size() < n; k = k * 1103515245u + 12345u) {
        const char* w = words[(k >> 16) % 8];
        out.append(reinterpret_cast<const uint8_t*>(w), std::strlen(w));
    }
    out.resize(n);
    return out;
}

std::vector<uint8_t> packed(const qxslist<uint8_t>& input, uint32_t method, uint32_t level,
                            const qxcompressoptions& options = {}) {
    qxslist<uint8_t> out;
    if (!qxcompress::compress(input, out, method, level, 21, options)) return {};
    return std::vector<uint8_t>(out.begin(), out.end());
}

std::vector<uint8_t> zlibat(const qxslist<uint8_t>& input, int level) {
    std::vector<uint8_t> out(compressBound(uLong(input.size())));
    // On entry n is the room available and on return the bytes written; compressBound makes the
    // room sufficient at any level.
    uLongf n = uLongf(out.size());
    if (compress2(out.data(), &n, input.data, uLong(input.size()), level) != Z_OK) return {};
    out.resize(n);
    return out;
}

TEST(CompressFastest, OptionOverridesEveryLevelOfItsOwnCall) {
    const qxslist<uint8_t> input = textbytes(150000);
    // Level 4 is outside 0..3, which LZHAM takes as its fastest level.
    const std::vector<uint8_t> lzhamfastest = packed(input, qxcompress::method_lzham, 4);
    const std::vector<uint8_t> lzhamstrongest = packed(input, qxcompress::method_lzham, 3);
    const std::vector<uint8_t> deflatestrongest = packed(input, qxcompress::method_deflate, 3);
    ASSERT_FALSE(lzhamfastest.empty());
    qxslist<uint8_t> stream, back;
    stream.append(lzhamfastest.data(), lzhamfastest.size());
    ASSERT_TRUE(qxcompress::decompress(stream, back, qxcompress::method_lzham, input.size()));
    ASSERT_TRUE(back.size() == input.size() && std::memcmp(back.data, input.data, input.size()) == 0);
    ASSERT_NE(lzhamfastest, lzhamstrongest) << "the input does not tell the levels apart";
    ASSERT_NE(zlibat(input, 1), deflatestrongest) << "the input does not tell the levels apart";

    qxcompressoptions fastest;
    fastest.fastestfortesting = true;
    for (uint32_t level : {0u, 1u, 2u, 3u}) {
        EXPECT_EQ(packed(input, qxcompress::method_lzham, level, fastest), lzhamfastest) << level;
        EXPECT_EQ(packed(input, qxcompress::method_deflate, level, fastest), zlibat(input, 1)) << level;
    }

    // Nothing of it stays behind for the next call.
    EXPECT_EQ(packed(input, qxcompress::method_lzham, 3), lzhamstrongest);
    EXPECT_EQ(packed(input, qxcompress::method_deflate, 3), deflatestrongest);
}

}  // namespace
