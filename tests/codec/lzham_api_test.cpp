// The entry points, each called as a program written for the format's usual
// C API calls it, through the public header alone (also compiled as C).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/lzham.h"
#include "tests/codec/lzham_test_support.h"

extern "C" {
size_t lzham_c_compress_params_size(void);
size_t lzham_c_decompress_params_size(void);
int lzham_c_constants(void);
int lzham_c_entry_points_through_their_types(void);
}

namespace lzham_test {
namespace {

TEST(PublicHeader, StandsAloneAsCWithTheSameRecords) {
    EXPECT_EQ(lzham_get_version(), 0x1010u);
    EXPECT_EQ(lzham_c_compress_params_size(), sizeof(lzham_compress_params));
    EXPECT_EQ(lzham_c_decompress_params_size(), sizeof(lzham_decompress_params));
    EXPECT_EQ(lzham_c_constants(), 0);
    EXPECT_EQ(lzham_c_entry_points_through_their_types(), 0);
}

// One-call compression: the stream decodes, *pDst_len becomes its size and
// the Adler-32 is the source's; a buffer one byte short is too small, and
// the record's size field is not checked.
TEST(CompressMemory, OneCallStreamAndItsLimits) {
    const bytes input = wordy_text(70000, 11);
    const lzham_compress_params p = compress_params(16);
    const compress_result streamed = compress_all(p, input);
    ASSERT_EQ(streamed.status, LZHAM_COMP_STATUS_SUCCESS);

    bytes dst(streamed.stream.size() + 100);
    size_t dst_len = dst.size();
    uint32_t adler = 0;
    EXPECT_EQ(lzham_compress_memory(&p, dst.data(), &dst_len, input.data(), input.size(), &adler),
              LZHAM_COMP_STATUS_SUCCESS);
    dst.resize(dst_len);
    EXPECT_EQ(dst, streamed.stream);
    EXPECT_EQ(adler, streamed.adler);
    const decode_result d = decode_memory(decompress_params(16), dst, input.size());
    EXPECT_EQ(d.status, LZHAM_DECOMP_STATUS_SUCCESS);
    EXPECT_EQ(d.output, input);

    dst_len = dst.size() - 1;
    EXPECT_EQ(lzham_compress_memory(&p, dst.data(), &dst_len, input.data(), input.size(), nullptr),
              LZHAM_COMP_STATUS_OUTPUT_BUF_TOO_SMALL);
    dst_len = 0;
    EXPECT_EQ(lzham_compress_memory(&p, nullptr, &dst_len, input.data(), input.size(), nullptr),
              LZHAM_COMP_STATUS_OUTPUT_BUF_TOO_SMALL);

    lzham_compress_params unsized = p;
    unsized.m_struct_size = 0;
    bytes again(dst.size());
    dst_len = again.size();
    EXPECT_EQ(lzham_compress_memory(&unsized, again.data(), &dst_len, input.data(), input.size(), nullptr),
              LZHAM_COMP_STATUS_SUCCESS);
    EXPECT_EQ(again, dst);

    lzham_compress_params bad = p;
    bad.m_dict_size_log2 = 14;
    dst_len = again.size();
    EXPECT_EQ(lzham_compress_memory(&bad, again.data(), &dst_len, input.data(), input.size(), nullptr),
              LZHAM_COMP_STATUS_INVALID_PARAMETER);
    dst_len = again.size();
    EXPECT_EQ(lzham_compress_memory(&p, again.data(), &dst_len, nullptr, 0, &adler), LZHAM_COMP_STATUS_SUCCESS);
    EXPECT_EQ(dst_len, 5u);  // the end block alone
    EXPECT_EQ(adler, 1u);
}

// The one-call decoder's statuses as the header names them.
TEST(DecompressMemory, OneCallStatuses) {
    const bytes input = wordy_text(20000, 12);
    const compress_result c = compress_all(compress_params(16), input);
    const lzham_decompress_params p = decompress_params(16);
    const decode_result whole = decode_memory(p, c.stream, input.size());
    EXPECT_EQ(whole.status, LZHAM_DECOMP_STATUS_SUCCESS);
    EXPECT_EQ(whole.output, input);
    EXPECT_EQ(whole.adler, c.adler);
    // Where ours is more precise than the format's usual decoder: a buffer
    // short by a byte or by half is too small, a stream short of its last
    // byte (or three) is short of bytes.
    EXPECT_EQ(decode_memory(p, c.stream, input.size() - 1).status, LZHAM_DECOMP_STATUS_FAILED_DEST_BUF_TOO_SMALL);
    EXPECT_EQ(decode_memory(p, c.stream, input.size() / 2).status, LZHAM_DECOMP_STATUS_FAILED_DEST_BUF_TOO_SMALL);
    EXPECT_EQ(decode_unbuffered_streaming(p, c.stream, {{1000}}, input.size() / 2).status,
              LZHAM_DECOMP_STATUS_FAILED_DEST_BUF_TOO_SMALL);
    for (size_t missing : {1, 3}) {
        bytes cut(c.stream.begin(), c.stream.end() - static_cast<ptrdiff_t>(missing));
        EXPECT_EQ(decode_memory(p, cut, input.size()).status, LZHAM_DECOMP_STATUS_FAILED_EXPECTED_MORE_RAW_BYTES);
    }
    // Parameters the decoder refuses, and an empty source, fail the set-up.
    lzham_decompress_params unsized = p;
    unsized.m_struct_size = 0;
    lzham_decompress_params small_dict = p;
    small_dict.m_dict_size_log2 = 14;
    lzham_decompress_params large_dict = p;
    large_dict.m_dict_size_log2 = 30;
    for (const lzham_decompress_params& bad : {unsized, small_dict, large_dict}) {
        EXPECT_EQ(decode_memory(bad, c.stream, input.size()).status, LZHAM_DECOMP_STATUS_FAILED_INITIALIZING);
    }
    EXPECT_EQ(decode_memory(p, {}, input.size()).status, LZHAM_DECOMP_STATUS_FAILED_INITIALIZING);
    bytes out(16);
    size_t out_len = out.size();
    EXPECT_EQ(lzham_decompress_memory(&p, out.data(), &out_len, nullptr, 0, nullptr),
              LZHAM_DECOMP_STATUS_FAILED_INITIALIZING);
    EXPECT_EQ(out_len, 0u);
}

// lzham_compress is lzham_compress2 with FINISH or NO_FLUSH; lzham_decompress
// streams the result back in small pieces.
TEST(StreamingCalls, CompressAndDecompressWithTheEndOfInputFlag) {
    const bytes input = wordy_text(50000, 13);
    const lzham_compress_params p = compress_params(15);
    lzham_compress_state_ptr s = lzham_compress_init(&p);
    ASSERT_NE(s, nullptr);
    bytes stream;
    uint8_t chunk[777];
    size_t pos = 0;
    lzham_compress_status_t status = LZHAM_COMP_STATUS_NOT_FINISHED;
    while (status != LZHAM_COMP_STATUS_SUCCESS) {
        size_t in_size = std::min<size_t>(1000, input.size() - pos);
        size_t out_size = sizeof chunk;
        status = lzham_compress(s, input.data() + pos, &in_size, chunk, &out_size, pos + in_size == input.size());
        ASSERT_LT(status, LZHAM_COMP_STATUS_FIRST_FAILURE_CODE);
        pos += in_size;
        stream.insert(stream.end(), chunk, chunk + out_size);
    }
    EXPECT_EQ(lzham_compress_deinit(s), compress_all(p, input).adler);
    EXPECT_EQ(stream, compress_all(p, input).stream);

    const decode_result d = decode_streaming(decompress_params(15), stream, {{333}}, {{555}});
    EXPECT_EQ(d.status, LZHAM_DECOMP_STATUS_SUCCESS);
    EXPECT_EQ(d.output, input);
    EXPECT_EQ(d.consumed, stream.size());
}

// lzham_compress_reinit starts a new stream with the same parameters (seed
// bytes included), as a fresh state would, also in the middle of a stream.
TEST(Reinit, CompressorStartsOverWithTheSameParameters) {
    const bytes seed = wordy_text(4000, 14);
    const bytes first = wordy_text(30000, 15);
    const bytes second = wordy_text(30000, 16);
    lzham_compress_params p = compress_params(16, 8, LZHAM_COMP_FLAG_WRITE_ZLIB_STREAM);
    p.m_num_seed_bytes = static_cast<uint32_t>(seed.size());
    p.m_pSeed_bytes = seed.data();
    p.m_max_helper_threads = 1;
    const compress_result fresh = compress_all(p, second);

    lzham_compress_state_ptr s = lzham_compress_init(&p);
    bytes out(1 << 17);
    for (bool finish_first : {true, false}) {
        SCOPED_TRACE(finish_first);
        size_t in_size = first.size();
        size_t out_size = out.size();
        lzham_compress2(s, first.data(), &in_size, out.data(), &out_size, finish_first ? LZHAM_FINISH : LZHAM_NO_FLUSH);
        ASSERT_EQ(lzham_compress_reinit(s), s);
        in_size = second.size();
        out_size = out.size();
        EXPECT_EQ(lzham_compress2(s, second.data(), &in_size, out.data(), &out_size, LZHAM_FINISH),
                  LZHAM_COMP_STATUS_SUCCESS);
        EXPECT_EQ(bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(out_size)), fresh.stream);
    }
    EXPECT_EQ(lzham_compress_deinit(s), fresh.adler);  // of the last stream only
}

// lzham_decompress_reinit takes new parameters, keeping or growing the
// window; refused parameters leave the state as it was.
TEST(Reinit, DecompressorTakesNewParameters) {
    struct stream_case {
        uint32_t dict_log2;
        uint32_t rate;
        uint32_t flags;
    };
    const stream_case cases[] = {
        {20, 8, LZHAM_DECOMP_FLAG_COMPUTE_ADLER32},
        {15, 2, LZHAM_DECOMP_FLAG_COMPUTE_ADLER32},  // a smaller window within the kept one
        {15, 8, LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED},
        {22, 20, LZHAM_DECOMP_FLAG_COMPUTE_ADLER32},  // a larger window than the kept one
    };
    lzham_decompress_params first = decompress_params(20);
    lzham_decompress_state_ptr s = lzham_decompress_init(&first);
    ASSERT_NE(s, nullptr);
    uint32_t seed = 20;
    for (const stream_case& c : cases) {
        SCOPED_TRACE(c.dict_log2);
        const bytes input = wordy_text(200000, ++seed);
        const compress_result stream = compress_all(compress_params(c.dict_log2, c.rate), input);
        const lzham_decompress_params p = decompress_params(c.dict_log2, c.rate, c.flags);
        ASSERT_EQ(lzham_decompress_reinit(s, &p), s);
        bytes out(input.size());
        size_t in_size = stream.stream.size();
        size_t out_size = out.size();
        // Through the window the end is told on the call after the last bytes.
        const bool unbuffered = (c.flags & LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED) != 0;
        EXPECT_EQ(lzham_decompress(s, stream.stream.data(), &in_size, out.data(), &out_size, 1),
                  unbuffered ? LZHAM_DECOMP_STATUS_SUCCESS : LZHAM_DECOMP_STATUS_NOT_FINISHED);
        EXPECT_EQ(out_size, input.size());
        EXPECT_EQ(out, input);

        lzham_decompress_params bad = p;
        bad.m_dict_size_log2 = 30;
        EXPECT_EQ(lzham_decompress_reinit(s, &bad), nullptr);
        size_t none = 0;
        size_t room = 0;
        EXPECT_EQ(lzham_decompress(s, nullptr, &none, nullptr, &room, 1), LZHAM_DECOMP_STATUS_SUCCESS);
    }
    EXPECT_NE(lzham_decompress_deinit(s), 0u);
}

// A heap that counts what it hands out, and can be told to refuse.
struct counting_heap {
    size_t allocations = 0;
    size_t frees = 0;
    bool refuse = false;
};

void* counting_realloc(void* p, size_t size, size_t* actual_size, lzham_bool movable, void* user) {
    auto* heap = static_cast<counting_heap*>(user);
    if (actual_size != nullptr) {
        *actual_size = 0;
    }
    if (size == 0) {
        heap->frees += p != nullptr ? 1 : 0;
        std::free(p);
        return nullptr;
    }
    if (heap->refuse || (p != nullptr && !movable)) {
        return nullptr;
    }
    void* q = std::realloc(p, size);
    if (q != nullptr) {
        heap->allocations += p == nullptr ? 1 : 0;
        if (actual_size != nullptr) {
            *actual_size = size;
        }
    }
    return q;
}

size_t counting_msize(void*, void*) { return 0; }

// States and buffers come from the callbacks, go back to the callback that
// made them even after the callbacks changed, and a refusing heap makes the
// entry points fail cleanly.
TEST(MemoryCallbacks, EveryStateComesFromTheCallbacks) {
    const bytes input = wordy_text(40000, 30);
    counting_heap heap;
    lzham_set_memory_callbacks(counting_realloc, counting_msize, &heap);
    const lzham_compress_params cp = compress_params(16);
    const lzham_decompress_params dp = decompress_params(16);
    lzham_compress_state_ptr cs = lzham_compress_init(&cp);
    lzham_decompress_state_ptr ds = lzham_decompress_init(&dp);
    ASSERT_NE(cs, nullptr);
    ASSERT_NE(ds, nullptr);
    const compress_result c = compress_all(cp, input);
    const decode_result d = decode_streaming(dp, c.stream, {{4096}}, {{4096}});
    EXPECT_EQ(d.output, input);
    EXPECT_GE(heap.allocations, 6u);               // at least the states, the windows and the output queues
    EXPECT_GE(heap.allocations - heap.frees, 3u);  // the two states and the decoder's window at least

    lzham_set_memory_callbacks(nullptr, nullptr, nullptr);
    lzham_compress_deinit(cs);
    lzham_decompress_deinit(ds);
    EXPECT_EQ(heap.allocations, heap.frees);

    lzham_set_memory_callbacks(counting_realloc, counting_msize, &heap);
    heap.refuse = true;
    EXPECT_EQ(lzham_compress_init(&cp), nullptr);
    EXPECT_EQ(lzham_decompress_init(&dp), nullptr);
    bytes out(input.size());
    size_t len = out.size();
    EXPECT_EQ(lzham_decompress_memory(&dp, out.data(), &len, c.stream.data(), c.stream.size(), nullptr),
              LZHAM_DECOMP_STATUS_FAILED_INITIALIZING);
    len = out.size();
    EXPECT_EQ(lzham_compress_memory(&cp, out.data(), &len, input.data(), input.size(), nullptr),
              LZHAM_COMP_STATUS_FAILED_INITIALIZING);
    lzham_set_memory_callbacks(nullptr, nullptr, nullptr);
    EXPECT_EQ(heap.allocations, heap.frees);
}

}  // namespace
}  // namespace lzham_test
