// What the decoder builds for itself: the code lengths of a table rebuild
// (against a plain, node-by-node construction), the look-up tables (every
// code decodes to its symbol, built lazily; the shortcut for reset tables
// builds the same as the general build) and match copies in whole chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "codec/common/lzham_huffman.h"
#include "codec/common/lzham_model.h"
#include "codec/decompress/lzham_bitreader.h"
#include "codec/decompress/lzham_decompress_window.h"
#include "codec/decompress/lzham_huffman_decoder.h"

namespace lzham {
namespace {

// The two-queue construction with explicit nodes: leaves sorted by
// (frequency, symbol), a leaf wins a tie against an internal node, and the
// depths, counted per level, go to the symbols from the most frequent on.
std::vector<uint32_t> plain_tree_lengths(const std::vector<uint16_t>& freq) {
    const uint32_t n = static_cast<uint32_t>(freq.size());
    std::vector<uint32_t> leaves(n);
    for (uint32_t s = 0; s < n; ++s) {
        leaves[s] = s;
    }
    std::stable_sort(leaves.begin(), leaves.end(), [&](uint32_t a, uint32_t b) { return freq[a] < freq[b]; });
    struct node {
        uint64_t weight;
        int32_t left;  // node index, or -1 - leaf position
        int32_t right;
    };
    std::vector<node> internal;
    size_t leaf = 0;
    size_t front = 0;
    auto take = [&]() {
        const bool leaf_left = leaf < n;
        const bool node_left = front < internal.size();
        if (leaf_left && (!node_left || freq[leaves[leaf]] <= internal[front].weight)) {
            const size_t i = leaf++;
            return std::pair<uint64_t, int32_t>{freq[leaves[i]], -1 - static_cast<int32_t>(i)};
        }
        const size_t i = front++;
        return std::pair<uint64_t, int32_t>{internal[i].weight, static_cast<int32_t>(i)};
    };
    for (uint32_t k = 0; k + 1 < n; ++k) {
        const auto [wa, a] = take();
        const auto [wb, b] = take();
        internal.push_back({wa + wb, a, b});
    }
    std::vector<uint32_t> per_depth(2 * n + 1, 0);
    std::vector<std::pair<int32_t, uint32_t>> stack = {{static_cast<int32_t>(internal.size()) - 1, 0}};
    while (!stack.empty()) {
        const auto [at, depth] = stack.back();
        stack.pop_back();
        if (at < 0) {
            ++per_depth[depth];
            continue;
        }
        stack.push_back({internal[static_cast<size_t>(at)].left, depth + 1});
        stack.push_back({internal[static_cast<size_t>(at)].right, depth + 1});
    }
    std::vector<uint32_t> len(n);
    uint32_t depth = 0;
    for (uint32_t k = n; k-- > 0;) {
        while (per_depth[depth] == 0) {
            ++depth;
        }
        --per_depth[depth];
        len[leaves[k]] = depth;
    }
    return len;
}

// Frequency tables as a decoder meets them: flat ones with a few counts
// (early rebuilds), skewed ones, wide ranges past one byte, deep trees.
std::vector<std::vector<uint16_t>> frequency_tables() {
    std::mt19937 rng(27);
    std::vector<std::vector<uint16_t>> tables;
    for (uint32_t n : {2u, 3u, 16u, 31u, 32u, 33u, 250u, 256u, 257u, 330u, 522u}) {
        for (int kind = 0; kind < 6; ++kind) {
            std::vector<uint16_t> f(n, 1);
            switch (kind) {
                case 0:
                    break;
                case 1:
                    for (int i = 0; i < 16; ++i) {
                        ++f[rng() % n];
                    }
                    break;
                case 2:
                    for (uint16_t& v : f) {
                        v = static_cast<uint16_t>(1 + rng() % 200);
                    }
                    break;
                case 3:
                    for (uint16_t& v : f) {
                        v = static_cast<uint16_t>(1 + (rng() % 50 == 0 ? rng() % 30000 : rng() % 3));
                    }
                    break;
                case 4: {
                    std::geometric_distribution<int> g(0.05);
                    for (int i = 0; i < 20000; ++i) {
                        uint16_t& v = f[static_cast<uint32_t>(g(rng)) % n];
                        v = static_cast<uint16_t>(std::min(v + 1, 65535));
                    }
                    break;
                }
                default: {
                    uint32_t a = 1;
                    uint32_t b = 1;
                    for (uint32_t i = 0; i < n && i < 25; ++i) {
                        f[i] = static_cast<uint16_t>(std::min(a, 65535u));
                        const uint32_t c = a + b;
                        a = b;
                        b = c;
                    }
                    break;
                }
            }
            tables.push_back(f);
        }
    }
    return tables;
}

TEST(RebuildLengths, MatchThePlainConstruction) {
    for (const std::vector<uint16_t>& f : frequency_tables()) {
        SCOPED_TRACE(testing::Message() << "n=" << f.size() << " f[0]=" << f[0]);
        const uint32_t n = static_cast<uint32_t>(f.size());
        std::vector<uint32_t> tree(n);
        huffman_tree_code_lengths(f.data(), n, tree.data());
        EXPECT_EQ(tree, plain_tree_lengths(f));

        // Within 16 bits the rebuild keeps the tree's lengths as they are.
        std::vector<uint8_t> len(n);
        huffman_build_code_lengths(f.data(), n, len.data());
        if (*std::max_element(tree.begin(), tree.end()) <= huffman_max_code_len) {
            EXPECT_TRUE(std::equal(tree.begin(), tree.end(), len.begin()));
        } else {
            std::vector<uint8_t> limited(n);
            huffman_limit_code_lengths(tree.data(), n, limited.data());
            EXPECT_EQ(len, limited);
        }
    }
}

// A model with the lengths the rebuild gives `freq`.
huffman_model model_of(const std::vector<uint16_t>& freq, uint32_t interval) {
    huffman_model m;
    huffman_model_init(m, static_cast<uint32_t>(freq.size()), table_update_settings{});
    std::copy(freq.begin(), freq.end(), m.freq.begin());
    huffman_build_code_lengths(m.freq.data(), m.num_symbols, m.len.data());
    huffman_canonical_codes(m.len.data(), m.num_symbols, m.code.data());
    m.interval = interval;
    return m;
}

// Decodes every symbol from its canonical code, the decoder left out of
// date first so that the first look-up builds it.
void expect_every_code_decodes(huffman_decoder& d, const huffman_model& m, bool reset) {
    huffman_decoder_invalidate(d, reset);
    for (uint32_t s = 0; s < m.num_symbols; ++s) {
        const uint32_t l = m.len[s];
        uint8_t bytes[16] = {};
        // The code, left-aligned, then ones: bits after a code must not matter.
        const uint64_t word = (uint64_t{m.code[s]} << (64 - l)) | (~uint64_t{0} >> l);
        for (int i = 0; i < 8; ++i) {
            bytes[i] = static_cast<uint8_t>(word >> (56 - 8 * i));
        }
        bit_reader r;
        r.next = bytes;
        r.end = bytes + sizeof bytes;
        bitreader_refill(r);
        const uint32_t count_before = r.count;
        ASSERT_EQ(huffman_decode_buffered(r, d, m), s) << "symbol " << s << " of " << m.num_symbols;
        ASSERT_EQ(count_before - r.count, l) << "symbol " << s;
    }
    EXPECT_EQ(d.pending, huffman_decoder_pending::none);
}

TEST(DecoderTables, EveryCodeDecodesToItsSymbolAtBothTableSizes) {
    for (const std::vector<uint16_t>& f : frequency_tables()) {
        if (f.size() < 16) {
            continue;  // tables of the format have 16 symbols or more
        }
        for (uint32_t interval : {16u, 4096u}) {
            SCOPED_TRACE(testing::Message() << "n=" << f.size() << " interval=" << interval);
            const huffman_model m = model_of(f, interval);
            huffman_decoder d;
            expect_every_code_decodes(d, m, false);
        }
    }
}

TEST(DecoderTables, ResetShortcutBuildsWhatTheGeneralBuildDoes) {
    std::vector<uint32_t> sizes = {distlsb_symbols, largelen_symbols, lit_symbols, replen_symbols, 17, 64, 511};
    for (uint32_t log2 = min_dict_log2; log2 <= 29; ++log2) {
        sizes.push_back(main_symbols(log2));
    }
    for (uint32_t n : sizes) {
        SCOPED_TRACE(n);
        huffman_model m;
        huffman_model_init(m, n, table_update_settings{});
        huffman_decoder general;
        huffman_decoder shortcut;
        huffman_decoder_build(general, m);
        huffman_decoder_build_reset(shortcut, m);
        ASSERT_EQ(general.table_bits, shortcut.table_bits);
        EXPECT_EQ(general.lookup_shift, shortcut.lookup_shift);
        EXPECT_TRUE(std::equal(general.lookup.begin(), general.lookup.begin() + (1u << general.table_bits),
                               shortcut.lookup.begin()));
        EXPECT_EQ(general.limit, shortcut.limit);
        EXPECT_EQ(general.first_code, shortcut.first_code);
        EXPECT_EQ(general.first_index, shortcut.first_index);
        EXPECT_TRUE(std::equal(general.sorted.begin(), general.sorted.begin() + n, shortcut.sorted.begin()));
        expect_every_code_decodes(shortcut, m, true);
    }
}

TEST(MatchCopies, ChunkedCopiesRepeatThePatternAndStayWithinTheSlack) {
    constexpr size_t before = 64;
    for (size_t dist = 1; dist <= 40; ++dist) {
        for (size_t len : {size_t{1}, size_t{2}, size_t{7}, size_t{8}, size_t{15}, size_t{16}, size_t{17}, size_t{31},
                           size_t{33}, size_t{100}, size_t{257}}) {
            SCOPED_TRACE(testing::Message() << "dist=" << dist << " len=" << len);
            std::vector<uint8_t> expected(before + len + copy_match_overwrite_slack + 8, 0xEE);
            for (size_t i = 0; i < before; ++i) {
                expected[i] = static_cast<uint8_t>(i * 37 + 11);
            }
            std::vector<uint8_t> exact = expected;
            std::vector<uint8_t> chunked = expected;
            for (size_t i = 0; i < len; ++i) {
                expected[before + i] = expected[before + i - dist];
            }
            copy_match_exact(exact.data() + before, dist, len);
            copy_match_overwriting(chunked.data() + before, dist, len);
            EXPECT_EQ(exact, expected);
            EXPECT_TRUE(
                std::equal(expected.begin(), expected.begin() + static_cast<ptrdiff_t>(before + len), chunked.begin()));
            // Past the slack nothing was touched.
            const size_t limit = before + len + copy_match_overwrite_slack - 1;
            EXPECT_TRUE(std::all_of(chunked.begin() + static_cast<ptrdiff_t>(limit), chunked.end(),
                                    [](uint8_t b) { return b == 0xEE; }));
        }
    }
}

}  // namespace
}  // namespace lzham
