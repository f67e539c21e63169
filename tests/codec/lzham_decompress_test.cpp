// The decoder against the reference vectors: in one call, streaming in small
// pieces through a ring window of exactly 2^dict_log2 bytes, and streaming
// into the caller's buffer.
#include <gtest/gtest.h>

#include "tests/codec/lzham_test_support.h"
#include "tests/support/sharedskip.h"

namespace lzham_test {
namespace {

#define SKIP_WITHOUT_VECTORS() QX_SKIP_WITHOUT_SHARED(!vectors().empty()) << "no vectors in " << vector_dir()

TEST(DecompressVectors, OneCallDecodesEveryVector) {
    SKIP_WITHOUT_VECTORS();
    for (const vector_case& c : vectors()) {
        SCOPED_TRACE(c.name);
        // The buffer has exactly the decoded size, so decoding must succeed without spare room.
        const decode_result r = decode_memory(vector_params(c), c.stream, c.input_size);
        EXPECT_EQ(r.status, LZHAM_DECOMP_STATUS_SUCCESS);
        EXPECT_EQ(r.output.size(), c.input_size);
        EXPECT_TRUE(r.output == c.input);
        EXPECT_EQ(r.adler, c.adler32);
    }
}

TEST(DecompressVectors, StreamingInSmallPiecesThroughTheRing) {
    SKIP_WITHOUT_VECTORS();
    for (const vector_case& c : vectors()) {
        SCOPED_TRACE(c.name);
        // Both patterns have seven sizes, but unconsumed input is offered again before a new input
        // size is drawn, so the pairing shifts.
        const decode_result r =
            decode_streaming(vector_params(c), c.stream, {{1, 7, 3, 2, 5, 4, 6}}, {{97, 1, 4096, 13, 600, 2, 65536}});
        EXPECT_EQ(r.status, LZHAM_DECOMP_STATUS_SUCCESS);
        EXPECT_EQ(r.consumed, c.stream.size());
        EXPECT_EQ(r.output.size(), c.input_size);
        EXPECT_TRUE(r.output == c.input);
        EXPECT_EQ(r.adler, c.adler32);
    }
}

TEST(DecompressVectors, StreamingIntoTheCallersBuffer) {
    SKIP_WITHOUT_VECTORS();
    for (const vector_case& c : vectors()) {
        if (!c.seed.empty()) {
            continue;  // seed bytes need the decoder's own window
        }
        SCOPED_TRACE(c.name);
        const decode_result r = decode_unbuffered_streaming(vector_params(c), c.stream, {{2, 9, 1, 5}}, c.input_size);
        EXPECT_EQ(r.status, LZHAM_DECOMP_STATUS_SUCCESS);
        EXPECT_EQ(r.consumed, c.stream.size());
        EXPECT_TRUE(r.output == c.input);
        EXPECT_EQ(r.adler, c.adler32);
    }
}

}  // namespace
}  // namespace lzham_test
