// Hostile input: reference vectors with every bit flipped, cut at every (or a
// sample of) length, and scrambled. The decoder must return, stay inside its
// buffers (run these under the sanitizers too) and report a failure, or,
// where the damage hit nothing that matters, the right amount of output.
#include <gtest/gtest.h>

#include <random>

#include "tests/codec/lzham_test_support.h"
#include "tests/support/sharedskip.h"

namespace lzham_test {
namespace {

#define SKIP_WITHOUT_VECTORS() QX_SKIP_WITHOUT_SHARED(!vectors().empty()) << "no vectors in " << vector_dir()

// Damaged streams may produce garbage for a while before a check catches
// them; the streaming drivers stop after this much.
size_t output_limit(const vector_case& c) { return 2 * c.input_size + 300000; }

void expect_failure_or_right_size(const vector_case& c, const bytes& stream, const char* what) {
    const decode_result one = decode_memory(vector_params(c), stream, c.input_size + 64);
    if (one.status == LZHAM_DECOMP_STATUS_SUCCESS) {
        EXPECT_EQ(one.output.size(), c.input_size) << what << " (one call)";
    } else {
        EXPECT_GE(one.status, LZHAM_DECOMP_STATUS_FIRST_FAILURE_CODE) << what << " (one call)";
    }
    const decode_result ring =
        decode_streaming(vector_params(c), stream, {{5, 1, 64}}, {{4096, 7}}, {output_limit(c), 100000});
    if (ring.status == LZHAM_DECOMP_STATUS_SUCCESS) {
        EXPECT_EQ(ring.output.size(), c.input_size) << what << " (ring)";
    } else if (ring.output.size() <= output_limit(c)) {
        EXPECT_GE(ring.status, LZHAM_DECOMP_STATUS_FIRST_FAILURE_CODE) << what << " (ring)";
    }
}

TEST(DecompressDamage, EveryBitFlipOfSmallVectors) {
    SKIP_WITHOUT_VECTORS();
    for (const char* name : {"one_byte", "hello", "ab_x40", "zeros_1000", "bytes_0_255"}) {
        const vector_case* c = find_vector(name);
        ASSERT_NE(c, nullptr) << name;
        SCOPED_TRACE(name);
        for (size_t bit = 0; bit < 8 * c->stream.size(); ++bit) {
            bytes damaged = c->stream;
            damaged[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
            expect_failure_or_right_size(*c, damaged, ("bit " + std::to_string(bit)).c_str());
        }
    }
}

// A stream cut short never decodes: the end block is missing at least.
void expect_every_cut_fails(const vector_case& c, size_t step) {
    for (size_t len = 0; len < c.stream.size(); len += step) {
        const bytes cut(c.stream.begin(), c.stream.begin() + static_cast<ptrdiff_t>(len));
        const decode_result one = decode_memory(vector_params(c), cut, c.input_size);
        EXPECT_GE(one.status, LZHAM_DECOMP_STATUS_FIRST_FAILURE_CODE) << "cut at " << len;
        const decode_result ring = decode_streaming(vector_params(c), cut, {{3, 9}}, {{1000, 1}}, {output_limit(c)});
        EXPECT_GE(ring.status, LZHAM_DECOMP_STATUS_FIRST_FAILURE_CODE) << "cut at " << len << " (ring)";
    }
}

TEST(DecompressDamage, TruncationAtEveryLengthOfSmallVectors) {
    SKIP_WITHOUT_VECTORS();
    for (const char* name : {"empty", "hello", "ab_x40", "zeros_1000", "bytes_0_255"}) {
        SCOPED_TRACE(name);
        const vector_case* c = find_vector(name);
        ASSERT_NE(c, nullptr);
        expect_every_cut_fails(*c, 1);
    }
}

TEST(DecompressDamage, TruncationOfManyBlockStreams) {
    SKIP_WITHOUT_VECTORS();
    for (const char* name : {"text_64k__d15_l0_r8", "mixed_256k__d15_l0_r8", "huge_seeded"}) {
        SCOPED_TRACE(name);
        const vector_case* c = find_vector(name);
        ASSERT_NE(c, nullptr);
        expect_every_cut_fails(*c, 211);
    }
}

// Runs of scrambled bytes at random places of larger streams, including the
// seeded one with its huge lengths.
TEST(DecompressDamage, ScrambledBytesInLargerStreams) {
    SKIP_WITHOUT_VECTORS();
    std::mt19937 rng(12345);
    for (const char* name : {"text_64k__d15_l0_r8", "mixed_256k__d15_l0_r8", "huge_seeded", "rep_records"}) {
        SCOPED_TRACE(name);
        const vector_case* c = find_vector(name);
        ASSERT_NE(c, nullptr);
        for (int round = 0; round < 40; ++round) {
            bytes damaged = c->stream;
            const size_t at = 2 + rng() % (damaged.size() - 2);
            const size_t run = 1 + rng() % 8;
            for (size_t i = at; i < std::min(damaged.size(), at + run); ++i) {
                damaged[i] = static_cast<uint8_t>(rng());
            }
            expect_failure_or_right_size(*c, damaged, ("round " + std::to_string(round)).c_str());
        }
    }
}

}  // namespace
}  // namespace lzham_test
