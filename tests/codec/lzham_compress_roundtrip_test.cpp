// Everything the compressor writes must decode to its input: the reference
// vectors' inputs at their settings, generated data of awkward sizes at every
// level, the range of dictionary sizes and table settings, long runs, data
// larger than the window, flushes and seed bytes. The decoder is ours.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/lzham.h"
#include "tests/codec/lzham_test_support.h"
#include "tests/support/codecvectors.h"
#include "tests/support/sharedskip.h"

namespace {

using namespace lzham_test;

// Compresses, checks the status and the Adler-32, decodes and compares.
void expect_round_trip(const lzham_compress_params& params, const bytes& input, const std::string& what) {
    const compress_result c = compress(params, input);
    ASSERT_EQ(c.status, LZHAM_COMP_STATUS_SUCCESS) << what;
    EXPECT_EQ(c.adler, adler32_of(input)) << what;
    const decode_result d = decode(params, c.stream, input.size());
    ASSERT_EQ(d.status, LZHAM_DECOMP_STATUS_SUCCESS) << what;
    ASSERT_EQ(d.output.size(), input.size()) << what;
    EXPECT_TRUE(d.output == input) << what;
}

TEST(LzhamCompressRoundTrip, VectorInputsAtTheirSettings) {
    const std::vector<qxtest::codecvector> rows = qxtest::readcodecmanifest();
    QX_SKIP_WITHOUT_SHARED(!rows.empty()) << "reference vectors not available";
    for (const qxtest::codecvector& row : rows) {
        qxtest::codecvectorfiles files;
        ASSERT_TRUE(qxtest::loadcodecvector(row.name, files)) << row.name;
        lzham_compress_params p = make_params(row.dictlog2, row.level, row.tableupdaterate);
        if (row.name == "huge_seeded") {
            ASSERT_FALSE(files.seed.empty());
            p.m_num_seed_bytes = static_cast<uint32_t>(files.seed.size());
            p.m_pSeed_bytes = files.seed.data();
        }
        expect_round_trip(p, files.input, row.name);
    }
}

TEST(LzhamCompressRoundTrip, AwkwardSizesAtEveryLevel) {
    const size_t sizes[] = {0, 1, 2, 3, 257, 258, 65535, 65536, 65537};
    for (uint32_t level = 0; level <= 4; ++level) {
        for (size_t size : sizes) {
            const std::string what = "level " + std::to_string(level) + " size " + std::to_string(size);
            expect_round_trip(make_params(21, level), structured_bytes(size, static_cast<uint32_t>(size)),
                              what + " structured");
            expect_round_trip(make_params(21, level), random_bytes(size, static_cast<uint32_t>(size)),
                              what + " random");
        }
    }
}

// Several MiB: larger than the 2^21 window, with runs far longer than a
// plain match and copies from up to 4 MB back.
TEST(LzhamCompressRoundTrip, MegabytesLargerThanTheWindow) {
    const bytes input = structured_bytes(size_t{5} << 20, 99);
    for (uint32_t level : {0u, 2u, 4u}) {
        expect_round_trip(make_params(21, level), input, "level " + std::to_string(level));
    }
    expect_round_trip(make_params(15, 4, 8), input, "dict 15");
}

TEST(LzhamCompressRoundTrip, LongRunsUseHugeLengths) {
    bytes input(size_t{3} << 20, 0);
    for (size_t i = 1000000; i < 1070000; ++i) {
        input[i] = static_cast<uint8_t>(i % 3);
    }
    const compress_result c = compress(make_params(), input);
    // Chains of 257-byte matches would need well over 1,000 bytes per MiB
    // (the first block's pieces cost a few bytes each).
    EXPECT_LT(c.stream.size(), 400u);
    expect_round_trip(make_params(), input, "runs");
    expect_round_trip(make_params(15, 0, 8), input, "runs, dict 15, level 0");
}

TEST(LzhamCompressRoundTrip, DictionarySizesAndTableSettings) {
    const bytes input = structured_bytes(400000, 5);
    struct settings_case {
        uint32_t dict_log2, level, rate, max_interval, slow_rate;
    };
    const settings_case cases[] = {
        {15, 4, 0, 0, 0},  {15, 1, 1, 0, 0},    {16, 3, 2, 0, 0},  {17, 4, 8, 0, 0},   {18, 2, 13, 0, 0},
        {20, 4, 20, 0, 0}, {22, 0, 25, 0, 0},   {24, 4, 5, 0, 0},  {26, 3, 16, 0, 0},  {29, 4, 20, 0, 0},
        {29, 2, 11, 0, 0}, {19, 4, 0, 100, 40}, {21, 4, 20, 7, 0}, {21, 1, 0, 0, 200}, {23, 4, 3, 3000, 33},
    };
    for (const auto& c : cases) {
        lzham_compress_params p = make_params(c.dict_log2, c.level, c.rate);
        p.m_table_max_update_interval = c.max_interval;
        p.m_table_update_interval_slow_rate = c.slow_rate;
        expect_round_trip(p, input,
                          "dict " + std::to_string(c.dict_log2) + " level " + std::to_string(c.level) + " rate " +
                              std::to_string(c.rate) + " M " + std::to_string(c.max_interval) + " S " +
                              std::to_string(c.slow_rate));
    }
}

// Incompressible stretches between compressible ones become raw blocks; the
// blocks after them must still decode (the models are left as they were) and
// carry the update-rate reset.
TEST(LzhamCompressRoundTrip, RawBlocksBetweenCompressedOnes) {
    bytes input = structured_bytes(600000, 11);
    const bytes noise = random_bytes(700000, 12);
    input.insert(input.begin() + 300000, noise.begin(), noise.end());
    for (uint32_t flags : {52u, 36u, 0u}) {
        const lzham_compress_params p = make_params(20, 4, 20, flags);
        expect_round_trip(p, input, "flags " + std::to_string(flags));
        EXPECT_LT(compress(p, input).stream.size(), noise.size() + 300000u);
    }
}

TEST(LzhamCompressRoundTrip, FlushesMidStream) {
    const bytes input = structured_bytes(200000, 21);
    for (lzham_flush_t flush : {LZHAM_SYNC_FLUSH, LZHAM_FULL_FLUSH, LZHAM_TABLE_FLUSH}) {
        const lzham_compress_params p = make_params(18, 4, 8);
        lzham_compress_state_ptr s = lzham_compress_init(&p);
        ASSERT_NE(s, nullptr);
        bytes stream;
        bytes chunk(65536);
        size_t pos = 0;
        for (size_t piece : {size_t{1000}, size_t{0}, size_t{70000}, size_t{129000}}) {
            const bool last = pos + piece == input.size();
            lzham_compress_status_t st;
            size_t taken = 0;
            do {
                size_t in_size = piece - taken;
                size_t out_size = chunk.size();
                st = lzham_compress2(s, input.data() + pos + taken, &in_size, chunk.data(), &out_size,
                                     last ? LZHAM_FINISH : flush);
                taken += in_size;
                stream.insert(stream.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(out_size));
            } while (st == LZHAM_COMP_STATUS_HAS_MORE_OUTPUT || taken < piece);
            EXPECT_EQ(st, last ? LZHAM_COMP_STATUS_SUCCESS : LZHAM_COMP_STATUS_NOT_FINISHED);
            pos += piece;
        }
        EXPECT_EQ(lzham_compress_deinit(s), adler32_of(input));
        const decode_result d = decode_streaming(p, stream, 4096);
        EXPECT_EQ(d.status, LZHAM_DECOMP_STATUS_SUCCESS) << flush;
        EXPECT_TRUE(d.output == input) << flush;
    }
}

TEST(LzhamCompressRoundTrip, SeedBytesAreHistory) {
    // Random bytes: without the seed the copied part cannot shrink at all.
    const bytes seed = random_bytes(50000, 31);
    bytes input(seed.begin() + 10000, seed.begin() + 30000);
    const bytes more = structured_bytes(20000, 32);
    input.insert(input.end(), more.begin(), more.end());
    lzham_compress_params p = make_params(16, 4);
    p.m_num_seed_bytes = static_cast<uint32_t>(seed.size());
    p.m_pSeed_bytes = seed.data();
    expect_round_trip(p, input, "seeded");
    const compress_result with_seed = compress(p, input);
    const compress_result without = compress(make_params(16, 4), input);
    EXPECT_LT(with_seed.stream.size() + 19000, without.stream.size());
    ASSERT_GE(with_seed.stream.size(), 6u);
    EXPECT_EQ(with_seed.stream[1] & 0x20, 0x20);  // the header names a preset dictionary
}

// Same input and parameters give the same bytes, whatever the helper
// threads; with extreme parsing too, which keeps several paths per position.
TEST(LzhamCompressRoundTrip, OutputIsDeterministic) {
    const bytes input = structured_bytes(1500000, 41);
    for (uint32_t flags : {52u, 52u | LZHAM_COMP_FLAG_EXTREME_PARSING}) {
        lzham_compress_params p = make_params(21, 4, 20, flags);
        const bytes first = compress(p, input).stream;
        for (int threads : {0, 1, -1, 1}) {
            p.m_max_helper_threads = threads;
            EXPECT_TRUE(compress(p, input).stream == first) << "flags " << flags << " threads " << threads;
        }
        expect_round_trip(p, input, "flags " + std::to_string(flags));
    }
}

}  // namespace
