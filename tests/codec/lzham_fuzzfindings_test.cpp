// Faults the decoder fuzz target found, each kept as the smallest case that
// shows it.
#include <gtest/gtest.h>

#include <random>

#include "tests/codec/lzham_decompress_test_writer.h"
#include "tests/codec/lzham_test_support.h"
#include "tests/support/wholefile.h"

namespace lzham_test {
namespace {

lzham_decompress_params plain_params(uint32_t dict_log2, uint32_t rate = 8, uint32_t flags = 0) {
    return decompress_params(dict_log2, rate, LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 | flags);
}

bytes scrambled(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    bytes out(n);
    for (uint8_t& b : out) {
        b = static_cast<uint8_t>(rng() % 200);
    }
    return out;
}

// Input bytes left over at the end of one call are carried into the next.
// Where a few input bytes make a whole output piece (long matches), each
// call tops the carry up by more than it uses, until it is full and a call
// can hand over only part of its input. The decoder then took bytes carried
// from earlier calls for bytes of this one and stepped back before the
// start of the caller's input (an out-of-bounds read).
TEST(DecompressFuzzFindings, CarryFilledByLongMatches) {
    stream_writer w(15);
    w.begin_compressed();
    w.literals(scrambled(40, 1));
    w.full_match(250, 40);
    for (int i = 0; i < 200; ++i) {
        w.rep_match(0, 250);
    }
    w.literals(scrambled(300, 2));
    w.end_compressed();
    w.end_block();
    const bytes expected = w.output();
    for (size_t in_piece : {13, 7, 30}) {
        for (size_t out_piece : {977, 4096}) {
            const decode_result r = decode_streaming(plain_params(15), w.bytes(), {{in_piece}}, {{out_piece}});
            EXPECT_EQ(r.status, LZHAM_DECOMP_STATUS_SUCCESS)
                << in_piece << "/" << out_piece << ": " << status_name(r.status);
            EXPECT_EQ(r.consumed, w.bytes().size()) << in_piece << "/" << out_piece;
            EXPECT_TRUE(r.output == expected) << in_piece << "/" << out_piece;
        }
    }
}

// The input the fuzz target found (a damaged zlib-style stream, dictionary
// 2^15, update rate 20), fed as the target feeds it: 13 input bytes and 977
// output bytes a call. It must end in a failure status, touching nothing
// outside its buffers.
TEST(DecompressFuzzFindings, FoundStreamFails) {
    bytes found;
    ASSERT_TRUE(qxtest::readbytes(QX_SOURCE_DIR "/tests/codec/fixtures/fuzz_carry_rewind.bin", found));
    ASSERT_GT(found.size(), 1u);
    ASSERT_EQ(found[0], 0x60);  // the target's settings byte: streaming, zlib-style, 2^15, rate 20
    const bytes stream(found.begin() + 1, found.end());
    const lzham_decompress_params p = plain_params(15, 20, LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM);
    const decode_result r = decode_streaming(p, stream, {{13}}, {{977}}, {64u << 20, 1u << 22});
    EXPECT_GE(r.status, LZHAM_DECOMP_STATUS_FIRST_FAILURE_CODE) << status_name(r.status);
}

}  // namespace
}  // namespace lzham_test
