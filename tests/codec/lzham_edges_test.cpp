// The edges where a program or a stream crosses between our codec and the
// format's usual implementation: table-update overrides of 16 bits, data
// handed out at flush points, a sync block for every flush call, unbuffered
// decoding over several calls, lzham_compress2's flush values and output
// room, and helper thread counts. Uses the codec through its public header
// only; the streams are our encoder's.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "codec/lzham.h"
#include "tests/codec/lzham_test_support.h"

namespace lzham_test {
namespace {

struct table_settings {
    uint32_t rate;
    uint32_t max_interval;
    uint32_t slow_rate;
};

lzham_compress_params compress_params_with(const table_settings& t) {
    lzham_compress_params p = compress_params(16, t.rate);
    p.m_table_max_update_interval = t.max_interval;
    p.m_table_update_interval_slow_rate = t.slow_rate;
    return p;
}

lzham_decompress_params decompress_params_with(const table_settings& t) {
    lzham_decompress_params p = decompress_params(16, t.rate);
    p.m_table_max_update_interval = t.max_interval;
    p.m_table_update_interval_slow_rate = t.slow_rate;
    return p;
}

bool decodes_to(const lzham_decompress_params& p, const bytes& stream, const bytes& expected) {
    const decode_result d = decode_memory(p, stream, expected.size() + 16);
    return d.status == LZHAM_DECOMP_STATUS_SUCCESS && d.output == expected;
}

// Only the low 16 bits of each override count, on both sides; a value whose
// low bits are 0 then means its default. Each pair must cross both ways.
TEST(TableOverrides, OnlyTheLow16BitsCountOnBothSides) {
    const bytes input = wordy_text(48 * 1024, 3);
    struct override_case {
        const char* what;
        table_settings wide;   // with bits above the low 16
        table_settings equal;  // what it must mean
    };
    const override_case cases[] = {
        {"high bits dropped", {8, 0x10004, 0x30020}, {8, 4, 32}},
        {"both become 0: the rate applies", {1, 0x10000, 0x20000}, {1, 0, 0}},
        {"both become 0: the default rate", {0, 0x10000, 0x10000}, {8, 0, 0}},
        {"one becomes 0: it means 64", {3, 0x10000, 0x10021}, {3, 64, 33}},
    };
    for (const override_case& c : cases) {
        SCOPED_TRACE(c.what);
        const compress_result wide = compress_all(compress_params_with(c.wide), input);
        const compress_result equal = compress_all(compress_params_with(c.equal), input);
        ASSERT_EQ(wide.status, LZHAM_COMP_STATUS_SUCCESS);
        ASSERT_EQ(equal.status, LZHAM_COMP_STATUS_SUCCESS);
        EXPECT_EQ(wide.stream, equal.stream);
        EXPECT_TRUE(decodes_to(decompress_params_with(c.equal), wide.stream, input));
        EXPECT_TRUE(decodes_to(decompress_params_with(c.wide), equal.stream, input));
    }
    // The settings do shape the stream, so the agreement above is no accident.
    const compress_result slow = compress_all(compress_params_with({8, 4, 32}), input);
    EXPECT_NE(slow.stream, compress_all(compress_params_with({8, 0, 0}), input).stream);
    EXPECT_FALSE(decodes_to(decompress_params_with({8, 0, 0}), slow.stream, input));
}

// A stream cut right after a sync or full flush, decoded without the end
// flag, hands out every byte before the flush, however the input comes in.
TEST(FlushPoints, StreamingDecodeHandsOutEverythingBeforeTheFlush) {
    struct flush_case {
        const char* what;
        bytes data;
        lzham_flush_t flush;
        uint32_t flags;
    };
    const flush_case cases[] = {
        {"one byte, sync flush", {'A'}, LZHAM_SYNC_FLUSH, 0},
        {"one byte, full flush", {'A'}, LZHAM_FULL_FLUSH, 0},
        {"one byte, with the zlib header", {'A'}, LZHAM_SYNC_FLUSH, LZHAM_COMP_FLAG_WRITE_ZLIB_STREAM},
        {"a compressed block", wordy_text(3000, 1), LZHAM_SYNC_FLUSH, 0},
        {"several blocks", wordy_text(40000, 2), LZHAM_FULL_FLUSH, LZHAM_COMP_FLAG_WRITE_ZLIB_STREAM},
    };
    for (const flush_case& c : cases) {
        SCOPED_TRACE(c.what);
        const lzham_compress_params cp = compress_params(15, 8, c.flags);
        const compress_result cut = compress_pieces(cp, {{c.data, c.flush}});
        ASSERT_EQ(cut.status, LZHAM_COMP_STATUS_NEEDS_MORE_INPUT);
        uint32_t dflags = LZHAM_DECOMP_FLAG_COMPUTE_ADLER32;
        if (c.flags & LZHAM_COMP_FLAG_WRITE_ZLIB_STREAM) {
            dflags |= LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM;
        }
        const lzham_decompress_params dp = decompress_params(15, 8, dflags);
        for (size_t in_piece : {size_t{1}, size_t{7}, cut.stream.size()}) {
            SCOPED_TRACE(in_piece);
            const decode_result d = decode_streaming(dp, cut.stream, {{in_piece}}, {{1000}}, {.end_flag = false});
            EXPECT_EQ(d.status, LZHAM_DECOMP_STATUS_NEEDS_MORE_INPUT);
            EXPECT_EQ(d.consumed, cut.stream.size());
            EXPECT_EQ(d.output, c.data);
        }
        // The same into the caller's buffer.
        lzham_decompress_params unbuffered = dp;
        unbuffered.m_decompress_flags |= LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED;
        lzham_decompress_state_ptr s = lzham_decompress_init(&unbuffered);
        bytes out(c.data.size() + 100);
        size_t in_size = cut.stream.size();
        size_t out_size = out.size();
        EXPECT_EQ(lzham_decompress(s, cut.stream.data(), &in_size, out.data(), &out_size, 0),
                  LZHAM_DECOMP_STATUS_NEEDS_MORE_INPUT);
        EXPECT_EQ(in_size, cut.stream.size());
        out.resize(out_size);
        EXPECT_EQ(out, c.data);
        lzham_decompress_deinit(s);
    }
}

// The decoder hands out no data at a table flush, so a sync or full flush
// right after one must still write its own sync block; and every flush
// call does, while a call that only hands out an earlier flush writes none.
TEST(FlushPoints, EveryFlushCallWritesItsSyncBlock) {
    const bytes data = wordy_text(2000, 4);
    const lzham_compress_params cp = compress_params(15);
    const lzham_decompress_params dp = decompress_params(15);
    for (lzham_flush_t second : {LZHAM_SYNC_FLUSH, LZHAM_FULL_FLUSH}) {
        SCOPED_TRACE(second);
        const compress_result table_only = compress_pieces(cp, {{data, LZHAM_TABLE_FLUSH}});
        const compress_result both = compress_pieces(cp, {{data, LZHAM_TABLE_FLUSH}, {{}, second}});
        ASSERT_EQ(both.status, LZHAM_COMP_STATUS_NEEDS_MORE_INPUT);
        const uint8_t flush_type = second == LZHAM_SYNC_FLUSH ? 0x30 : 0x20;
        const bytes sync_block = {flush_type, 0x00, 0x00, 0xFF, 0xFF};
        ASSERT_EQ(both.stream.size(), table_only.stream.size() + sync_block.size());
        EXPECT_TRUE(std::equal(sync_block.begin(), sync_block.end(), both.stream.end() - 5));

        // Cut there, everything is handed out; finished, the stream decodes.
        EXPECT_EQ(decode_streaming(dp, both.stream, {{1}}, {{64}}, {.end_flag = false}).output, data);
        const compress_result whole = compress_pieces(cp, {{data, LZHAM_TABLE_FLUSH}, {{}, second}, {data, LZHAM_FINISH}});
        bytes twice = data;
        twice.insert(twice.end(), data.begin(), data.end());
        const decode_result d = decode_streaming(dp, whole.stream, {{100}}, {{100}});
        EXPECT_EQ(d.status, LZHAM_DECOMP_STATUS_SUCCESS);
        EXPECT_EQ(d.output, twice);
    }
    // Repeated flushes each add a block; output handed out a byte at a time
    // (the same flush repeated to drain it) does not.
    const compress_result one = compress_pieces(cp, {{data, LZHAM_SYNC_FLUSH}});
    const compress_result two = compress_pieces(cp, {{data, LZHAM_SYNC_FLUSH}, {{}, LZHAM_SYNC_FLUSH}});
    EXPECT_EQ(two.stream.size(), one.stream.size() + 5);
    const compress_result trickled = compress_pieces(cp, {{data, LZHAM_SYNC_FLUSH}, {{}, LZHAM_SYNC_FLUSH}}, 1);
    EXPECT_EQ(trickled.stream, two.stream);
}

// The format's usual convention for unbuffered decoding over several calls:
// the same output pointer and the whole output size on every call, and
// *out_size returning what that call wrote.
TEST(UnbufferedDecoding, SameBufferOnEveryCall) {
    const bytes input = wordy_text(100000, 5);
    const compress_result c = compress_all(compress_params(15), input);
    ASSERT_EQ(c.status, LZHAM_COMP_STATUS_SUCCESS);
    lzham_decompress_params p =
        decompress_params(15, 8, LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED | LZHAM_DECOMP_FLAG_COMPUTE_ADLER32);
    lzham_decompress_state_ptr s = lzham_decompress_init(&p);
    bytes out(input.size());
    size_t in_pos = 0;
    size_t produced = 0;
    lzham_decompress_status_t status = LZHAM_DECOMP_STATUS_NOT_FINISHED;
    int calls = 0;
    while (status < LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE && calls++ < 10000) {
        size_t in_size = std::min<size_t>(999, c.stream.size() - in_pos);
        size_t out_size = out.size();
        status = lzham_decompress(s, c.stream.data() + in_pos, &in_size, out.data(), &out_size,
                                  in_pos + in_size == c.stream.size());
        in_pos += in_size;
        produced += out_size;
        EXPECT_LE(produced, out.size());
    }
    EXPECT_EQ(status, LZHAM_DECOMP_STATUS_SUCCESS);
    EXPECT_GT(calls, 2);
    EXPECT_EQ(produced, input.size());
    EXPECT_EQ(out, input);
    EXPECT_EQ(lzham_decompress_deinit(s), c.adler);
}

// lzham_compress2 takes 0, 2, 3 and 10 as the four flushes and every other
// value as the end of the stream.
TEST(Compress2, OtherFlushValuesFinishTheStream) {
    const bytes data = wordy_text(5000, 6);
    const lzham_compress_params p = compress_params(15);
    const compress_result finished = compress_all(p, data);
    ASSERT_EQ(finished.status, LZHAM_COMP_STATUS_SUCCESS);
    for (int value : {1, 5, 6, 7, 8, 9, 11, 12, 15}) {
        SCOPED_TRACE(value);
        const compress_result c = compress_pieces(p, {{data, static_cast<lzham_flush_t>(value)}});
        EXPECT_EQ(c.status, LZHAM_COMP_STATUS_SUCCESS);
        EXPECT_EQ(c.stream, finished.stream);
    }
}

// No output room at all is an invalid call that takes no input; the state
// carries on as if it had not been made.
TEST(Compress2, NoOutputRoomIsRefusedWithoutTakingInput) {
    const bytes data = wordy_text(5000, 7);
    const lzham_compress_params p = compress_params(15);
    lzham_compress_state_ptr s = lzham_compress_init(&p);
    for (lzham_flush_t flush : {LZHAM_NO_FLUSH, LZHAM_SYNC_FLUSH, LZHAM_FINISH}) {
        size_t in_size = data.size();
        size_t out_size = 0;
        uint8_t unused = 0;
        EXPECT_EQ(lzham_compress2(s, data.data(), &in_size, &unused, &out_size, flush),
                  LZHAM_COMP_STATUS_INVALID_PARAMETER);
        EXPECT_EQ(in_size, 0u);
        EXPECT_EQ(out_size, 0u);
    }
    bytes stream(8192);
    size_t in_size = data.size();
    size_t out_size = stream.size();
    EXPECT_EQ(lzham_compress2(s, data.data(), &in_size, stream.data(), &out_size, LZHAM_FINISH),
              LZHAM_COMP_STATUS_SUCCESS);
    stream.resize(out_size);
    lzham_compress_deinit(s);
    EXPECT_EQ(stream, compress_all(p, data).stream);
}

// Any helper thread count is taken: negative means as many as practical,
// above the maximum is capped. The stream does not depend on it.
TEST(HelperThreads, AnyCountIsAccepted) {
    const bytes data = wordy_text(300000, 8);
    lzham_compress_params p = compress_params(16);
    const compress_result alone = compress_all(p, data);
    ASSERT_EQ(alone.status, LZHAM_COMP_STATUS_SUCCESS);
    for (int32_t threads : {INT_MIN, -2, -1, 1, 64, 65, 1000}) {
        SCOPED_TRACE(threads);
        p.m_max_helper_threads = threads;
        const compress_result c = compress_all(p, data);
        EXPECT_EQ(c.status, LZHAM_COMP_STATUS_SUCCESS);
        EXPECT_EQ(c.stream, alone.stream);
    }
}

}  // namespace
}  // namespace lzham_test
