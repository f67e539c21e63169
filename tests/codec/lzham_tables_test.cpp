// The shared model code against the worked values of the format description:
// code-length construction and limiting, canonical codes, reset tables,
// rebuild schedule, position slots and the zlib-style header.
#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <vector>

#include "codec/common/lzham_adler32.h"
#include "codec/common/lzham_huffman.h"
#include "codec/common/lzham_model.h"
#include "codec/common/lzham_zlib_header.h"

namespace lzham {
namespace {

// Feeds fixed inputs to the codec's model code and compares the tables, schedules and checksums
// with exact numbers. This helper gives the limited code lengths, while tests that need the depths
// before limiting call huffman_tree_code_lengths themselves. The model tests initialise a table,
// then count symbols or rebuild it, and read its fields directly. Each test makes its own tables
// and random generators with fixed seeds, so the order of the tests does not matter and failures
// repeat. For Adler-32 the expected values come from zlib.
std::vector<uint8_t> lengths_of(const std::vector<uint16_t>& freq) {
    std::vector<uint8_t> len(freq.size());
    huffman_build_code_lengths(freq.data(), static_cast<uint32_t>(freq.size()), len.data());
    return len;
}

TEST(HuffmanLengths, TiesGoToTheLeaf) {
    // 1 + 1 makes a node of weight 2 that ties with the two leaves of weight 2. Taking the leaves
    // first pairs them, which gives four 2-bit codes; taking the node first would give lengths 3,
    // 3, 2, 1.
    EXPECT_EQ(lengths_of({1, 1, 2, 2}), (std::vector<uint8_t>{2, 2, 2, 2}));
    EXPECT_EQ(lengths_of({3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3}),
              (std::vector<uint8_t>{5, 6, 5, 6, 4, 3, 5, 4, 4, 5, 4, 3, 3, 4, 3, 5}));
}

TEST(HuffmanLengths, LongCodesAreLimitedTo16Bits) {
    // With Fibonacci frequencies each merge joins the node made so far with the next leaf, so the
    // tree is a chain and 20 symbols reach depth 19.
    const std::vector<uint16_t> fib = {1,  1,   2,   3,   5,   8,   13,   21,   34,   55,
                                       89, 144, 233, 377, 610, 987, 1597, 2584, 4181, 6765};
    std::vector<uint32_t> tree(fib.size());
    huffman_tree_code_lengths(fib.data(), 20, tree.data());
    EXPECT_EQ(tree, (std::vector<uint32_t>{19, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    const std::vector<uint8_t> len = lengths_of(fib);
    // Limiting changes only the seven rarest symbols. Six codes of 16 bits and one of 15 fill
    // 8/65536 of the code space, exactly what the lengths 13 down to 1 leave free, so the code
    // stays complete.
    EXPECT_EQ(len, (std::vector<uint8_t>{16, 16, 16, 16, 16, 16, 15, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));

    std::vector<uint16_t> code(20);
    huffman_canonical_codes(len.data(), 20, code.data());
    // Shorter codes come first and start at zero. The six 16-bit codes are the last ones, and
    // symbol 0 takes the first of them, which ends in 010.
    EXPECT_EQ(code[19], 0b0);
    EXPECT_EQ(code[18], 0b10);
    EXPECT_EQ(code[0], 0b1111111111111010);
}

TEST(HuffmanReset, FlatCodesFavourHighSymbols) {
    // Rate 0 selects the default, which has the same settings as rate 8.
    const table_update_settings rate8 = table_update_settings_from_params(0, 0, 0);
    huffman_model replen;
    huffman_model_init(replen, replen_symbols, rate8);
    // Symbols 0 and 1 get the longer codes. The 8-bit codes start at symbol 2, so symbol 200 has
    // code 198, and the 9-bit codes start at 255 * 2 = 510.
    EXPECT_EQ(replen.len[0], 9);
    EXPECT_EQ(replen.code[0], 0b111111110);
    EXPECT_EQ(replen.code[1], 0b111111111);
    EXPECT_EQ(replen.len[2], 8);
    EXPECT_EQ(replen.code[200], 198);

    huffman_model largelen;
    huffman_model_init(largelen, largelen_symbols, rate8);
    // Symbols 244 to 249 take the six 7-bit codes 0 to 5. The 8-bit codes then start at 6 * 2 = 12
    // with symbol 0, so symbol 68 has 12 + 68 = 80.
    EXPECT_EQ(largelen.len[244], 7);
    EXPECT_EQ(largelen.code[244], 0);
    EXPECT_EQ(largelen.code[249], 5);
    EXPECT_EQ(largelen.len[243], 8);
    EXPECT_EQ(largelen.code[68], 80);
}

// dict log2, slots, MAIN symbols, code of MAIN symbol 0 after a reset and its
// length, interval cap at rate 8.
struct main_table_case {
    uint32_t dict_log2, slots, symbols, end_code, end_len, cap;
};

TEST(HuffmanReset, MainTablePerDictionarySize) {
    // In each row the symbols are 8 * slots - 6 and the cap is (symbols + 6) * 64, held to 32767
    // in the last row. For 2^21 that is 330 symbols and 336 * 64 = 21504. There 512 - 330 = 182
    // symbols get 8 bits, so the first 9-bit code, that of symbol 0, is 364.
    const main_table_case cases[] = {
        {15, 30, 234, 0b00101100, 8, 15360},    {16, 32, 250, 0b00001100, 8, 16384},
        {17, 34, 266, 0b111101100, 9, 17408},   {18, 36, 282, 0b111001100, 9, 18432},
        {19, 38, 298, 0b110101100, 9, 19456},   {20, 40, 314, 0b110001100, 9, 20480},
        {21, 42, 330, 0b101101100, 9, 21504},   {22, 44, 346, 0b101001100, 9, 22528},
        {23, 46, 362, 0b100101100, 9, 23552},   {24, 48, 378, 0b100001100, 9, 24576},
        {25, 50, 394, 0b011101100, 9, 25600},   {26, 52, 410, 0b011001100, 9, 26624},
        {27, 54, 426, 0b010101100, 9, 27648},   {28, 58, 458, 0b001101100, 9, 29696},
        {29, 66, 522, 0b1111101100, 10, 32767},
    };
    for (const main_table_case& c : cases) {
        SCOPED_TRACE(c.dict_log2);
        EXPECT_EQ(num_position_slots(c.dict_log2), c.slots);
        EXPECT_EQ(main_symbols(c.dict_log2), c.symbols);
        // Together these two checks say that the slots are just enough: the last one starts inside
        // the dictionary and the next would start at or beyond its end. For 2^29 this reads
        // base[66], one entry past the last slot.
        EXPECT_GE(position_slots.base[c.slots], 1u << c.dict_log2);
        EXPECT_LT(position_slots.base[c.slots - 1], 1u << c.dict_log2);
        lz_models m;
        lz_models_init(m, c.dict_log2, table_update_settings_from_params(8, 0, 0));
        EXPECT_EQ(m.main.num_symbols, c.symbols);
        EXPECT_EQ(m.main.len[0], c.end_len);
        EXPECT_EQ(m.main.code[0], c.end_code);
        EXPECT_EQ(m.main.max_interval, c.cap);
    }
}

std::vector<uint32_t> intervals(uint32_t num_symbols, const table_update_settings& s, int rebuilds) {
    huffman_model m;
    huffman_model_init(m, num_symbols, s);
    // The starting interval is the first entry, so the result has one more value than there were
    // rebuilds. No symbols are counted in between, as the schedule is what matters here.
    std::vector<uint32_t> out{m.interval};
    for (int i = 0; i < rebuilds; ++i) {
        huffman_model_rebuild(m);
        out.push_back(m.interval);
    }
    return out;
}

TEST(HuffmanSchedule, IntervalsGrowToTheCap) {
    const table_update_settings rate8 = table_update_settings_from_params(8, 0, 0);
    // Each rebuild multiplies the interval by the slow rate / 32, here 64 / 32 = 2, until it meets
    // the cap of (256 + 6) * 64 = 16768.
    EXPECT_EQ(intervals(256, rate8, 12),
              (std::vector<uint32_t>{16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 16768, 16768}));
    // Small tables have a floor in the cap: 16 symbols are treated like 24, giving (24 + 6) * 64 =
    // 1920.
    EXPECT_EQ(intervals(16, rate8, 8), (std::vector<uint32_t>{16, 32, 64, 128, 256, 512, 1024, 1920, 1920}));
    EXPECT_EQ(intervals(256, table_update_settings_from_params(1, 0, 0), 3), (std::vector<uint32_t>{16, 16, 16, 16}));
    // Rate 20 grows by 384 / 32 = 12 each time: 16, 192, 2304, 27648. The next step is held at
    // 32767.
    EXPECT_EQ(intervals(256, table_update_settings_from_params(20, 0, 0), 5),
              (std::vector<uint32_t>{16, 192, 2304, 27648, 32767, 32767}));
}

TEST(HuffmanSchedule, SettingsFromRateOrOverrides) {
    struct settings_case {
        uint32_t rate, max_interval, slow_rate, want_m, want_s;
    };
    // Rates above 20 act as 20. One non-zero override turns the rate off for both values, so {5,
    // 100, 0} gives 100 and 0, not 100 and the slow rate of rate 5.
    const settings_case cases[] = {
        {0, 0, 0, 64, 64},     {8, 0, 0, 64, 64},     {1, 0, 0, 4, 32},    {9, 0, 0, 98, 80},
        {20, 0, 0, 2048, 384}, {99, 0, 0, 2048, 384}, {5, 100, 0, 100, 0}, {5, 0, 40, 0, 40},
    };
    for (const settings_case& c : cases) {
        const table_update_settings s = table_update_settings_from_params(c.rate, c.max_interval, c.slow_rate);
        EXPECT_EQ(s.max_update_interval, c.want_m) << c.rate;
        EXPECT_EQ(s.slow_rate, c.want_s) << c.rate;
    }
    // Zero inside a table means 64, and the growth factor is at least 32.
    huffman_model m;
    huffman_model_init(m, 256, {0, 10});
    // The replacement for zero happens when a table is set up, not in the settings, so an override
    // of the slow rate alone still gets a usable cap.
    EXPECT_EQ(m.max_interval, 262u * 64);
    EXPECT_EQ(m.growth, 32u);
}

TEST(HuffmanSchedule, ResetUpdateRateKeepsCodesAndShortensCountdown) {
    huffman_model m;
    huffman_model_init(m, 16, table_update_settings_from_params(8, 0, 0));
    for (uint32_t i = 0; i < 16; ++i) {
        huffman_model_count(m, 3);  // the 16th rebuilds
    }
    // Taken after the rebuild, when the interval has already grown from 16 to 32.
    const auto code_before = m.code;
    const uint16_t f3 = m.freq[3];
    huffman_model_reset_update_rate(m);
    // Halving rounds up, so a frequency of 1 stays 1 and no symbol drops to zero.
    EXPECT_EQ(m.freq[3], (f3 + 1) / 2);
    EXPECT_EQ(m.countdown, 8u);
    EXPECT_EQ(m.interval, 8u);
    // The codes must stay as they were although the frequencies changed; new ones come only with
    // the next rebuild, now 8 symbols away.
    EXPECT_EQ(m.code, code_before);
    // A fresh table (total = n) is not halved.
    huffman_model fresh;
    huffman_model_init(fresh, 16, table_update_settings_from_params(8, 0, 0));
    huffman_model_reset_update_rate(fresh);
    EXPECT_EQ(fresh.freq[0], 1);
    EXPECT_EQ(fresh.countdown, 8u);
}

TEST(PositionSlots, EveryBoundaryMapsBack) {
    // Slot 29 starts at 2^14 + 2^13 and spans 2^13 distances, ending at 32767, so it is the last
    // slot a 2^15 dictionary needs. From slot 52 to 65 the extra bits stay at 25, and those 14
    // slots reach from 2^26 to 2^29.
    EXPECT_EQ(position_slots.base[29], 24576u);
    EXPECT_EQ(position_slots.extra_bits[29], 13);
    EXPECT_EQ(position_slots.base[52], 67108864u);
    EXPECT_EQ(position_slots.extra_bits[65], 25);
    EXPECT_EQ(position_slots.base[66], 1u << 29);
    // Checks the first and last distance of each slot from 1 up, for slot 29 these are 24576 and
    // 32767, so an error of one at either edge shows.
    for (uint32_t s = 1; s < max_position_slots; ++s) {
        const uint32_t first = position_slots.base[s];
        const uint32_t last = first + (1u << position_slots.extra_bits[s]) - 1;
        EXPECT_EQ(distance_slot(first), s);
        EXPECT_EQ(distance_slot(last), s);
    }
}

TEST(LengthsAndStates, HugeLengthFieldsAndTransitions) {
    // The length ranges start at 258, 514, 1538 and 5634, and the fields take 9, 12, 15 and 19
    // bits. The offset from the start of the range sits below the prefix: 1537 is 1023 past 514,
    // which fills the ten offset bits.
    EXPECT_EQ(huge_length_field(258).value, 0u);
    EXPECT_EQ(huge_length_field(258).bits, 9u);
    EXPECT_EQ(huge_length_field(514).value, 0b10u << 10);
    EXPECT_EQ(huge_length_field(1537).value, (0b10u << 10) | 1023);
    EXPECT_EQ(huge_length_field(1538).bits, 15u);
    EXPECT_EQ(huge_length_field(65536).value, (0b111u << 16) | (65536 - 5634));
    EXPECT_EQ(huge_length_field(65536).bits, 19u);

    // A literal leads to states 0 to 6 and a match of some kind to 7 to 11, so the test s < 7
    // tells whether the last item was a literal.
    const uint32_t after_literal[12] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5};
    for (uint32_t s = 0; s < num_states; ++s) {
        EXPECT_EQ(state_after_literal(s), after_literal[s]);
        EXPECT_EQ(state_after_full_match(s), s < 7 ? 7u : 10u);
        EXPECT_EQ(state_after_rep(s), s < 7 ? 8u : 11u);
        EXPECT_EQ(state_after_rep0_single(s), s < 7 ? 9u : 11u);
    }
    bit_model p = bit_model_initial;
    bit_model_update(p, 0);
    // A 0 bit raises the estimate by 32 and a 1 bit lowers it by 32, so the value follows the
    // likelihood of a zero.
    EXPECT_EQ(p, 1056);
    p = bit_model_initial;
    bit_model_update(p, 1);
    EXPECT_EQ(p, 992);
}

TEST(ZlibHeader, MatchesTheReadyMadeBytes) {
    // The two bytes read as a big-endian number must divide by 31: 0x0E88 is 3720 = 31 * 120. The
    // top two bits of the second byte hold the level, and bit 5 marks a seed, which also changes
    // the check bits, as 0xCD and 0xEC show.
    EXPECT_EQ(make_zlib_header(15, 2, false).cmf, 0x0E);
    EXPECT_EQ(make_zlib_header(15, 2, false).flg, 0x88);
    EXPECT_EQ(make_zlib_header(17, 3, false).flg, 0xDD);
    EXPECT_EQ(make_zlib_header(21, 3, false).flg, 0xCD);
    EXPECT_EQ(make_zlib_header(21, 3, true).flg, 0xEC);
    EXPECT_EQ(make_zlib_header(29, 0, true).flg, 0x31);
    for (uint32_t d = 15; d <= 29; ++d) {
        for (uint32_t level = 0; level < 4; ++level) {
            const zlib_header h = make_zlib_header(d, level, level == 1);
            EXPECT_TRUE(zlib_header_valid(h));
            EXPECT_EQ(zlib_header_dict_log2(h), d);
            EXPECT_EQ(zlib_header_has_seed(h), level == 1);
        }
    }
}

TEST(Adler32, MatchesZlibAtEverySplit) {
    std::mt19937 rng(7);
    std::vector<uint8_t> data(20000);
    for (uint8_t& b : data) {
        b = static_cast<uint8_t>(rng() % 7 == 0 ? 255 : rng());
    }
    EXPECT_EQ(adler32_update(adler32_initial, data.data(), 0), 1u);
    // 5552 is the block length after which zlib must reduce its sums to keep them within 32 bits,
    // so the sizes go just below, onto and past it, and to twice that.
    for (size_t size : {1u, 15u, 16u, 17u, 5551u, 5552u, 5553u, 11104u, 20000u}) {
        const uint32_t want = static_cast<uint32_t>(adler32(1, data.data(), static_cast<uInt>(size)));
        EXPECT_EQ(adler32_update(adler32_initial, data.data(), size), want) << size;
        // Continuing from a split point gives the same sum.
        const size_t split = size / 3;
        EXPECT_EQ(
            adler32_update(adler32_update(adler32_initial, data.data(), split), data.data() + split, size - split),
            want)
            << size;
    }
    // Bytes of 255 make the sums grow fastest, which would show a reduction that comes too late.
    std::vector<uint8_t> ones(100000, 0xFF);
    EXPECT_EQ(adler32_update(adler32_initial, ones.data(), ones.size()),
              static_cast<uint32_t>(adler32(1, ones.data(), static_cast<uInt>(ones.size()))));
}

// Tables of many sizes and shapes (the larger ones take the radix-sort path)
// give complete codes that respect the frequency order.
TEST(HuffmanLengths, KraftSumIsExactlyOneForRandomTables) {
    std::mt19937 rng(3);
    for (uint32_t n : {2u, 3u, 16u, 33u, 250u, 257u, 522u}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<uint16_t> freq(n);
            for (uint16_t& f : freq) {
                // Even rounds draw from 1 to 8 and so are full of ties, odd rounds spread up to
                // 3000. The 1 added keeps each frequency above zero.
                f = static_cast<uint16_t>(1 + (round % 2 == 0 ? rng() % 8 : rng() % 3000));
            }
            const std::vector<uint8_t> len = lengths_of(freq);
            uint64_t kraft = 0;
            for (uint8_t l : len) {
                ASSERT_GE(l, 1);
                ASSERT_LE(l, 16);
                // Counts code space in units of 2^-16: a 16-bit code takes 1 and a 1-bit code
                // 32768. A sum below 65536 would leave unused codes, one above it would make codes
                // overlap.
                kraft += uint64_t{1} << (16 - l);
            }
            EXPECT_EQ(kraft, uint64_t{1} << 16) << n;
            // Before limiting, a more frequent symbol never gets a longer code.
            std::vector<uint32_t> tree(n);
            huffman_tree_code_lengths(freq.data(), n, tree.data());
            for (uint32_t a = 0; a < n; ++a) {
                for (uint32_t b = 0; b < n; ++b) {
                    // Among equal frequencies the higher symbol must not have the longer code, the
                    // same rule that gives the low symbols the long codes in the reset tables.
                    if (freq[a] > freq[b] || (freq[a] == freq[b] && a > b)) {
                        ASSERT_LE(tree[a], tree[b]);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace lzham
