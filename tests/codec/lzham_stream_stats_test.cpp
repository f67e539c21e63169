// The stream statistics pass: its counts of the reference's stored streams
// must equal those an instrumented decoder found (the vectors' README), every
// bit must be charged somewhere plausible, it must decode our own streams too,
// and damaged streams must end it cleanly.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/codec_stream_stats.h"
#include "tests/codec/lzham_test_support.h"
#include "tests/support/codecvectors.h"
#include "tests/support/sharedskip.h"
#include "tests/support/wholefile.h"

namespace {

using namespace lzham_test;
using lzham::item_class;
using lzham::stream_stats;

// One file of the shared codec vectors; nothing when it cannot be read.
std::optional<bytes> vector_file(const std::string& name) {
    bytes out;
    // The return value alone decides, so an empty file that reads successfully is still a present
    // value and not a missing vector.
    if (!qxtest::readbytes(qxtest::codecvectordir() / name, out)) {
        return std::nullopt;
    }
    return out;
}

// The two zeros leave the table settings to the rate. The seed is passed on as a pointer into the
// caller's vector, so that vector must outlive the statistics call that uses the result.
lzham::stream_stats_params params_for(uint32_t dict_log2, uint32_t rate, const bytes* seed = nullptr) {
    lzham::stream_stats_params p;
    p.dict_log2 = dict_log2;
    p.tables = lzham::table_update_settings_from_params(rate, 0, 0);
    if (seed != nullptr) {
        p.seed = seed->data();
        p.seed_size = seed->size();
    }
    return p;
}

// The rows below fill these members by position, so a member moved or inserted here shifts every
// number after it. As an example, ab_x40 has 3 literals and 1 match whose length is 77 at distance
// 2, and 3 + 77 gives its 80 output bytes.
struct expected_counts {
    const char* name;
    uint32_t dict_log2, rate;
    uint64_t compressed_blocks, raw_blocks, rate_resets, partial_resets;
    uint64_t literals, delta_literals, matches, rep0_single, rep0, rep1, rep2, rep3;
    uint32_t longest, farthest;
    // Counts of huge matches in four length ranges. Only huge_seeded has entries here, 5 + 4 + 4 +
    // 3 = 16 matches.
    uint64_t huge[4];
};

// From the vectors' README ("What each stream contains").
const expected_counts reference_counts[] = {
    {"empty", 21, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}},
    {"hello", 21, 20, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}},
    {"ab_x40", 21, 20, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 0, 0, 77, 2, {0, 0, 0, 0}},
    {"zeros_1000", 21, 20, 1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 257, 1, {0, 0, 0, 0}},
    {"text_64k", 21, 20, 1, 0, 0, 0, 254, 963, 11378, 27, 2, 7, 10, 5, 20, 61864, {0, 0, 0, 0}},
    {"mixed_1m", 21, 20, 4, 1, 1, 0, 54043, 43199, 61554, 29934, 3816, 1294, 1014, 659, 257, 979580, {0, 0, 0, 0}},
    {"rep_records", 21, 20, 1, 0, 0, 0, 580, 7394, 6010, 4895, 406, 845, 789, 591, 67, 95342, {0, 0, 0, 0}},
    {"scene_2m", 21, 20, 9, 0, 0, 0, 21146, 13991, 38237, 2983, 3614, 11493, 6554, 2263, 104, 2057728, {0, 0, 0, 0}},
    {"huge_seeded", 21, 20, 1, 0, 0, 0, 227, 268, 1205, 16, 4, 3, 2, 3, 39999, 21958, {5, 4, 4, 3}},
    {"text_64k__d15_l0_r8", 15, 8, 16, 0, 0, 15, 390, 2316, 13693, 38, 3, 46, 25, 36, 19, 31155, {0, 0, 0, 0}},
    {"mixed_256k__d15_l0_r8",
     15,
     8,
     60,
     4,
     8,
     59,
     15434,
     15508,
     20504,
     8283,
     1384,
     975,
     594,
     453,
     257,
     32527,
     {0, 0, 0, 0}},
    {"mixed_256k__d26_l2_r1",
     26,
     1,
     1,
     0,
     0,
     0,
     17605,
     12195,
     11444,
     7549,
     1445,
     613,
     319,
     224,
     257,
     241280,
     {0, 0, 0, 0}},
};

TEST(LzhamStreamStats, CountsOfTheReferenceStreams) {
    QX_SKIP_WITHOUT_SHARED(vector_file("MANIFEST.tsv")) << "reference vectors not available";
    for (const expected_counts& e : reference_counts) {
        const auto input = vector_file(std::string(e.name) + ".in");
        const auto stream = vector_file(std::string(e.name) + ".lzham");
        const auto seed = vector_file(std::string(e.name) + ".seed");
        ASSERT_TRUE(input && stream) << e.name;
        stream_stats s;
        bytes decoded;
        ASSERT_TRUE(lzham::collect_stream_stats(stream->data(), stream->size(),
                                                params_for(e.dict_log2, e.rate, seed ? &*seed : nullptr), s, &decoded))
            << e.name;
        EXPECT_TRUE(decoded == *input) << e.name;
        EXPECT_EQ(s.output_bytes, input->size()) << e.name;
        EXPECT_EQ(s.stream_bytes, stream->size()) << e.name;
        EXPECT_EQ(s.compressed_blocks, e.compressed_blocks) << e.name;
        EXPECT_EQ(s.raw_blocks, e.raw_blocks) << e.name;
        EXPECT_EQ(s.rate_resets, e.rate_resets) << e.name;
        EXPECT_EQ(s.partial_state_resets, e.partial_resets) << e.name;
        EXPECT_EQ(s.of(item_class::literal).count, e.literals) << e.name;
        EXPECT_EQ(s.of(item_class::delta_literal).count, e.delta_literals) << e.name;
        EXPECT_EQ(s.of(item_class::match).count, e.matches) << e.name;
        EXPECT_EQ(s.of(item_class::rep0_single).count, e.rep0_single) << e.name;
        EXPECT_EQ(s.of(item_class::rep0).count, e.rep0) << e.name;
        EXPECT_EQ(s.of(item_class::rep1).count, e.rep1) << e.name;
        EXPECT_EQ(s.of(item_class::rep2).count, e.rep2) << e.name;
        EXPECT_EQ(s.of(item_class::rep3).count, e.rep3) << e.name;
        EXPECT_EQ(s.longest_match, e.longest) << e.name;
        EXPECT_EQ(s.farthest_distance, e.farthest) << e.name;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(s.huge_lengths[k], e.huge[k]) << e.name << " huge range " << k;
        }
    }
}

// Every item's bytes add up to the output, and what is left uncharged is
// only what framing can explain: per compressed block the type, flush type,
// start bytes, coder flush and padding, per raw block its header and data.
void expect_bits_accounted(const stream_stats& s, const std::string& what) {
    uint64_t bytes_out = 0;
    uint64_t length_counts = 0;
    // Walks the item classes once for two separate totals: the output bytes they produced and the
    // entries in their length histograms.
    for (const lzham::item_class_stats& c : s.items) {
        bytes_out += c.bytes;
        for (uint64_t n : c.by_length) {
            length_counts += n;
        }
    }
    // Bytes copied from raw blocks belong to no item class, so they are added on their own.
    EXPECT_EQ(bytes_out + s.raw_bytes, s.output_bytes) << what;
    // Each item must land in exactly one length bucket, so the histogram entries add up to the
    // number of items over the eight classes.
    EXPECT_EQ(length_counts, s.of(item_class::literal).count + s.of(item_class::delta_literal).count +
                                 s.of(item_class::match).count + s.of(item_class::rep0_single).count +
                                 s.of(item_class::rep0).count + s.of(item_class::rep1).count +
                                 s.of(item_class::rep2).count + s.of(item_class::rep3).count)
        << what;
    const double raw_bytes = static_cast<double>(s.raw_bytes);
    // This comes to 67 bits for each compressed block.
    const double per_block = 2 + 32 + 2 + 16 + 8 + 7;  // the coder flush writes at most 2 bytes and 4 in all
    // An upper bound, not an exact figure. For one compressed block with no raw or sync blocks it
    // is 16 + 32 + 40 + 67 = 155 bits, so an item whose cost was not charged to its class soon
    // pushes the framing total past it.
    const double most = 16 + 32 + 40 + 40 * static_cast<double>(s.sync_blocks) +
                        (40 + 8) * static_cast<double>(s.raw_blocks) + 8 * raw_bytes +
                        per_block * static_cast<double>(s.compressed_blocks);
    // The data of raw blocks is charged to framing, which gives the lower bound of 8 bits a byte.
    EXPECT_GE(s.framing_bits, 8 * raw_bytes) << what;
    EXPECT_LE(s.framing_bits, most) << what;
}

TEST(LzhamStreamStats, EveryBitIsCharged) {
    QX_SKIP_WITHOUT_SHARED(vector_file("MANIFEST.tsv")) << "reference vectors not available";
    for (const char* name : {"text_64k", "mixed_1m", "scene_2m", "tree_lsb_golem"}) {
        const auto stream = vector_file(std::string(name) + ".lzham");
        ASSERT_TRUE(stream) << name;
        stream_stats s;
        ASSERT_TRUE(lzham::collect_stream_stats(stream->data(), stream->size(), params_for(21, 20), s)) << name;
        expect_bits_accounted(s, name);
        const lzham::match_bits& m = s.match;
        EXPECT_NEAR(m.decisions + m.main_symbol + m.large_length + m.distance_plain + m.distance_lsb,
                    s.of(item_class::match).bits, 1e-6 * s.of(item_class::match).bits)
            << name;
    }
}

TEST(LzhamStreamStats, ReadsOurStreamsAtAnySetting) {
    const bytes input = structured_bytes(300000, 7);
    struct setting {
        uint32_t dict_log2, level, rate;
    };
    // The 300000 input bytes are far more than the 2^15 dictionary holds, so old data drops out of
    // reach there, while 2^21 and 2^26 hold all of it.
    for (const setting& t : {setting{15, 0, 8}, setting{21, 4, 20}, setting{26, 2, 1}}) {
        const std::string what = "dict " + std::to_string(t.dict_log2) + " level " + std::to_string(t.level);
        // The level goes to the compressor only. The reader needs just the dictionary size and the
        // update rate, and both must match the ones used here.
        const compress_result c = compress(make_params(t.dict_log2, t.level, t.rate), input);
        ASSERT_EQ(c.status, LZHAM_COMP_STATUS_SUCCESS) << what;
        stream_stats s;
        bytes decoded;
        ASSERT_TRUE(
            lzham::collect_stream_stats(c.stream.data(), c.stream.size(), params_for(t.dict_log2, t.rate), s, &decoded))
            << what;
        EXPECT_TRUE(decoded == input) << what;
        expect_bits_accounted(s, what);
    }
}

TEST(LzhamStreamStats, DamagedStreamsEndThePass) {
    const bytes input = structured_bytes(20000, 3);
    const compress_result c = compress(make_params(), input);
    ASSERT_EQ(c.status, LZHAM_COMP_STATUS_SUCCESS);
    stream_stats s;
    // The cuts run from no input at all, through the first few bytes, to a stream that lacks only
    // its last byte.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, c.stream.size() / 2, c.stream.size() - 1}) {
        EXPECT_FALSE(lzham::collect_stream_stats(c.stream.data(), cut, params_for(21, 20), s)) << "cut at " << cut;
    }
    // A complete stream with one byte after it must fail as well, so success means the input was
    // used up exactly.
    bytes trailing = c.stream;
    trailing.push_back(0);
    EXPECT_FALSE(lzham::collect_stream_stats(trailing.data(), trailing.size(), params_for(21, 20), s));
    // Any flipped byte: never a crash, and whatever decodes stays within the output cap.
    lzham::stream_stats_params capped = params_for(21, 20);
    // The cap is the true output size, so a damaged length cannot make the pass produce more than
    // the original did.
    capped.max_output = input.size();
    // Damages one byte at a time, at offsets 2, 99, 196 and so on, each in a fresh copy so that
    // the damage does not add up. The return value is ignored, as either outcome is allowed.
    for (size_t i = 2; i < c.stream.size(); i += 97) {
        bytes damaged = c.stream;
        damaged[i] ^= 0x5A;
        bytes decoded;
        lzham::collect_stream_stats(damaged.data(), damaged.size(), capped, s, &decoded);
        EXPECT_LE(decoded.size(), input.size()) << "byte " << i;
    }
    // The wrong dictionary size misreads the MAIN symbols.
    EXPECT_FALSE(lzham::collect_stream_stats(c.stream.data(), c.stream.size(), params_for(15, 20), s));
}

TEST(LzhamStreamStats, Buckets) {
    struct length_case {
        uint32_t len;
        const char* bucket;
    };
    // The values sit on both sides of bucket edges. The upper edge is inclusive, so 8 is still in
    // 5-8 and 9 starts the next, and 257 and 258 separate ordinary lengths from huge ones.
    for (const length_case& t :
         {length_case{1, "1"}, length_case{2, "2"}, length_case{4, "4"}, length_case{5, "5-8"}, length_case{8, "5-8"},
          length_case{9, "9-16"}, length_case{128, "65-128"}, length_case{129, "129-257"}, length_case{257, "129-257"},
          length_case{258, "258+"}, length_case{65536, "258+"}}) {
        EXPECT_STREQ(lzham::length_bucket_name(lzham::length_bucket(t.len)), t.bucket) << t.len;
    }
    // The bucket is the position of the distance's highest set bit: 2 and 3 share bucket 1, and
    // 2^21 - 1 is the last distance in bucket 20.
    EXPECT_EQ(lzham::distance_bucket(1), 0u);
    EXPECT_EQ(lzham::distance_bucket(2), 1u);
    EXPECT_EQ(lzham::distance_bucket(3), 1u);
    EXPECT_EQ(lzham::distance_bucket((1u << 21) - 1), 20u);
    EXPECT_EQ(lzham::distance_bucket((1u << 29) - 1), 28u);
}

}  // namespace
