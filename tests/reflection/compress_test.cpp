/*
 * Checks the compression front end by packing generated data, comparing header bytes with values
 * written out here, and unpacking the result again. LZHAM and deflate both get round-trip, level
 * and damage cases, and other method numbers must fail in both directions. Small helpers convert
 * between the qxslist the interface takes and the vectors that the assertions compare. decompress
 * is told the size the caller expects and must refuse a stream that yields any other. Failure
 * messages are looked up in the log history, which may also hold lines from earlier tests.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/qxbytes.h"
#include "foundation/qxlog.h"
#include "reflection/qxblocklayout.h"
#include "reflection/qxcompress.h"
#include "tests/support/logtext.h"

namespace {

qxslist<uint8_t> bytesof(const std::vector<uint8_t>& v) {
    qxslist<uint8_t> list;
    list.append(v.data(), v.size());
    return list;
}

std::vector<uint8_t> vectorof(const qxslist<uint8_t>& list) { return std::vector<uint8_t>(list.begin(), list.end()); }

std::vector<uint8_t> randombytes(size_t n, uint32_t seed) {
    // A fixed seed gives the same bytes on every run and platform, because the standard fixes the
    // output of mt19937.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

// Text-like data that every method shrinks.
std::vector<uint8_t> compressiblebytes(size_t n) {
    static const char* words[] = {"vertex ", "face ", "material ", "normal ", "0.5 ", "1.25 ", "-3 ", "\n"};
    std::mt19937 rng(3);
    std::vector<uint8_t> v;
    while (v.size() < n) {
        const char* w = words[rng() % 8];
        v.insert(v.end(), w, w + std::strlen(w));
    }
    // The loop stops at or just past n, so the last word may be cut short to hit the size exactly.
    v.resize(n);
    return v;
}

// The framing header as the format fixes it, byte by byte.
std::vector<uint8_t> framingheader(uint64_t inputsize, uint64_t outputsize, uint8_t dictlog2) {
    // The parts add up to 8 + 8 + 8 + 16 + 8 + 8 + 8 = 64 bytes, and the leading 0x40 is that same
    // number.
    std::vector<uint8_t> h = {0x40, 0x00, 0x00, 0x00, 0xf4, 0xbe, 0x10, 0xa8};
    // Sizes are stored low byte first: 100000 is 0x186A0 and becomes A0 86 01 followed by five
    // zeros.
    for (int i = 0; i < 8; ++i) h.push_back(uint8_t(inputsize >> (8 * i)));
    for (int i = 0; i < 8; ++i) h.push_back(uint8_t(outputsize >> (8 * i)));
    h.insert(h.end(), 16, 0);
    for (uint8_t b : {0x5c, 0x94, 0x97, 0x27, 0xf3, 0x4d, 0xf3, 0x17}) h.push_back(b);
    for (uint8_t b : {dictlog2, uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(20), uint8_t(0), uint8_t(0), uint8_t(0)}) {
        h.push_back(b);
    }
    h.insert(h.end(), 8, 0);
    return h;
}

std::vector<uint8_t> prefix(const qxslist<uint8_t>& list, size_t n) {
    // A list shorter than n is returned whole, so the comparison fails cleanly and does not read
    // past the end.
    return std::vector<uint8_t>(list.data, list.data + (list.size() < n ? list.size() : n));
}

std::string logtext() { return qxtest::narrowed(qxlog::historycopy()); }

// ---- LZHAM ----------------------------------------------------------------

TEST(CompressLzham, FramingHeaderDescribesTheStream) {
    const auto data = compressiblebytes(100000);
    qxslist<uint8_t> out;
    ASSERT_TRUE(qxcompress::compress(bytesof(data), out, qxcompress::method_lzham, 3, 21));
    // An empty stream takes 7 bytes after the 64-byte header, so real data must give more. As an
    // ASSERT it also guards the indexed reads below.
    ASSERT_GT(out.size(), 64u + 7u);
    EXPECT_EQ(prefix(out, 64), framingheader(data.size(), out.size(), 21));
    // The stream's own zlib-style header: dictionary 2^21, level uber.
    EXPECT_EQ(out[qxlzhamframe_size], 0x6E);
    EXPECT_EQ(out[qxlzhamframe_size + 1], 0xCD);

    qxslist<uint8_t> back;
    ASSERT_TRUE(qxcompress::decompress(out, back, qxcompress::method_lzham, data.size()));
    EXPECT_EQ(vectorof(back), data);
}

TEST(CompressLzham, EmptyInputIsHeaderAndEmptyStream) {
    qxslist<uint8_t> out, back;
    ASSERT_TRUE(qxcompress::compress(qxslist<uint8_t>(), out, qxcompress::method_lzham, 3, 21));
    // The total of 71 counts the header itself: 64 bytes plus the 7 of the stream. The stream ends
    // in 00 00 00 01, the Adler-32 of no data.
    std::vector<uint8_t> expected = framingheader(0, 71, 21);
    for (uint8_t b : {0x6e, 0xcd, 0xc0, 0x00, 0x00, 0x00, 0x01}) expected.push_back(b);
    EXPECT_EQ(vectorof(out), expected);
    EXPECT_TRUE(qxcompress::decompress(out, back, qxcompress::method_lzham, 0));
    EXPECT_EQ(back.size(), 0u);
}

// The front-end level picks the codec level, which the stream header shows
// in its level class (both "default" and "better" are class 2).
TEST(CompressLzham, LevelMapping) {
    // The top two bits of flg are the class: 0x51 has 1, 0x8F has 2, 0xCD has 3 and 0x13 has 0.
    // The low bits make the two header bytes, read as one big-endian number, a multiple of 31:
    // 0x6ECD is 28365, or 31 times 915. Levels above 3 land in class 0.
    const struct {
        uint32_t level;
        uint8_t flg;
    } cases[] = {{0, 0x51}, {1, 0x8F}, {2, 0x8F}, {3, 0xCD}, {4, 0x13}, {99, 0x13}};
    const auto data = bytesof(compressiblebytes(3000));
    for (const auto& c : cases) {
        qxslist<uint8_t> out, back;
        ASSERT_TRUE(qxcompress::compress(data, out, qxcompress::method_lzham, c.level, 21)) << c.level;
        EXPECT_EQ(out[qxlzhamframe_size + 1], c.flg) << "level " << c.level;
        EXPECT_TRUE(qxcompress::decompress(out, back, qxcompress::method_lzham, data.size()));
    }
}

// Output larger than one 64 KiB chunk, and another dictionary size.
TEST(CompressLzham, IncompressibleDataRoundTripsAcrossChunks) {
    // 300000 bytes fill four chunks of 65536 and part of a fifth.
    const auto data = randombytes(300000, 5);
    qxslist<uint8_t> out, back;
    ASSERT_TRUE(qxcompress::compress(bytesof(data), out, qxcompress::method_lzham, 3, 16));
    EXPECT_EQ(qxloadle32(out.data + qxlzhamframe_dictlog2at), 16u);
    // The upper half of this byte is the dictionary's log2 less 15: 16 gives 1 here, and 21 gives
    // the 6 of 0x6E.
    EXPECT_EQ(out[qxlzhamframe_size], 0x1E);
    // The framed output may be larger than its input; with deflate, data that does not shrink is a
    // failure instead.
    EXPECT_GT(out.size(), data.size());
    ASSERT_TRUE(qxcompress::decompress(out, back, qxcompress::method_lzham, data.size()));
    EXPECT_EQ(vectorof(back), data);
}

// Far more output than input: decoded through the codec's window in pieces
// (the output never gets reserved for a claimed size alone), across more
// than one window's worth of data.
TEST(CompressLzham, HighlyCompressibleDataRoundTrips) {
    std::vector<uint8_t> data(5 << 20, 0);
    // One byte in every 4096 holds its block number cut to 8 bits, so the 5 MiB are nearly all
    // zeros yet a misplaced block can be noticed.
    for (size_t i = 0; i < data.size(); i += 4096) data[i] = uint8_t(i >> 12);
    qxslist<uint8_t> out, back;
    ASSERT_TRUE(qxcompress::compress(bytesof(data), out, qxcompress::method_lzham, 3, 21));
    ASSERT_TRUE(qxcompress::decompress(out, back, qxcompress::method_lzham, data.size()));
    EXPECT_TRUE(vectorof(back) == data);
    // A false claim of a far larger size is found at the end of the stream.
    qxslist<uint8_t> claim = out;
    const uint64_t claimed = uint64_t(1) << 40;
    // The header and the argument are given the same false size of 2^40, so they agree with each
    // other and the contradiction has to come from the stream.
    qxstorele64(claim.data + qxlzhamframe_inputsizeat, claimed);
    EXPECT_FALSE(qxcompress::decompress(claim, back, qxcompress::method_lzham, claimed));
    // The capacity limit of 16 MiB shows that the buffer did not grow to the claimed terabyte.
    EXPECT_LE(back.capacity, uint64_t(16) << 20);
}

TEST(CompressLzham, UnacceptedDictionarySizeFailsWithStatus) {
    qxslist<uint8_t> out;
    EXPECT_FALSE(qxcompress::compress(bytesof(compressiblebytes(100)), out, qxcompress::method_lzham, 3, 30));
    // The status number is left out of the search, so the test does not depend on the codec's
    // numbering.
    EXPECT_NE(logtext().find("compression failed with status "), std::string::npos);
}

// Every header field is checked; the stream itself must be whole and end
// exactly at the end of the input.
TEST(CompressLzham, DecompressRejectsDamage) {
    const auto data = compressiblebytes(20000);
    qxslist<uint8_t> good;
    ASSERT_TRUE(qxcompress::compress(bytesof(data), good, qxcompress::method_lzham, 3, 21));
    qxslist<uint8_t> back;
    // The stream is intact here; an expected size that is off by one in either direction is enough
    // to fail.
    EXPECT_FALSE(qxcompress::decompress(good, back, qxcompress::method_lzham, data.size() + 1));
    EXPECT_FALSE(qxcompress::decompress(good, back, qxcompress::method_lzham, data.size() - 1));
    // Every field of the framing header, then the stream's own two-byte header.
    const uint64_t fields[] = {qxlzhamframe_sizeat,       qxlzhamframe_markat,      qxlzhamframe_inputsizeat,
                               qxlzhamframe_outputsizeat, qxlzhamframe_zero64at[0], qxlzhamframe_zero64at[1],
                               qxlzhamframe_secondmarkat, qxlzhamframe_dictlog2at,  qxlzhamframe_updaterateat,
                               qxlzhamframe_zero32at[0],  qxlzhamframe_zero32at[1], qxlzhamframe_size,
                               qxlzhamframe_size + 1};
    for (uint64_t at : fields) {
        qxslist<uint8_t> bad = good;
        // One flipped bit changes any of these fields: the dictionary's 21 becomes 29 and a zero
        // field becomes 8. In the stream's own header the change also breaks the multiple of 31.
        bad[at] ^= 0x08;
        EXPECT_FALSE(qxcompress::decompress(bad, back, qxcompress::method_lzham, data.size())) << "byte " << at;
    }
    qxslist<uint8_t> bad = good;
    bad[bad.size() - 1] ^= 1;  // the Adler-32
    EXPECT_FALSE(qxcompress::decompress(bad, back, qxcompress::method_lzham, data.size()));
    qxslist<uint8_t> cut = good;
    // The framing header still states the old total, so it no longer agrees with the bytes
    // present.
    cut.resize(good.size() - 3);
    EXPECT_FALSE(qxcompress::decompress(cut, back, qxcompress::method_lzham, data.size()));
    // Even empty data compresses to a header and a stream, so input of no bytes is invalid
    // although the expected size is 0.
    EXPECT_FALSE(qxcompress::decompress(qxslist<uint8_t>(), back, qxcompress::method_lzham, 0));
}

// ---- deflate --------------------------------------------------------------

std::vector<uint8_t> inflateall(const qxslist<uint8_t>& z, size_t expected) {
    // The spare byte lets a stream that yields one byte too many decode, so the excess appears as
    // a wrong size in the caller's comparison. Using zlib directly keeps this check independent of
    // the front end's decompress.
    std::vector<uint8_t> out(expected + 1);
    uLongf n = uLongf(out.size());
    EXPECT_EQ(uncompress(out.data(), &n, z.data, uLong(z.size())), Z_OK);
    out.resize(n);
    return out;
}

TEST(CompressDeflate, ZlibStreamAtEachLevel) {
    // Front-end levels 0..3 become deflate levels 3, 5, 7, 9; the zlib
    // header's level class shows them (2..5 -> 0x5E, 7..9 -> 0xDA).
    const struct {
        // Level 7 is outside 0..3 and must land in the highest class, unlike LZHAM, where such a
        // level gives the lowest.
        uint32_t level;
        uint8_t flg;
    } cases[] = {{0, 0x5E}, {1, 0x5E}, {2, 0xDA}, {3, 0xDA}, {7, 0xDA}};
    const auto data = compressiblebytes(50000);
    for (const auto& c : cases) {
        qxslist<uint8_t> out, back;
        ASSERT_TRUE(qxcompress::compress(bytesof(data), out, qxcompress::method_deflate, c.level, 21));
        EXPECT_EQ(out[0], 0x78);
        EXPECT_EQ(out[1], c.flg) << "level " << c.level;
        EXPECT_EQ(inflateall(out, data.size()), data);
        ASSERT_TRUE(qxcompress::decompress(out, back, qxcompress::method_deflate, data.size()));
        EXPECT_EQ(vectorof(back), data);
    }
}

// The output area is as large as the input, so data that deflate cannot
// shrink does not fit.
TEST(CompressDeflate, IncompressibleDataFailsWithStatus) {
    qxslist<uint8_t> out;
    // Random bytes can at best be stored as they are, and the zlib header, block headers and
    // checksum then push the stream past 10000 bytes.
    EXPECT_FALSE(qxcompress::compress(bytesof(randombytes(10000, 9)), out, qxcompress::method_deflate, 3, 21));
    const std::string log = logtext();
    EXPECT_NE(log.find("ERROR:  compressor failed with status 0!\n"), std::string::npos) << log;
}

TEST(CompressDeflate, DecompressRejectsDamage) {
    const auto data = compressiblebytes(20000);
    qxslist<uint8_t> good, back;
    ASSERT_TRUE(qxcompress::compress(bytesof(data), good, qxcompress::method_deflate, 3, 21));
    EXPECT_FALSE(qxcompress::decompress(good, back, qxcompress::method_deflate, data.size() + 1));
    EXPECT_FALSE(qxcompress::decompress(good, back, qxcompress::method_deflate, data.size() - 1));
    qxslist<uint8_t> bad = good;
    // The last byte belongs to the Adler-32, so the data decodes but its checksum does not match.
    bad[bad.size() - 1] ^= 1;
    EXPECT_FALSE(qxcompress::decompress(bad, back, qxcompress::method_deflate, data.size()));
    qxslist<uint8_t> cut = good;
    // Three of the four checksum bytes go, which leaves the compressed data whole but the stream
    // unfinished.
    cut.resize(good.size() - 3);
    EXPECT_FALSE(qxcompress::decompress(cut, back, qxcompress::method_deflate, data.size()));
    qxslist<uint8_t> longer = good;
    // A complete stream followed by one more byte must be refused too: the input has to end where
    // the stream ends.
    longer.push(0);
    EXPECT_FALSE(qxcompress::decompress(longer, back, qxcompress::method_deflate, data.size()));
}

// ---- other methods ---------------------------------------------------------

TEST(CompressOtherMethods, ReturnFalseWithoutALogLine) {
    const auto data = bytesof(compressiblebytes(1000));
    const std::string before = logtext();
    for (uint32_t method : {2u, 3u, 0xFFFFFFFFu}) {
        qxslist<uint8_t> out;
        EXPECT_FALSE(qxcompress::compress(data, out, method, 3, 21));
        EXPECT_FALSE(qxcompress::decompress(data, out, method, data.size()));
    }
    // The whole history is compared with the copy taken before the loop, so a line of any wording
    // would fail the test.
    EXPECT_EQ(logtext(), before);
}

}  // namespace
