// The compressor with its helper thread, meant for the ThreadSanitizer build
// (ctest -L tsan). The helper finds the next block's matches while the
// caller parses and codes the current one, through the window buffer that
// the caller grows and slides; none of that may change a byte of the
// stream, so every run is compared with one on the caller's thread alone.
// The small dictionaries keep the blocks small (a quarter of the
// dictionary down to 4 KiB), so modest inputs still span many blocks and
// several slides of the window.
#include <gtest/gtest.h>

#include <thread>

#include "tests/codec/lzham_test_support.h"

namespace {

using namespace lzham_test;

lzham_compress_params threaded(uint32_t dict_log2, uint32_t level, int helpers) {
    lzham_compress_params p = make_params(dict_log2, level);
    p.m_max_helper_threads = helpers;
    return p;
}

struct threadcase {
    const char* name;
    uint32_t dict_log2;
    uint32_t level;
    bytes input;
    size_t in_piece;   // input handed over per call
    size_t out_chunk;  // output room per call
};

std::vector<threadcase> threadcases() {
    return {
        {"structured, whole input at once", 15, 4, structured_bytes(240000, 3), SIZE_MAX, 65536},
        {"fastest level", 15, 0, structured_bytes(300000, 5), SIZE_MAX, 65536},
        {"small pieces in, small pieces out", 16, 2, structured_bytes(200000, 7), 1000, 300},
        {"incompressible blocks are stored", 15, 1, random_bytes(120000, 9), 7000, 65536},
        {"larger blocks", 18, 3, structured_bytes(400000, 11), 50000, 4096},
    };
}

TEST(LzhamCompressThreads, HelperThreadChangesNoByteOfTheStream) {
    for (const threadcase& c : threadcases()) {
        const compress_result alone = compress(threaded(c.dict_log2, c.level, 0), c.input, c.out_chunk, c.in_piece);
        ASSERT_EQ(alone.status, LZHAM_COMP_STATUS_SUCCESS) << c.name;
        const lzham_compress_params p = threaded(c.dict_log2, c.level, 1);
        for (int run = 0; run < 2; ++run) {
            const compress_result helped = compress(p, c.input, c.out_chunk, c.in_piece);
            EXPECT_EQ(helped.status, LZHAM_COMP_STATUS_SUCCESS) << c.name;
            EXPECT_TRUE(helped.stream == alone.stream) << c.name << ", run " << run;
            EXPECT_EQ(helped.adler, adler32_of(c.input)) << c.name;
        }
        const decode_result back = decode(p, alone.stream, c.input.size());
        EXPECT_EQ(back.status, LZHAM_DECOMP_STATUS_SUCCESS) << c.name;
        EXPECT_TRUE(back.output == c.input) << c.name;
    }
}

// Flushes end the current block early while the helper may be finding the
// matches of the next one.
bytes compress_with_flushes(const lzham_compress_params& params, const bytes& input, size_t every) {
    static const lzham_flush_t flushes[] = {LZHAM_SYNC_FLUSH, LZHAM_NO_FLUSH, LZHAM_FULL_FLUSH, LZHAM_TABLE_FLUSH};
    lzham_compress_state_ptr state = lzham_compress_init(&params);
    bytes stream;
    if (state == nullptr) {
        return stream;
    }
    bytes chunk(65536);
    size_t pos = 0;
    lzham_compress_status_t status;
    for (uint32_t call = 0;; ++call) {
        const size_t piece = std::min(every, input.size() - pos);
        const bool last = pos + piece == input.size();
        size_t in_size = piece;
        size_t out_size = chunk.size();
        status = lzham_compress2(state, input.data() + pos, &in_size, chunk.data(), &out_size,
                                 last ? LZHAM_FINISH : flushes[call % 4]);
        pos += in_size;
        stream.insert(stream.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(out_size));
        if (status >= LZHAM_COMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
            break;
        }
    }
    lzham_compress_deinit(state);
    return status == LZHAM_COMP_STATUS_SUCCESS ? stream : bytes();
}

TEST(LzhamCompressThreads, FlushesBetweenBlocksMatchTheSingleThreadedStream) {
    const bytes input = structured_bytes(200000, 13);
    for (uint32_t level : {0u, 4u}) {
        const bytes alone = compress_with_flushes(threaded(15, level, 0), input, 11000);
        ASSERT_FALSE(alone.empty()) << level;
        EXPECT_TRUE(compress_with_flushes(threaded(15, level, 1), input, 11000) == alone) << level;
    }
}

// A stream given up half-way leaves the helper with posted work on the
// window that deinit frees; it has to finish before the memory goes.
TEST(LzhamCompressThreads, DeinitWhileTheHelperHasWorkIsSafe) {
    const bytes input = structured_bytes(100000, 17);
    for (size_t fed : {size_t{9000}, size_t{40000}, input.size()}) {
        lzham_compress_params p = threaded(15, 4, 1);
        lzham_compress_state_ptr state = lzham_compress_init(&p);
        ASSERT_NE(state, nullptr);
        size_t in_size = fed;
        bytes out(16);
        size_t out_size = out.size();
        const lzham_compress_status_t status =
            lzham_compress2(state, input.data(), &in_size, out.data(), &out_size, LZHAM_NO_FLUSH);
        EXPECT_LT(status, LZHAM_COMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) << fed;
        EXPECT_EQ(lzham_compress_deinit(state), adler32_of(bytes(input.begin(), input.begin() + in_size))) << fed;
    }
}

// Compressors on several threads at once, each with a helper of its own:
// nothing is shared between them.
TEST(LzhamCompressThreads, SeveralCompressorsAtOnce) {
    constexpr int count = 4;
    std::vector<bytes> inputs;
    std::vector<bytes> expected;
    for (int i = 0; i < count; ++i) {
        inputs.push_back(structured_bytes(150000, 100 + static_cast<uint32_t>(i)));
        expected.push_back(compress(threaded(15, static_cast<uint32_t>(i), 0), inputs.back()).stream);
    }
    std::vector<bytes> got(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back(
            [&, i] { got[i] = compress(threaded(15, static_cast<uint32_t>(i), 1), inputs[i]).stream; });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(got[i] == expected[i]) << i;
    }
}

}  // namespace
