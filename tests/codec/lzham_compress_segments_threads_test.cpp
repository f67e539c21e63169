// Streams of several segments, each searched by a match finder of its own
// on the helper threads: the bytes may not depend on how many helpers there
// are, nor on their timing, also when flushes, small input pieces and a seed
// are in play, and the stream must decode. Short segments (a few blocks of a
// small dictionary) keep the inputs small. Meant for the ThreadSanitizer
// build too (ctest -L tsan).
#include <gtest/gtest.h>

#include "codec/compress/lzham_compress.h"
#include "codec/compress/lzham_compress_buffer.h"
#include "tests/codec/lzham_test_support.h"

namespace {

using namespace lzham_test;

struct segmentcase {
    const char* name;
    uint32_t dict_log2;
    uint32_t level;
    uint32_t segment_blocks;
    bytes input;
    size_t in_piece;     // input handed over per call
    size_t out_chunk;    // output room per call
    size_t flush_every;  // a sync flush after this much input (0: none)
    bytes seed;
};

// Segments of two blocks, the first of each incompressible.
bytes stored_then_coded(size_t segments) {
    bytes out;
    for (size_t k = 0; k < segments; ++k) {
        const bytes noise = random_bytes(4096, 100 + k);
        const bytes text = structured_bytes(4096, 200 + k);
        out.insert(out.end(), noise.begin(), noise.end());
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

std::vector<segmentcase> segmentcases() {
    return {
        {"many segments, whole input at once", 15, 4, 8, structured_bytes(400000, 3), SIZE_MAX, 65536, 0, {}},
        {"a segment of one block", 15, 1, 1, structured_bytes(120000, 5), SIZE_MAX, 65536, 0, {}},
        {"two segments", 15, 4, 32, structured_bytes(200000, 17), SIZE_MAX, 65536, 0, {}},
        {"each segment starting with a stored block", 15, 4, 2, stored_then_coded(12), SIZE_MAX, 65536, 0, {}},
        {"small pieces in and out", 16, 2, 3, structured_bytes(300000, 7), 1000, 300, 0, {}},
        {"flushes inside segments", 15, 4, 8, structured_bytes(300000, 9), 5000, 1 << 20, 23000, {}},
        {"incompressible blocks are stored", 15, 0, 4, random_bytes(150000, 11), 7000, 4096, 0, {}},
        {"seeded", 15, 3, 5, structured_bytes(200000, 13), 65536, 65536, 0, structured_bytes(20000, 14)},
        {"seeded, one segment", 15, 3, 1000, structured_bytes(200000, 13), 65536, 65536, 0,
         structured_bytes(20000, 14)},
    };
}

lzham_compress_params paramsfor(const segmentcase& c, int helpers) {
    lzham_compress_params p = make_params(c.dict_log2, c.level);
    p.m_max_helper_threads = helpers;
    p.m_num_seed_bytes = static_cast<uint32_t>(c.seed.size());
    p.m_pSeed_bytes = c.seed.empty() ? nullptr : c.seed.data();
    return p;
}

size_t input_left(const segmentcase& c, size_t pos) { return c.input.size() - pos; }

// Feeds the case's input in its pieces (with its flushes, FINISH with the
// last piece) and drains the output in its chunks.
compress_result compresscase(const segmentcase& c, int helpers) {
    compress_result r;
    lzham_compress_state_ptr state = lzham::compress_init_with_segments(paramsfor(c, helpers), c.segment_blocks);
    if (state == nullptr) {
        return r;
    }
    size_t pos = 0;
    size_t next_flush = c.flush_every ? c.flush_every : SIZE_MAX;
    bytes chunk(c.out_chunk);
    for (;;) {
        const size_t piece = std::min({c.in_piece, input_left(c, pos), next_flush - pos});
        const bool last = pos + piece == c.input.size();
        const bool flush = !last && pos + piece == next_flush;
        size_t in_size = piece;
        size_t out_size = chunk.size();
        r.status = lzham_compress2(state, c.input.data() + pos, &in_size, chunk.data(), &out_size,
                                   last    ? LZHAM_FINISH
                                   : flush ? LZHAM_SYNC_FLUSH
                                           : LZHAM_NO_FLUSH);
        pos += in_size;
        r.stream.insert(r.stream.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(out_size));
        if (r.status >= LZHAM_COMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
            break;
        }
        if (pos == next_flush) {
            next_flush += c.flush_every;
        }
    }
    r.adler = lzham_compress_deinit(state);
    return r;
}

bool keep(void* context, const uint8_t* data, size_t size) {
    static_cast<bytes*>(context)->insert(static_cast<bytes*>(context)->end(), data, data + size);
    return true;
}

compress_result compressbuffer(const segmentcase& c, int helpers) {
    compress_result r;
    const lzham::stream_sink sink{&r.stream, keep, nullptr};
    r.status = lzham::compress_buffer_with_segments(paramsfor(c, helpers), c.segment_blocks, c.input.data(),
                                                    c.input.size(), sink, &r.adler);
    return r;
}

using compressor_fn = compress_result (*)(const segmentcase&, int);

// The case's stream with no helpers and with each count of them: the same
// bytes every time, and they decode to the input.
void expect_same_for_helpers(const segmentcase& c, compressor_fn compress, std::initializer_list<int> counts) {
    const compress_result alone = compress(c, 0);
    ASSERT_EQ(alone.status, LZHAM_COMP_STATUS_SUCCESS) << c.name;
    EXPECT_EQ(alone.adler, adler32_of(c.input)) << c.name;
    for (int helpers : counts) {
        const compress_result helped = compress(c, helpers);
        EXPECT_EQ(helped.status, LZHAM_COMP_STATUS_SUCCESS) << c.name << ", " << helpers;
        EXPECT_TRUE(helped.stream == alone.stream) << c.name << ", " << helpers << " helpers";
    }
    const decode_result back = decode(paramsfor(c, 0), alone.stream, c.input.size());
    EXPECT_EQ(back.status, LZHAM_DECOMP_STATUS_SUCCESS) << c.name;
    EXPECT_TRUE(back.output == c.input) << c.name;
}

TEST(LzhamCompressSegmentThreads, TheStreamIsTheSameForAnyNumberOfHelpers) {
    for (const segmentcase& c : segmentcases()) {
        expect_same_for_helpers(c, compresscase, {1, 2, 8, 1, 8});
    }
}

// Each segment of a buffer is parsed with models of its own: the stream is
// the same for any number of helpers (none, one segment at a time, several,
// a finder and a parse for each of two segments) and decodes; an input of
// one segment gets the streamed bytes.
TEST(LzhamCompressSegmentThreads, AWholeBufferIsTheSameForAnyNumberOfHelpers) {
    for (const segmentcase& c : segmentcases()) {
        if (c.flush_every != 0) {
            continue;  // a buffer has no flushes
        }
        expect_same_for_helpers(c, compressbuffer, {1, 3, 4, 8});

        segmentcase whole = c;
        whole.segment_blocks = 1000;
        EXPECT_TRUE(compressbuffer(whole, 8).stream == compresscase(whole, 2).stream) << c.name;
    }
}

// A sink that takes no more stops the run, helpers and all.
TEST(LzhamCompressSegmentThreads, ARefusingSinkStopsTheBuffer) {
    const segmentcase c = segmentcases()[0];
    struct budget {
        size_t left;
    } room{300};
    auto take = [](void* context, const uint8_t*, size_t size) {
        budget& b = *static_cast<budget*>(context);
        if (size > b.left) return false;
        b.left -= size;
        return true;
    };
    const lzham::stream_sink sink{&room, take, nullptr};
    EXPECT_EQ(lzham::compress_buffer_with_segments(paramsfor(c, 4), c.segment_blocks, c.input.data(), c.input.size(),
                                                   sink, nullptr),
              LZHAM_COMP_STATUS_FAILED);
    const lzham::stream_sink none{nullptr, nullptr, nullptr};
    EXPECT_EQ(lzham::compress_buffer(paramsfor(c, 4), c.input.data(), c.input.size(), none, nullptr),
              LZHAM_COMP_STATUS_INVALID_PARAMETER);
}

// A segment's finder starts from the history block by block as the blocks
// were coded, so it finds about what one finder over the whole input would:
// the stream is hardly larger than the one of a single segment. A buffer's
// segments also choose their items with fresh models, which soon learn the
// data: a few hundred bytes more for each segment after the first.
TEST(LzhamCompressSegmentThreads, SegmentsCostLittleRatio) {
    struct row {
        const char* name;
        compressor_fn compress;
        uint32_t segment_blocks;
        size_t per_fresh_start;
    };
    for (const row r : {row{"streamed", compresscase, 8, 0}, row{"buffer", compressbuffer, 32, 256}}) {
        segmentcase many = segmentcases()[0];
        many.segment_blocks = r.segment_blocks;
        segmentcase one = many;
        one.segment_blocks = 1000;
        const compress_result cut = r.compress(many, 4);
        const compress_result whole = r.compress(one, 4);
        ASSERT_EQ(cut.status, LZHAM_COMP_STATUS_SUCCESS) << r.name;
        ASSERT_EQ(whole.status, LZHAM_COMP_STATUS_SUCCESS) << r.name;
        const size_t blocks = (many.input.size() + 4095) / 4096;  // of 4 KiB: a dictionary of 2^15
        const size_t segments = (blocks + r.segment_blocks - 1) / r.segment_blocks;
        EXPECT_LE(cut.stream.size(),
                  whole.stream.size() + whole.stream.size() / 500 + (segments - 1) * r.per_fresh_start)
            << r.name;
    }
}

// A reset or the end while the helpers are searching segments ahead stops
// them; the next stream is as if the compressor were new.
TEST(LzhamCompressSegmentThreads, ReinitAndDeinitWhileHelpersSearch) {
    const segmentcase c = segmentcases()[0];
    const compress_result fresh = compresscase(c, 2);
    lzham_compress_state_ptr state = lzham::compress_init_with_segments(paramsfor(c, 2), c.segment_blocks);
    ASSERT_NE(state, nullptr);
    bytes out(16);
    size_t in_size = c.input.size() / 2;
    size_t out_size = out.size();
    lzham_compress2(state, c.input.data(), &in_size, out.data(), &out_size, LZHAM_NO_FLUSH);
    ASSERT_EQ(lzham_compress_reinit(state), state);
    compress_result again;
    bytes chunk(65536);
    size_t pos = 0;
    do {
        in_size = c.input.size() - pos;
        out_size = chunk.size();
        again.status = lzham_compress2(state, c.input.data() + pos, &in_size, chunk.data(), &out_size, LZHAM_FINISH);
        pos += in_size;
        again.stream.insert(again.stream.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(out_size));
    } while (again.status < LZHAM_COMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE);
    EXPECT_EQ(again.status, LZHAM_COMP_STATUS_SUCCESS);
    EXPECT_TRUE(again.stream == fresh.stream);
    // And the end in the middle of a stream.
    in_size = c.input.size() / 3;
    out_size = out.size();
    lzham_compress2(state, c.input.data(), &in_size, out.data(), &out_size, LZHAM_NO_FLUSH);
    lzham_compress_deinit(state);
}

}  // namespace
