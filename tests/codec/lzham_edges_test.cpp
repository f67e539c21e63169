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

// Whether the overrides apply is decided on their 32-bit values, on both
// sides; each then counts by its low 16 bits, 0 there meaning its default
// (64). Each pair must cross both ways.
TEST(TableOverrides, ChosenOn32BitsCountedOn16) {
    const bytes input = wordy_text(48 * 1024, 3);
    struct override_case {
        const char* what;
        table_settings wide;   // with bits above the low 16
        table_settings equal;  // what it must mean
    };
    const override_case cases[] = {
        {"high bits dropped", {8, 0x10004, 0x30020}, {8, 4, 32}},
        {"both 0 in 16 bits: still overrides, each 64, not the rate", {1, 0x10000, 0x20000}, {1, 64, 64}},
        {"65536 with 0: overrides at 64, the rate ignored", {20, 65536, 0}, {8, 0, 0}},
        {"one 0 in 16 bits: it means 64", {3, 0x10000, 0x10021}, {3, 64, 33}},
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
    // The rate that the overrides displace would make another stream.
    const compress_result by_rate = compress_all(compress_params_with({20, 0, 0}), input);
    EXPECT_NE(by_rate.stream, compress_all(compress_params_with({20, 65536, 0}), input).stream);
    EXPECT_FALSE(decodes_to(decompress_params_with({20, 65536, 0}), by_rate.stream, input));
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
        ASSERT_EQ(cut.status, LZHAM_COMP_STATUS_NOT_FINISHED);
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
        ASSERT_EQ(both.status, LZHAM_COMP_STATUS_NOT_FINISHED);
        const uint8_t flush_type = second == LZHAM_SYNC_FLUSH ? 0x30 : 0x20;
        const bytes sync_block = {flush_type, 0x00, 0x00, 0xFF, 0xFF};
        ASSERT_EQ(both.stream.size(), table_only.stream.size() + sync_block.size());
        EXPECT_TRUE(std::equal(sync_block.begin(), sync_block.end(), both.stream.end() - 5));

        // Cut there, everything is handed out; finished, the stream decodes.
        EXPECT_EQ(decode_streaming(dp, both.stream, {{1}}, {{64}}, {.end_flag = false}).output, data);
        const compress_result whole =
            compress_pieces(cp, {{data, LZHAM_TABLE_FLUSH}, {{}, second}, {data, LZHAM_FINISH}});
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

// A caller as programs of the format's API write it: repeats the call while
// input remains or output waits, and stops at a final status.
struct looping_caller {
    lzham_compress_state_ptr state;
    bytes stream;
    int calls = 0;

    lzham_compress_status_t run(const bytes& input, int flush_value, size_t chunk = 64) {
        lzham_compress_status_t status = LZHAM_COMP_STATUS_NOT_FINISHED;
        bytes out(chunk);
        size_t pos = 0;
        for (int guard = 0; guard < 100000; ++guard) {
            size_t in_size = input.size() - pos;
            size_t out_size = out.size();
            status = lzham_compress2(state, input.data() + pos, &in_size, out.data(), &out_size,
                                     static_cast<lzham_flush_t>(flush_value));
            ++calls;
            pos += in_size;
            stream.insert(stream.end(), out.begin(), out.begin() + static_cast<ptrdiff_t>(out_size));
            if (status >= LZHAM_COMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE ||
                (status != LZHAM_COMP_STATUS_HAS_MORE_OUTPUT && pos == input.size())) {
                break;
            }
        }
        return status;
    }
};

// The statuses a caller branches on, call by call: the last call of a piece
// says NEEDS_MORE_INPUT after no flush, NOT_FINISHED after a flush and after
// a value that is no flush (which ends the stream as FINISH does), SUCCESS
// only for FINISH. A finished stream takes no more input: FINISH without
// input says SUCCESS again, anything else INVALID_PARAMETER, taking nothing,
// so a caller that loops while input remains stops.
TEST(Compress2, StatusesALoopingCallerBranchesOn) {
    const bytes data = wordy_text(5000, 6);
    const bytes more(100, 'x');
    const lzham_compress_params p = compress_params(15);
    const compress_result finished = compress_all(p, data);
    ASSERT_EQ(finished.status, LZHAM_COMP_STATUS_SUCCESS);
    struct flush_case {
        int value;
        lzham_compress_status_t status;
        bool ends_stream;
    };
    const flush_case cases[] = {
        {LZHAM_NO_FLUSH, LZHAM_COMP_STATUS_NEEDS_MORE_INPUT, false},
        {LZHAM_SYNC_FLUSH, LZHAM_COMP_STATUS_NOT_FINISHED, false},
        {LZHAM_FULL_FLUSH, LZHAM_COMP_STATUS_NOT_FINISHED, false},
        {LZHAM_TABLE_FLUSH, LZHAM_COMP_STATUS_NOT_FINISHED, false},
        {LZHAM_FINISH, LZHAM_COMP_STATUS_SUCCESS, true},
        {1, LZHAM_COMP_STATUS_NOT_FINISHED, true},
        {5, LZHAM_COMP_STATUS_NOT_FINISHED, true},
        {9, LZHAM_COMP_STATUS_NOT_FINISHED, true},
        {11, LZHAM_COMP_STATUS_NOT_FINISHED, true},
        {255, LZHAM_COMP_STATUS_NOT_FINISHED, true},
    };
    for (const flush_case& c : cases) {
        SCOPED_TRACE(c.value);
        for (size_t chunk : {size_t{7}, size_t{1} << 16}) {
            SCOPED_TRACE(chunk);
            looping_caller caller{lzham_compress_init(&p), {}};
            EXPECT_EQ(caller.run(data, c.value, chunk), c.status);
            if (!c.ends_stream) {
                EXPECT_EQ(caller.run({}, LZHAM_FINISH, chunk), LZHAM_COMP_STATUS_SUCCESS);
                lzham_compress_deinit(caller.state);
                expect_decodes(decompress_params(15), caller.stream, data);
                continue;
            }
            EXPECT_EQ(caller.stream, finished.stream);
            for (int again : {c.value, int{LZHAM_FINISH}}) {
                SCOPED_TRACE(again);
                // With input, or with anything but FINISH: refused at once.
                caller.calls = 0;
                EXPECT_EQ(caller.run(more, again, chunk), LZHAM_COMP_STATUS_INVALID_PARAMETER);
                EXPECT_EQ(caller.calls, 1);
                EXPECT_EQ(caller.run({}, LZHAM_NO_FLUSH, chunk), LZHAM_COMP_STATUS_INVALID_PARAMETER);
                EXPECT_EQ(caller.run({}, LZHAM_SYNC_FLUSH, chunk), LZHAM_COMP_STATUS_INVALID_PARAMETER);
                EXPECT_EQ(caller.run({}, LZHAM_FINISH, chunk), LZHAM_COMP_STATUS_SUCCESS);
            }
            EXPECT_EQ(caller.stream, finished.stream);
            EXPECT_EQ(lzham_compress_deinit(caller.state), finished.adler);
        }
    }
}

// A caller that loops while input remains, breaking only on failures: the
// finished stream's refusal ends it rather than a spin.
TEST(Compress2, ACallerLoopingWhileInputRemainsStops) {
    const lzham_compress_params p = compress_params(15);
    lzham_compress_state_ptr s = lzham_compress_init(&p);
    bytes out(4096);
    size_t in_size = 0;
    size_t out_size = out.size();
    ASSERT_EQ(lzham_compress2(s, nullptr, &in_size, out.data(), &out_size, LZHAM_FINISH), LZHAM_COMP_STATUS_SUCCESS);
    const bytes more(100, 'y');
    size_t pos = 0;
    lzham_compress_status_t status = LZHAM_COMP_STATUS_NOT_FINISHED;
    int calls = 0;
    while (pos < more.size() && calls++ < 1000) {
        in_size = more.size() - pos;
        out_size = out.size();
        status = lzham_compress2(s, more.data() + pos, &in_size, out.data(), &out_size, LZHAM_FINISH);
        pos += in_size;
        EXPECT_EQ(out_size, 0u);
        if (status >= LZHAM_COMP_STATUS_FIRST_FAILURE_CODE) {
            break;
        }
    }
    EXPECT_EQ(status, LZHAM_COMP_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pos, 0u);
    lzham_compress_deinit(s);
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
