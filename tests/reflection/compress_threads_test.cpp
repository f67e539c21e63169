// The compression front end with the codec's helper thread, meant for the
// ThreadSanitizer build (ctest -L tsan). Every LZHAM compression here runs
// with one helper; the stream behind the framing header must be the one the
// codec gives on the caller's thread alone, also while several threads
// compress at once.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "codec/lzham.h"
#include "reflection/qxblocklayout.h"
#include "reflection/qxcompress.h"

namespace {

// Records and text with repeats near and far, so that matches cross blocks.
qxslist<uint8_t> modelbytes(size_t n, uint32_t seed) {
    static const char* const words[] = {"vertex ", "face ", "material ", "normal ", "0.5 ", "1.25 ", "-3 ", "\n"};
    std::mt19937 rng(seed);
    qxslist<uint8_t> out;
    while (out.size() < n) {
        if (rng() % 4 == 0 && out.size() > 64) {
            const size_t from = rng() % (out.size() - 32);
            for (size_t i = 0; i < 32; ++i) out.push(out[from + i]);  // push copies before it grows
        } else if (rng() % 3 == 0) {
            const uint32_t v = rng();
            out.append(reinterpret_cast<const uint8_t*>(&v), 3);
        } else {
            const char* w = words[rng() % 8];
            out.append(reinterpret_cast<const uint8_t*>(w), std::strlen(w));
        }
    }
    out.resize(n);
    return out;
}

// The codec's stream for the front end's level, found without a helper.
std::vector<uint8_t> singlethreaded(const qxslist<uint8_t>& input, lzham_compress_level level, uint32_t dictlog2) {
    lzham_compress_params p{};
    p.m_struct_size = sizeof p;
    p.m_dict_size_log2 = dictlog2;
    p.m_level = level;
    p.m_table_update_rate = qxcompress::lzhamtableupdaterate;
    p.m_max_helper_threads = 0;
    p.m_compress_flags = LZHAM_COMP_FLAG_DETERMINISTIC_PARSING |
                         LZHAM_COMP_FLAG_TRADEOFF_DECOMPRESSION_RATE_FOR_COMP_RATIO | LZHAM_COMP_FLAG_WRITE_ZLIB_STREAM;
    lzham_compress_state_ptr state = lzham_compress_init(&p);
    std::vector<uint8_t> out, chunk(65536);
    uint64_t consumed = 0;
    lzham_compress_status_t status = LZHAM_COMP_STATUS_FAILED;
    while (state) {
        size_t insize = size_t(input.size() - consumed), outsize = chunk.size();
        status = lzham_compress2(state, input.data + consumed, &insize, chunk.data(), &outsize, LZHAM_FINISH);
        consumed += insize;
        out.insert(out.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(outsize));
        if (status >= LZHAM_COMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) break;
    }
    if (state) lzham_compress_deinit(state);
    return status == LZHAM_COMP_STATUS_SUCCESS ? out : std::vector<uint8_t>();
}

std::vector<uint8_t> streamof(const qxslist<uint8_t>& compressed) {
    if (compressed.size() < qxlzhamframe_size) return {};
    return std::vector<uint8_t>(compressed.begin() + qxlzhamframe_size, compressed.end());
}

// The one helper every compression here runs with.
constexpr qxcompressoptions onehelper{.fastestfortesting = false, .helperthreads = 1, .phase = qxphasenone};

struct levelcase {
    uint32_t level;  // as the front end takes it
    lzham_compress_level codec;
    uint32_t dictlog2;
    size_t size;
};

// Small dictionaries make small blocks (8 KiB at 2^16), so every case spans
// many of them; the last has the dictionary the scene files use.
constexpr levelcase levelcases[] = {
    {0, LZHAM_COMP_LEVEL_FASTER, 16, 200000},  {1, LZHAM_COMP_LEVEL_DEFAULT, 16, 200000},
    {2, LZHAM_COMP_LEVEL_BETTER, 16, 200000},  {3, LZHAM_COMP_LEVEL_UBER, 16, 200000},
    {4, LZHAM_COMP_LEVEL_FASTEST, 15, 300000}, {0, LZHAM_COMP_LEVEL_FASTER, 21, 900000},
};

TEST(CompressThreads, EveryLevelGivesTheSingleThreadedStreamAndReadsBack) {
    for (const levelcase& c : levelcases) {
        const qxslist<uint8_t> input = modelbytes(c.size, c.level + c.dictlog2);
        qxslist<uint8_t> packed, back;
        ASSERT_TRUE(qxcompress::compress(input, packed, qxcompress::method_lzham, c.level, c.dictlog2, onehelper))
            << c.level;
        const std::vector<uint8_t> expected = singlethreaded(input, c.codec, c.dictlog2);
        ASSERT_FALSE(expected.empty()) << c.level;
        EXPECT_TRUE(streamof(packed) == expected) << "level " << c.level << ", 2^" << c.dictlog2;
        ASSERT_TRUE(qxcompress::decompress(packed, back, qxcompress::method_lzham, input.size())) << c.level;
        EXPECT_TRUE(back.size() == input.size() && std::memcmp(back.data, input.data, input.size()) == 0) << c.level;
    }
}

// Scene files saved on several threads at once: each call has its own
// compressor and helper, and the results do not depend on the company.
TEST(CompressThreads, SimultaneousCallsEachGiveTheirOwnStream) {
    constexpr int threadcount = 4;
    constexpr int rounds = 3;
    std::vector<qxslist<uint8_t>> inputs;
    std::vector<std::vector<uint8_t>> expected;
    for (int t = 0; t < threadcount; ++t) {
        inputs.push_back(modelbytes(120000, 50 + static_cast<uint32_t>(t)));
        expected.push_back(singlethreaded(inputs.back(), LZHAM_COMP_LEVEL_BETTER, 16));
    }
    std::vector<int> matching(threadcount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadcount; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                qxslist<uint8_t> packed, back;
                if (!qxcompress::compress(inputs[t], packed, qxcompress::method_lzham, 2, 16, onehelper)) continue;
                if (!qxcompress::decompress(packed, back, qxcompress::method_lzham, inputs[t].size())) continue;
                if (streamof(packed) == expected[t]) ++matching[t];
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < threadcount; ++t) EXPECT_EQ(matching[t], rounds) << "thread " << t;
}

}  // namespace
