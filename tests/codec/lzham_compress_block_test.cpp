// The compressor's parts below the API: the block coder against the worked
// examples, the match finder against brute force, the parsers' items against
// the data, the price table and the update-rate-reset rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/compress/lzham_compress_block.h"
#include "codec/compress/lzham_compress_items.h"
#include "codec/compress/lzham_compress_levels.h"
#include "codec/compress/lzham_compress_price.h"
#include "codec/compress/lzham_compress_rate_reset.h"
#include "codec/compress/lzham_match.h"
#include "codec/compress/lzham_parse_greedy.h"
#include "codec/compress/lzham_parse_optimal.h"
#include "codec/compress/lzham_segment_coder.h"
#include "tests/codec/lzham_test_support.h"

namespace {

using lzham_test::bytes;

lzham::lz_models fresh_models(uint32_t dict_log2, uint32_t rate) {
    lzham::lz_models m;
    lzham::lz_models_init(m, dict_log2, lzham::table_update_settings_from_params(rate, 0, 0));
    return m;
}

bytes bytes_of(const std::string& s) { return bytes(s.begin(), s.end()); }

// "hello" coded as literals h e l, rep0 single byte, delta literal o.
TEST(LzhamCompressBlock, HelloMatchesTheWorkedExample) {
    const bytes hello = bytes_of("hello");
    for (uint32_t level = 0; level <= 4; ++level) {
        lzham::lz_models models = fresh_models(15, 8);
        const lzham::level_settings ls = lzham::level_settings_for(level, 15);
        lzham::match_finder finder;
        lzham::match_finder_init(finder, ls.finder);
        lzham::match_table matches;
        lzham::match_table_prepare(matches, 5);
        lzham::match_finder_find_block(finder, hello.data(), 0, 5, matches);
        lzham::block_encoder e;
        e.settings = ls.parse;
        e.optimal = ls.optimal;
        const lzham::parse_context ctx{hello.data(), 0, 5, &matches, &models};
        lzham::encode_compressed_block(e, ctx, models, lzham::flush_none);
        EXPECT_EQ(bytes(e.coder.bits.bytes.begin(), e.coder.bits.bytes.end()),
                  (bytes{0x48, 0x62, 0x80, 0x00, 0x06, 0x86, 0x56, 0xC0, 0x30, 0x02, 0xC0}))
            << "level " << level;
    }
}

// The reference's parse of "ab" x 40: a, b, a, match of 77 at distance 2.
TEST(LzhamCompressBlock, ItemCoderMatchesTheAbExample) {
    lzham::lz_models models = fresh_models(15, 8);
    lzham::block_coder coder;
    lzham::coder_begin_block(coder);
    lzham::coder_put_bits(coder, lzham::flush_none, lzham::flush_type_bits);
    lzham::item_coder ic{&coder, &models, {}};
    lzham::code_literal(ic, 'a', 0);
    lzham::code_literal(ic, 'b', 0);
    lzham::code_literal(ic, 'a', 0);
    lzham::code_match(ic, 77, 2);
    EXPECT_EQ(ic.lz.state, 7u);
    EXPECT_EQ(ic.lz.history.rep[0], 2u);
    lzham::code_end_of_block(ic);
    lzham::coder_end_block(coder);
    EXPECT_EQ(bytes(coder.bits.bytes.begin(), coder.bits.bytes.end()),
              (bytes{0x45, 0xE5, 0x80, 0x00, 0x06, 0x16, 0x26, 0x13, 0xD5, 0x02, 0xC0}));
}

// Every recorded match is real, within reach and inside its block; the lists
// rise in length and distance; and with an unlimited tree walk the longest
// match equals the brute-force longest, across block boundaries.
TEST(LzhamCompressMatchFinder, FindsTheLongestRealMatches) {
    const bytes data = lzham_test::structured_bytes(12000, 77);
    const uint32_t nice = 40;
    lzham::match_finder_settings settings;
    settings.max_distance = 5000;
    settings.depth = 100000;
    settings.nice_len = nice;
    settings.hash_bits = 16;
    lzham::match_finder finder;
    lzham::match_finder_init(finder, settings);
    lzham::match_table table;
    const uint32_t block = 3000;
    size_t checked = 0;
    for (uint32_t begin = 0; begin < data.size(); begin += block) {
        const uint32_t end = std::min<uint32_t>(begin + block, static_cast<uint32_t>(data.size()));
        lzham::match_table_prepare(table, end - begin);
        lzham::match_finder_find_block(finder, data.data(), begin, end, table);
        ASSERT_EQ(table.ready.load(), table.chunks.size());
        for (uint32_t pos = begin; pos < end; ++pos) {
            const uint32_t limit = std::min(end - pos, nice);
            // The oracle compares bytes one by one at every distance.
            uint32_t brute = 0;
            for (uint32_t d = 1; d <= std::min(pos, settings.max_distance); ++d) {
                uint32_t len = 0;
                while (len < limit && data[pos + len] == data[pos - d + len]) {
                    ++len;
                }
                brute = std::max(brute, len);
            }
            uint32_t prev_len = 0;
            uint32_t prev_dist = 0;
            const lzham::match_span found = lzham::match_table_at(table, pos - begin);
            for (const lzham::match* it = found.begin; it != found.end; ++it) {
                const lzham::match m = *it;
                ASSERT_GE(m.len, 2u);
                ASSERT_GT(m.len, prev_len);
                ASSERT_GT(m.dist, prev_dist);
                ASSERT_LE(m.dist, std::min(pos, settings.max_distance));
                ASSERT_LE(pos + m.len, end);
                for (uint32_t i = 0; i < m.len; ++i) {
                    ASSERT_EQ(data[pos + i], data[pos - m.dist + i]) << "position " << pos << ", byte " << i;
                }
                prev_len = m.len;
                prev_dist = m.dist;
            }
            // Lengths of 2 and 3 come only from the nearest same-prefix position.
            if (brute >= 4) {
                EXPECT_EQ(prev_len, brute) << "position " << pos;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 5000u);
}

// The state and rep distances after item `d`, as the decoder keeps them;
// returns the distance it copies from (0 for a literal).
uint32_t apply_item(lzham::lz_position_state& lz, const lzham::lz_decision& d) {
    switch (d.kind) {
        case lzham::lz_item::literal:
            lz.state = lzham::state_after_literal(lz.state);
            return 0;
        case lzham::lz_item::rep0_single:
            lz.state = lzham::state_after_rep0_single(lz.state);
            return lz.history.rep[0];
        case lzham::lz_item::rep:
            lzham::match_history_use(lz.history, d.dist);
            lz.state = lzham::state_after_rep(lz.state);
            return lz.history.rep[0];
        case lzham::lz_item::match:
            lzham::match_history_push(lz.history, d.dist);
            lz.state = lzham::state_after_full_match(lz.state);
            return d.dist;
    }
    return 0;
}

// The matches of all of `data` as one block, at a level's settings, with
// fresh models to price them.
struct found_block {
    lzham::level_settings settings;
    lzham::lz_models models = fresh_models(16, 20);
    lzham::match_finder finder;
    lzham::match_table table;
    uint32_t end;

    found_block(const bytes& data, const lzham::level_settings& ls)
        : settings(ls), end(static_cast<uint32_t>(data.size())) {
        lzham::match_finder_init(finder, settings.finder);
        lzham::match_table_prepare(table, end);
        lzham::match_finder_find_block(finder, data.data(), 0, end, table);
    }
    lzham::optimal_parser parser;
    lzham::lz_position_state lz;  // the caller applies the items

    // The items from `pos` on, by the optimal or the greedy parser; returns
    // the position after them.
    uint32_t parse(const bytes& data, uint32_t pos, bool optimal, lzham::codec_vector<lzham::lz_decision>& items) {
        const lzham::parse_context ctx{data.data(), 0, end, &table, &models};
        return optimal ? lzham::parse_optimal(parser, ctx, pos, lz, settings.parse, items)
                       : lzham::parse_greedy(ctx, pos, lz, settings.parse, items);
    }
};

// Walks the items a parser chose over a block and checks them against the
// data, keeping the rep distances as the decoder does.
void expect_items_fit(const bytes& data, bool optimal, uint32_t level, bool extreme = false) {
    found_block found(data, lzham::level_settings_for(level, 16, extreme));
    const uint32_t end = found.end;
    lzham::codec_vector<lzham::lz_decision> items;
    uint32_t pos = 0;
    while (pos < end) {
        items.clear();
        const uint32_t next = found.parse(data, pos, optimal, items);
        ASSERT_FALSE(items.empty());
        for (const lzham::lz_decision& d : items) {
            if (d.kind == lzham::lz_item::literal || d.kind == lzham::lz_item::rep0_single) {
                ASSERT_EQ(d.len, 1u);
            }
            if (d.kind == lzham::lz_item::rep) {
                ASSERT_LT(d.dist, 4u);
            }
            const uint32_t dist = apply_item(found.lz, d);
            ASSERT_LE(pos + d.len, end);
            if (dist != 0) {
                ASSERT_LE(dist, pos) << "position " << pos;
                ASSERT_LE(d.len, lzham::max_huge_match_len);
                for (uint32_t i = 0; i < d.len; ++i) {
                    ASSERT_EQ(data[pos + i], data[pos - dist + i]) << "position " << pos << ", byte " << i;
                }
            }
            pos += d.len;
        }
        ASSERT_EQ(pos, next);
    }
}

// Patches of fixed-size vertex records, each patch a copy of the one before
// with a float changed in one record of `one_in`: long copies that end a few
// bytes before a record the copy only nearly repeats.
bytes vertex_patches(uint32_t patches, uint32_t seed, uint32_t one_in = 4) {
    std::mt19937 rng(seed);
    constexpr uint32_t record_floats = 8;
    std::vector<float> patch(16 * record_floats);
    for (float& f : patch) {
        f = static_cast<float>(rng() % 1000) / 8.0f;
    }
    bytes out;
    for (uint32_t k = 0; k < patches; ++k) {
        for (size_t r = 0; r < patch.size(); r += record_floats) {
            if (rng() % one_in == 0) {
                patch[r + rng() % record_floats] += 1.0f;
            }
        }
        const auto* p = reinterpret_cast<const uint8_t*>(patch.data());
        out.insert(out.end(), p, p + patch.size() * sizeof(float));
    }
    return out;
}

TEST(LzhamCompressParse, ItemsFitTheData) {
    bytes data = lzham_test::structured_bytes(60000, 3);
    const bytes records = vertex_patches(100, 5);
    data.insert(data.end(), records.begin(), records.end());
    // Half the records changed per patch: copies of 64-191 bytes without a
    // break, so optimal-parse runs end inside them.
    const bytes busy = vertex_patches(300, 8, 2);
    data.insert(data.end(), busy.begin(), busy.end());
    data.insert(data.end(), 70000, 'z');  // one match longer than the huge-length limit
    for (uint32_t level = 0; level <= 4; ++level) {
        const bool optimal = lzham::level_settings_for(level, 16).optimal;
        expect_items_fit(data, optimal, level);
    }
    expect_items_fit(data, false, 4);
    expect_items_fit(data, true, 4, true);  // two paths kept per position
}

// The block coder codes a block's items again to try it without its
// update-rate reset: the replay must give the very bytes and models the
// first coding gave, or a stream would carry items coded against models the
// decoder never had.
TEST(LzhamCompressBlock, RecodedItemsAreTheSameBlock) {
    bytes data = lzham_test::structured_bytes(40000, 11);
    const bytes records = vertex_patches(60, 3);
    data.insert(data.end(), records.begin(), records.end());
    const uint32_t size = static_cast<uint32_t>(data.size());
    const lzham::level_settings ls = lzham::level_settings_for(4, 17);
    lzham::match_finder finder;
    lzham::match_finder_init(finder, ls.finder);
    lzham::match_table matches;
    lzham::match_table_prepare(matches, size);
    lzham::match_finder_find_block(finder, data.data(), 0, size, matches);
    for (uint32_t flush : {lzham::flush_none, lzham::flush_reset_update_rate}) {
        const lzham::lz_models start = fresh_models(17, 20);
        lzham::lz_models models = start;
        lzham::block_encoder e;
        e.settings = ls.parse;
        e.optimal = ls.optimal;
        e.record = true;
        const lzham::parse_context ctx{data.data(), 0, size, &matches, &models};
        lzham::encode_compressed_block(e, ctx, models, flush);
        const bytes first(e.coder.bits.bytes.begin(), e.coder.bits.bytes.end());
        const lzham::lz_models after_first = models;
        models = start;
        lzham::recode_compressed_block(e, ctx, models, flush);
        EXPECT_EQ(bytes(e.coder.bits.bytes.begin(), e.coder.bits.bytes.end()), first) << "flush " << flush;
        EXPECT_EQ(std::memcmp(&models.bits, &after_first.bits, sizeof models.bits), 0) << "flush " << flush;
        EXPECT_EQ(models.lit.freq, after_first.lit.freq) << "flush " << flush;
        EXPECT_EQ(models.main.len, after_first.main.len) << "flush " << flush;
    }
}

// The items the uber parse chooses for `data`, each with its position.
std::vector<std::pair<uint32_t, lzham::lz_decision>> uber_items(const bytes& data) {
    found_block found(data, lzham::level_settings_for(4, 16));
    lzham::codec_vector<lzham::lz_decision> items;
    std::vector<std::pair<uint32_t, lzham::lz_decision>> out;
    for (uint32_t pos = 0; pos < found.end;) {
        items.clear();
        found.parse(data, pos, true, items);
        for (const lzham::lz_decision& d : items) {
            out.push_back({pos, d});
            apply_item(found.lz, d);
            pos += d.len;
        }
    }
    return out;
}

// A copy longer than the finder reports (it stops comparing at 64 bytes) is
// one match of its real length, whether the parse weighs its ends (below 192
// bytes) or takes it whole.
TEST(LzhamCompressParse, UberCodesALongCopyAsOneMatch) {
    for (uint32_t copy : {65u, 100u, 191u, 192u, 700u}) {
        const bytes head = lzham_test::random_bytes(1000, copy);
        bytes data = head;
        data.insert(data.end(), head.begin() + 100, head.begin() + 100 + copy);
        const bytes after = lzham_test::random_bytes(300, copy + 1);
        data.insert(data.end(), after.begin(), after.end());
        bool found = false;
        for (const auto& [pos, d] : uber_items(data)) {
            if (pos == head.size()) {
                found = d.kind == lzham::lz_item::match && d.len == copy && d.dist == 900;
            }
        }
        EXPECT_TRUE(found) << "copy of " << copy;
    }
}

TEST(LzhamCompressPrice, BitPricesFollowTheProbability) {
    EXPECT_EQ(lzham::bit_price(1024, 0), lzham::price_one_bit);
    EXPECT_EQ(lzham::bit_price(1024, 1), lzham::price_one_bit);
    EXPECT_EQ(lzham::bit_price(512, 0), 2 * lzham::price_one_bit);
    EXPECT_EQ(lzham::bit_price(512, 1), lzham::bit_price(1536, 0));
    for (uint32_t p = 32; p < 2016; ++p) {
        EXPECT_GE(lzham::bit_price(static_cast<lzham::bit_model>(p), 0),
                  lzham::bit_price(static_cast<lzham::bit_model>(p + 1), 0));
    }
}

TEST(LzhamCompressRateReset, FirstBlockPiecesDouble) {
    EXPECT_EQ(lzham::first_piece_end(0, 262144), 8192u);
    EXPECT_EQ(lzham::first_piece_end(8192, 262144), 16384u);
    EXPECT_EQ(lzham::first_piece_end(131072, 262144), 262144u);
    EXPECT_EQ(lzham::first_piece_end(0, 5000), 5000u);
    EXPECT_EQ(lzham::first_piece_end(16384, 20000), 20000u);
}

TEST(LzhamCompressRateReset, FollowsTheRecentBlocks) {
    struct reset_case {
        const char* what;
        std::vector<lzham::coded_block_record> history;
        bool reset;
    };
    const reset_case cases[] = {
        {"no history", {}, false},
        {"after a raw block", {{400, false, false}, {1003, false, true}}, true},
        {"steady", {{400, false, false}, {410, false, false}, {390, false, false}}, false},
        {"poor on average", {{960, false, false}, {955, false, false}}, true},
        {"previous much worse than the best", {{300, false, false}, {320, false, false}, {460, false, false}}, true},
        {"just within 1.5 times the best", {{300, false, false}, {450, false, false}}, false},
        {"a recent reset holds it back", {{300, true, false}, {320, false, false}, {960, false, false}}, false},
        {"8 KiB into the stream", {{300, false, false, 8192}}, true},
        {"short of 8 KiB", {{300, false, false, 8191}}, false},
        // A block that reset counts itself: its bytes were coded after the reset.
        {"the spacing is half the input so far", {{300, false, false, 65536}, {300, true, false, 65536}}, true},
        {"short of half", {{300, false, false, 65536}, {300, true, false, 65534}}, false},
        {"256 KiB at most", {{300, false, false, 1 << 20}, {300, true, false, 262144}}, true},
        {"short of 256 KiB", {{300, false, false, 1 << 20}, {300, true, false, 262143}}, false},
        {"the reset has left the window",
         {{300, true, false},
          {300, false, false},
          {300, false, false},
          {300, false, false},
          {300, false, false},
          {300, false, false},
          {300, false, false},
          {960, false, false}},
         true},
    };
    for (const auto& c : cases) {
        lzham::recent_blocks recent;
        for (const auto& r : c.history) {
            lzham::recent_blocks_add(recent, r);
        }
        EXPECT_EQ(lzham::should_reset_update_rate(recent), c.reset) << c.what;
    }
}

}  // namespace
