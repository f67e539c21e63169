// The decoder on hand-made streams: the worked examples of the format, every
// flush type in sync and compressed blocks, table settings, dictionary sizes,
// huge lengths, far distances, ring wrap-around, seeds, and the API's
// failure statuses.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/codec/lzham_decompress_test_writer.h"
#include "tests/codec/lzham_test_support.h"

namespace lzham_test {
namespace {

// Copies the characters alone, without the string's terminating zero, so text("abc") is three
// bytes.
bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

// Word-like bytes with a skewed alphabet, so the tables rebuild with
// interesting lengths.
bytes wordy(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    bytes out;
    // A pass adds one byte or, when r is a multiple of 5, two, so the loop can overshoot n by one;
    // the resize below trims that.
    while (out.size() < n) {
        const uint32_t r = rng();
        // The product is 0 whenever r divides by 3 or by 7, about three draws in seven, so 'a' and
        // 'b' dominate. The largest value is 6 * 2 + 1 = 13, which keeps the letters within 'a' to
        // 'n'.
        out.push_back(static_cast<uint8_t>('a' + (r % 7) * (r % 3) + (r >> 8) % 2));
        if (r % 5 == 0) {
            out.push_back(' ');
        }
    }
    out.resize(n);
    return out;
}

// Bytes over the full 0 to 255 range. The generator's sequence is fixed by the C++ standard, so a
// seed gives the same bytes on every platform and a failure can be repeated.
bytes random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    bytes out(n);
    for (uint8_t& b : out) {
        b = static_cast<uint8_t>(rng());
    }
    return out;
}

lzham_decompress_params plain_params(uint32_t dict_log2, uint32_t rate = 8, uint32_t flags = 0) {
    return decompress_params(dict_log2, rate, LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 | flags);
}

// A mixed compressed block: literals, full matches near and far, every rep
// kind, and a partial state reset in the middle.
void mixed_items(stream_writer& w, uint32_t seed, size_t literals = 600) {
    // These literals must come first: the next match reaches back 100 bytes, and when a block
    // opens the stream there is no other history. One call yields 1.5 * literals + 287 bytes, 1187
    // for the default 600.
    w.literals(wordy(literals, seed));
    w.full_match(12, 100);
    w.literal('x');
    // A second distance after 100, so that the rep slots differ and picking the wrong slot copies
    // the wrong bytes.
    w.full_match(3, 7);
    w.rep_match(1, 20);
    w.rep_match(0, 1);
    w.rep_match(2, 9);
    w.literal('y');
    w.rep_match(3, 4);
    w.rep_match(0, 31);
    // Forgets the recent distances in the middle of a block. A decoder that ignored it would use
    // an older distance for the next rep match and produce different bytes.
    w.partial_state_reset();
    w.rep_match(0, 5);  // rep0 is 1 again
    w.literals(wordy(literals / 2, seed + 1));
    // The distance equals the length of the literal run just written, so the copy starts at that
    // run's first byte: with 600 literals, 300 back.
    w.full_match(200, static_cast<uint32_t>(literals / 2));
}

// The expected bytes are spelled out rather than taken from the writer, so the writer and the
// decoder are each held to the same fixed data and cannot agree on a shared mistake.
TEST(DecompressHandMade, WorkedExamplesMatchTheWriterAndDecode) {
    // Five header bytes, the five letters, then the end block: 0xC0 and the Adler-32 of the
    // output, 0x062C0215, highest byte first. The compressed form of the same text ends in the
    // same five bytes.
    const bytes hello_raw = {0x80, 0x00, 0x01, 0x01, 0x00, 0x68, 0x65, 0x6C, 0x6C, 0x6F, 0xC0, 0x06, 0x2C, 0x02, 0x15};
    const bytes hello_comp = {0x48, 0x62, 0x80, 0x00, 0x06, 0x86, 0x56, 0xC0,
                              0x30, 0x02, 0xC0, 0xC0, 0x06, 0x2C, 0x02, 0x15};
    const bytes ab_comp = {0x45, 0xE5, 0x80, 0x00, 0x06, 0x16, 0x26, 0x13,
                           0xD5, 0x02, 0xC0, 0xC0, 0xD2, 0x74, 0x1E, 0x79};

    stream_writer raw(15);
    raw.raw_block(text("hello"));
    raw.end_block();
    EXPECT_EQ(raw.bytes(), hello_raw);

    stream_writer comp(15);
    comp.begin_compressed();
    comp.literals(text("hel"));
    // No full match has come yet, so rep0 still has its starting distance of 1 and this copies the
    // second 'l' from the first.
    comp.rep_match(0, 1);
    comp.literal('o');
    comp.end_compressed();
    comp.end_block();
    EXPECT_EQ(comp.bytes(), hello_comp);

    stream_writer ab(15);
    ab.begin_compressed();
    ab.literals(text("aba"));
    // The length exceeds the distance, so the match reads bytes it has itself just written: "aba"
    // grows by "baba..." to 3 + 77 = 80 bytes.
    ab.full_match(77, 2);
    ab.end_compressed();
    ab.end_block();
    EXPECT_EQ(ab.bytes(), ab_comp);
    EXPECT_EQ(ab.output().size(), 80u);

    expect_decodes(plain_params(15), hello_raw, text("hello"));
    expect_decodes(plain_params(15), hello_comp, text("hello"));
    expect_decodes(plain_params(15), ab_comp, ab.output());
    // The zlib-style form: header bytes in front.
    bytes with_header = {0x0E, 0x88};
    // Read as one number the header is 0x0E88 = 3720 = 31 * 120, and a zlib-style header must be a
    // multiple of 31.
    with_header.insert(with_header.end(), ab_comp.begin(), ab_comp.end());
    expect_decodes(plain_params(15, 8, LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM), with_header, ab.output());
    // An end block alone is a valid stream with no output; its checksum is 1, the Adler-32 of zero
    // bytes.
    expect_decodes(plain_params(15), {0xC0, 0x00, 0x00, 0x00, 0x01}, {});
}

// Two compressed blocks around a sync block of each flush type (or a flush
// type in the second block's header). Flush types 1 and 2 change the models,
// so the same stream with the flush type cleared must not decode.
TEST(DecompressHandMade, FlushTypesInSyncAndCompressedBlocks) {
    for (bool in_sync_block : {true, false}) {
        for (uint32_t flush = 0; flush < 4; ++flush) {
            SCOPED_TRACE(testing::Message() << (in_sync_block ? "sync block " : "comp block ") << flush);
            stream_writer w(16);
            w.begin_compressed();
            // The long literal run moves the models well away from their starting state. Without
            // that, a reset would change little and the cleared stream might still decode.
            mixed_items(w, 1, 3000);
            w.end_compressed();
            w.raw_block(text("between"));
            // The raw block ends on a byte boundary, so this count is also the index of the next
            // block's first byte.
            size_t flush_byte = w.bytes_written();
            if (in_sync_block) {
                w.sync_block(flush);
                w.begin_compressed();
            } else {
                flush_byte += 4;  // block type, 4 arithmetic bytes, then the flush type
                w.begin_compressed(flush);
            }
            mixed_items(w, 2, 3000);
            w.end_compressed();
            w.end_block();
            expect_decodes(plain_params(16), w.bytes(), w.output());

            if (flush == 1 || flush == 2) {
                bytes cleared = w.bytes();
                // In a compressed block the flush type follows 2 type bits and 32 arithmetic bits,
                // so it starts at bit 34: byte 4, third bit from the top, which 0xCF clears with
                // its neighbour. In a sync block it follows the type bits directly; 0x0F clears
                // those too, but they are already zero for that block type.
                cleared[flush_byte] &= in_sync_block ? 0x0F : 0xCF;
                expect_not_decodes(plain_params(16), cleared, w.output());
            }
        }
    }
}

// The stream does not carry the table update settings, so writer and decoder must be given equal
// ones. Each setting is tested both ways: the right one decodes, a different one does not, which
// shows that it has an effect.
TEST(DecompressHandMade, EveryTableUpdateRateAndBothOverrides) {
    for (uint32_t rate = 1; rate <= 20; ++rate) {
        SCOPED_TRACE(rate);
        stream_writer w(17, lzham::table_update_settings_from_params(rate, 0, 0));
        w.begin_compressed();
        mixed_items(w, rate, 4000);
        w.end_compressed();
        w.end_block();
        expect_decodes(plain_params(17, rate), w.bytes(), w.output());
        // At rate 8 the comparison decoder would have the very settings the stream was written
        // with, and would rightly succeed.
        if (rate != 8) {
            expect_not_decodes(plain_params(17, 8), w.bytes(), w.output());
        }
    }

    // Zero leaves that setting without an override, as in the loop above, so the three cases cover
    // both together and each alone.
    struct override_case {
        uint32_t max_interval, slow_rate;
    };
    for (const override_case c : {override_case{100, 40}, override_case{0, 40}, override_case{300, 0}}) {
        SCOPED_TRACE(testing::Message() << c.max_interval << "/" << c.slow_rate);
        stream_writer w(17, lzham::table_update_settings_from_params(5, c.max_interval, c.slow_rate));
        w.begin_compressed();
        mixed_items(w, 9, 6000);
        w.end_compressed();
        w.end_block();
        lzham_decompress_params p = plain_params(17, 5);
        p.m_table_max_update_interval = c.max_interval;
        p.m_table_update_interval_slow_rate = c.slow_rate;
        expect_decodes(p, w.bytes(), w.output());
        // The base rate is right here and only the overrides are missing, so a decoder that
        // ignored them would be caught.
        expect_not_decodes(plain_params(17, 5), w.bytes(), w.output());
    }
}

// Every dictionary size; up to 2^20 also a match from the farthest distance,
// which uses the top position slot.
TEST(DecompressHandMade, EveryDictionarySize) {
    for (uint32_t d = 15; d <= 29; ++d) {
        SCOPED_TRACE(d);
        stream_writer w(d);
        // The far match needs a full dictionary of history in front of it. Stopping at 2^20 limits
        // that to 1 MiB; at 2^29 it would take 512 MiB of random bytes.
        const bool far = d <= 20;
        if (far) {
            w.raw_block(random_bytes(size_t{1} << d, d));
        }
        w.begin_compressed();
        mixed_items(w, d);
        if (far) {
            // One less than the dictionary size is the farthest distance used. The raw block of
            // 2^d bytes guarantees that there is data that far back.
            w.full_match(300, (1u << d) - 1);
            w.literal('z');
            w.full_match(2, (1u << d) - 2);
        }
        w.end_compressed();
        w.end_block();
        expect_decodes(plain_params(d), w.bytes(), w.output());
        // The dictionary size is not in the stream either, so a neighbouring size must fail. For
        // 15 the neighbour is 16, because init refuses 14 and the decoder would never see the
        // stream.
        expect_not_decodes(plain_params(d == 15 ? 16 : d - 1), w.bytes(), w.output());
    }
}

// Huge lengths at the edges of all four ranges, in full and rep matches; in
// a 2^15 ring most of them are longer than the whole window.
TEST(DecompressHandMade, HugeLengthsAndMatchesLongerThanTheRing) {
    stream_writer w(15);
    w.begin_compressed();
    w.literals(wordy(300, 5));
    // The first eight pairs off as the ends of neighbouring ranges: 258 to 513, 514 to 1537, 1538
    // to 5633, and 5634 up to the final 71169. 40000, 65536 and 71169 exceed the 32768-byte
    // window, so those copies overwrite their own start in the ring.
    const uint32_t lengths[] = {258, 513, 514, 1537, 1538, 5633, 5634, 40000, 65536, 71169};
    uint32_t i = 0;
    for (uint32_t len : lengths) {
        // Distances of 3 to 12 make every copy overlap itself, and the literal after each match
        // breaks the repeating pattern, so a wrong length shifts bytes visibly.
        w.full_match(len, 3 + i);
        w.literal(static_cast<uint8_t>('A' + i));
        // i % 4 takes the rep slots in turn, so the huge lengths are coded with each of them.
        w.rep_match(i % 4, len);
        w.literal(static_cast<uint8_t>('a' + i));
        ++i;
    }
    w.end_compressed();
    w.end_block();
    expect_decodes(plain_params(15), w.bytes(), w.output());
}

// Far matches that cross the end of a 2^15 ring, many times over.
TEST(DecompressHandMade, RingWrapAroundWithFarDistances) {
    stream_writer w(15);
    // Exactly fills the ring, so even the first match may use the distance 32767.
    w.raw_block(random_bytes(32768, 77));
    std::mt19937 rng(5);
    for (int block = 0; block < 6; ++block) {
        // Halfway through, one block resets the update rate; the other blocks go on with the
        // models as the previous block left them.
        w.begin_compressed(block == 3 ? lzham::flush_reset_update_rate : lzham::flush_none);
        for (int k = 0; k < 400; ++k) {
            // Lengths run from 2 to 301 and distances from 30768 to 32767. A round averages about
            // 173 bytes, so a block of 400 goes round the ring about twice and source and target
            // cross its end at many different offsets.
            w.full_match(2 + rng() % 300, 32767 - rng() % 2000);
            w.literal(static_cast<uint8_t>(rng()));
            w.rep_match(0, 1 + rng() % 40);
        }
        w.end_compressed();
    }
    w.end_block();
    expect_decodes(plain_params(15), w.bytes(), w.output());
}

TEST(DecompressHandMade, SeedBytesAreHistoryButNotOutput) {
    const bytes seed = wordy(3000, 11);
    stream_writer w(16);
    // The seed has to be set before the header is written, since the header records it.
    w.set_seed(seed);
    w.zlib_header();
    w.begin_compressed();
    w.full_match(500, 3000);  // the seed's first bytes
    w.literals(text("new"));
    // 503 bytes are out by now, so 1200 back lies 697 bytes before the start of the output, at
    // seed offset 2303. Seed bytes stay reachable after output has begun.
    w.full_match(40, 1200);
    w.end_compressed();
    w.end_block();
    // 500 + 3 + 40; the 3000 seed bytes are not counted.
    ASSERT_EQ(w.output().size(), 543u);

    lzham_decompress_params p = plain_params(16, 8, LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM);
    p.m_num_seed_bytes = static_cast<uint32_t>(seed.size());
    p.m_pSeed_bytes = seed.data();
    expect_decodes(p, w.bytes(), w.output());

    // The header says a seed was used: without one, or with another one, the
    // header check fails.
    lzham_decompress_params none = plain_params(16, 8, LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM);
    // The capacity of 1000 is more than the 543 bytes of output, so a failure cannot come from
    // lack of room.
    EXPECT_EQ(decode_memory(none, w.bytes(), 1000).status, LZHAM_DECOMP_STATUS_FAILED_NEED_SEED_BYTES);
    bytes other = seed;
    other[100] ^= 1;
    lzham_decompress_params wrong = p;
    wrong.m_pSeed_bytes = other.data();
    EXPECT_EQ(decode_memory(wrong, w.bytes(), 1000).status, LZHAM_DECOMP_STATUS_FAILED_BAD_SEED_BYTES);
}

// ---- Failure statuses ---------------------------------------------------------

struct damage_case {
    // One faulty stream and the status it must give. The flags are added to those of plain_params,
    // and the same status is wanted from all three ways of decoding.
    const char* name;
    bytes stream;
    uint32_t flags;
    lzham_decompress_status_t want;
};

std::vector<damage_case> damage_cases() {
    std::vector<damage_case> cases;
    // For streams that are well formed as blocks but hold an impossible match, which the writer
    // encodes as told. The other cases copy a good stream and change its bytes afterwards.
    auto add = [&](const char* name, stream_writer& w, uint32_t flags, lzham_decompress_status_t want) {
        cases.push_back({name, w.bytes(), flags, want});
    };
    {
        stream_writer w(15);  // the first item reaches before the start of the output
        w.begin_compressed();
        w.full_match(3, 5);
        w.end_compressed();
        w.end_block();
        add("full match before the start", w, 0, LZHAM_DECOMP_STATUS_FAILED_BAD_CODE);
    }
    {
        stream_writer w(15);
        w.begin_compressed();
        // rep0 starts as distance 1, but not even one byte of output exists yet.
        w.rep_match(0, 1);
        w.end_compressed();
        w.end_block();
        add("rep0 at the very first byte", w, 0, LZHAM_DECOMP_STATUS_FAILED_BAD_CODE);
    }
    {
        stream_writer w(15);
        w.raw_block(text("abc"));
        w.begin_compressed();
        // Three bytes of history allow distances up to 3, so 4 is the smallest that must be
        // refused.
        w.full_match(10, 4);
        w.end_compressed();
        w.end_block();
        add("distance one past the history", w, 0, LZHAM_DECOMP_STATUS_FAILED_BAD_CODE);
    }
    {
        stream_writer w(15);
        w.raw_block(text("abc"));
        w.end_block();
        damage_case c{"raw block check", w.bytes(), 0, LZHAM_DECOMP_STATUS_FAILED_BAD_RAW_BLOCK};
        // Byte 3 belongs to the five-byte block header, so the payload itself is untouched.
        c.stream[3] ^= 0x04;
        cases.push_back(c);
        damage_case t{"raw block cut short", w.bytes(), 0, LZHAM_DECOMP_STATUS_FAILED_EXPECTED_MORE_RAW_BYTES};
        // Keeps the five header bytes and the 'a', so the header passes and the input runs out
        // inside the payload.
        t.stream.resize(6);
        cases.push_back(t);
        damage_case a{"end block checksum", w.bytes(), 0, LZHAM_DECOMP_STATUS_FAILED_ADLER32};
        // The last byte of the stream is the low byte of the stored Adler-32: all data decodes,
        // and only the final comparison fails.
        a.stream.back() ^= 1;
        cases.push_back(a);
        damage_case h{"zlib header check", w.bytes(), LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM,
                      LZHAM_DECOMP_STATUS_FAILED_BAD_ZLIB_HEADER};
        // 0x0E89 is 3721, one more than a multiple of 31. The method is the accepted one, so only
        // the check can fail.
        h.stream.insert(h.stream.begin(), {0x0E, 0x89});
        cases.push_back(h);
        damage_case m{"zlib header method", w.bytes(), LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM,
                      LZHAM_DECOMP_STATUS_FAILED_BAD_ZLIB_HEADER};
        m.stream.insert(m.stream.begin(), {0x08, 0x1D});  // mod 31 fine, method 8
        cases.push_back(m);
    }
    {
        stream_writer w(15);
        w.sync_block(lzham::flush_sync);
        w.end_block();
        damage_case c{"sync word", w.bytes(), 0, LZHAM_DECOMP_STATUS_FAILED_BAD_SYNC_BLOCK};
        c.stream[3] = 0xFE;
        cases.push_back(c);
    }
    {
        stream_writer w(15);
        w.begin_compressed();
        w.literals(wordy(2000, 3));
        w.end_compressed();
        w.end_block();
        damage_case c{"compressed block cut short", w.bytes(), 0, LZHAM_DECOMP_STATUS_FAILED_EXPECTED_MORE_RAW_BYTES};
        c.stream.resize(c.stream.size() / 2);
        cases.push_back(c);
        damage_case e{"end block missing", w.bytes(), 0, LZHAM_DECOMP_STATUS_FAILED_EXPECTED_MORE_RAW_BYTES};
        // The end block is five bytes, one for its type and four for the checksum. All the data is
        // still there and only the end is missing.
        e.stream.resize(e.stream.size() - 5);
        cases.push_back(e);
    }
    return cases;
}

// Decoding in one call, through the ring in small pieces, and unbuffered in pieces must agree on
// the status: where the calls happen to split the stream must not decide which error is reported.
// No case outputs more than 2000 bytes, so a capacity of 100000 never gets in the way.
TEST(DecompressFailures, EachDamageGivesItsStatusInEveryMode) {
    for (const damage_case& c : damage_cases()) {
        SCOPED_TRACE(c.name);
        const lzham_decompress_params p = plain_params(15, 8, c.flags);
        const decode_result one = decode_memory(p, c.stream, 100000);
        EXPECT_EQ(one.status, c.want) << status_name(one.status);
        const decode_result ring = decode_streaming(p, c.stream, {{1, 3}}, {{5, 64}});
        EXPECT_EQ(ring.status, c.want) << status_name(ring.status);
        const decode_result flat = decode_unbuffered_streaming(p, c.stream, {{2, 5}}, 100000);
        EXPECT_EQ(flat.status, c.want) << status_name(flat.status);
    }
}

TEST(DecompressFailures, ChecksumIsOnlyCheckedWhenAsked) {
    stream_writer w(15);
    w.raw_block(text("abc"));
    w.end_block();
    bytes stream = w.bytes();
    stream.back() ^= 1;
    const uint32_t stored = (uint32_t{stream[stream.size() - 4]} << 24) | (uint32_t{stream[stream.size() - 3]} << 16) |
                            (uint32_t{stream[stream.size() - 2]} << 8) | stream.back();
    const decode_result r = decode_memory(decompress_params(15, 8, 0), stream, 3);
    EXPECT_EQ(r.status, LZHAM_DECOMP_STATUS_SUCCESS);
    EXPECT_EQ(r.output, text("abc"));
    EXPECT_EQ(r.adler, stored);
}

TEST(DecompressFailures, OutputThatDoesNotFit) {
    stream_writer w(15);
    w.begin_compressed();
    w.literals(text("abcdefgh"));
    w.full_match(100, 8);
    w.end_compressed();
    w.raw_block(text("tail"));
    w.end_block();
    const size_t size = w.output().size();
    // The whole output is 8 + 100 + 4 = 112 bytes. The capacities run out before the first byte,
    // among the literals, inside the match and, at 111, on the last byte of the raw block.
    for (size_t capacity : {size_t{0}, size_t{5}, size_t{50}, size - 1}) {
        EXPECT_EQ(decode_memory(plain_params(15), w.bytes(), capacity).status,
                  LZHAM_DECOMP_STATUS_FAILED_DEST_BUF_TOO_SMALL)
            << capacity;
    }
    // An exact fit succeeds: the end block needs no output room.
    EXPECT_EQ(decode_memory(plain_params(15), w.bytes(), size).status, LZHAM_DECOMP_STATUS_SUCCESS);
}

// ---- API behaviour ----------------------------------------------------------------

TEST(DecompressApi, InitRejectsBadParameters) {
    const bytes seed(100, 1);
    auto rejected = [](lzham_decompress_params p) {
        lzham_decompress_state_ptr s = lzham_decompress_init(&p);
        lzham_decompress_deinit(s);
        return s == nullptr;
    };
    lzham_decompress_params p = plain_params(20);
    EXPECT_FALSE(rejected(p));
    EXPECT_TRUE(lzham_decompress_init(nullptr) == nullptr);
    p.m_struct_size = 36;
    EXPECT_TRUE(rejected(p));
    EXPECT_TRUE(rejected(plain_params(14)));
    EXPECT_TRUE(rejected(plain_params(30)));
    lzham_decompress_params no_pointer = plain_params(20);
    no_pointer.m_num_seed_bytes = 10;
    EXPECT_TRUE(rejected(no_pointer));
    lzham_decompress_params too_many = decompress_params(15, 8, 0, &seed);
    too_many.m_num_seed_bytes = 40000;
    EXPECT_TRUE(rejected(too_many));
    // A seed needs the decoder's own window.
    EXPECT_TRUE(rejected(decompress_params(15, 8, LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED, &seed)));
    EXPECT_FALSE(rejected(decompress_params(15, 8, 0, &seed)));
}

TEST(DecompressApi, StatusesWhileStreaming) {
    stream_writer w(15);
    w.begin_compressed();
    mixed_items(w, 4);
    w.end_compressed();
    w.end_block();
    bytes stream = w.bytes();
    const bytes expected = w.output();
    stream.insert(stream.end(), {1, 2, 3});  // trailing bytes stay unread

    lzham_decompress_params p = plain_params(15);
    lzham_decompress_state_ptr s = lzham_decompress_init(&p);
    bytes out(expected.size() + 10);

    // Half the input, no room for output: nothing can be handed out.
    size_t in_size = stream.size() / 2;
    size_t out_size = 0;
    EXPECT_EQ(lzham_decompress(s, stream.data(), &in_size, out.data(), &out_size, false),
              LZHAM_DECOMP_STATUS_HAS_MORE_OUTPUT);
    EXPECT_EQ(out_size, 0u);
    size_t in_pos = in_size;

    // Room for everything but only half the input: it asks for more.
    in_size = stream.size() / 2 - in_pos;
    out_size = out.size();
    EXPECT_EQ(lzham_decompress(s, stream.data() + in_pos, &in_size, out.data(), &out_size, false),
              LZHAM_DECOMP_STATUS_NEEDS_MORE_INPUT);
    in_pos += in_size;
    EXPECT_EQ(in_pos, stream.size() / 2);
    size_t out_pos = out_size;

    in_size = stream.size() - in_pos;
    out_size = out.size() - out_pos;
    // The call that hands out the last bytes is not yet the end...
    EXPECT_EQ(lzham_decompress(s, stream.data() + in_pos, &in_size, out.data() + out_pos, &out_size, true),
              LZHAM_DECOMP_STATUS_NOT_FINISHED);
    in_pos += in_size;
    out_pos += out_size;
    EXPECT_EQ(in_pos, stream.size() - 3);
    out.resize(out_pos);
    EXPECT_EQ(out, expected);

    // ...the next one is, and a finished stream stays finished.
    in_size = 3;
    out_size = 10;
    EXPECT_EQ(lzham_decompress(s, stream.data() + in_pos, &in_size, out.data(), &out_size, true),
              LZHAM_DECOMP_STATUS_SUCCESS);
    EXPECT_EQ(in_size, 0u);
    EXPECT_EQ(out_size, 0u);
    EXPECT_EQ(lzham_decompress_deinit(s), lzham::adler32_update(1, expected.data(), expected.size()));
}

// Without the end flag every step that the input holds whole is taken: the
// whole stream finishes, and a stream short of its last byte hands out all
// its data and waits for the end block.
TEST(DecompressApi, InputWithoutTheEndFlagTakesEveryWholeStep) {
    stream_writer w(15);
    w.begin_compressed();
    mixed_items(w, 8);
    w.end_compressed();
    w.end_block();
    const bytes& stream = w.bytes();
    lzham_decompress_params p = plain_params(15);
    bytes out(w.output().size());

    lzham_decompress_state_ptr s = lzham_decompress_init(&p);
    size_t in_size = stream.size();
    size_t out_size = out.size();
    EXPECT_EQ(lzham_decompress(s, stream.data(), &in_size, out.data(), &out_size, false),
              LZHAM_DECOMP_STATUS_NOT_FINISHED);
    EXPECT_EQ(in_size, stream.size());
    EXPECT_EQ(out_size, out.size());
    EXPECT_EQ(out, w.output());
    size_t none = 0;
    size_t room = 0;
    EXPECT_EQ(lzham_decompress(s, nullptr, &none, nullptr, &room, true), LZHAM_DECOMP_STATUS_SUCCESS);
    lzham_decompress_deinit(s);

    s = lzham_decompress_init(&p);
    std::fill(out.begin(), out.end(), 0);
    in_size = stream.size() - 1;
    out_size = out.size();
    EXPECT_EQ(lzham_decompress(s, stream.data(), &in_size, out.data(), &out_size, false),
              LZHAM_DECOMP_STATUS_NEEDS_MORE_INPUT);
    EXPECT_EQ(in_size, stream.size() - 1);
    EXPECT_EQ(out_size, out.size());
    EXPECT_EQ(out, w.output());
    size_t last = 1;
    room = 0;
    EXPECT_EQ(lzham_decompress(s, stream.data() + in_size, &last, nullptr, &room, true), LZHAM_DECOMP_STATUS_SUCCESS);
    lzham_decompress_deinit(s);
}

// Unbuffered decoding over several calls: each call passes the first call's
// buffer again, whole, or its rest; anything else is refused. The returned
// size always counts the bytes of that call.
TEST(DecompressApi, UnbufferedOutputIsTheFirstBufferAgainOrItsRest) {
    const bytes first = wordy(60, 1);
    stream_writer w(15);
    w.raw_block(first);
    w.raw_block(text("second"));
    w.end_block();
    struct call_case {
        const char* what;
        size_t offset;  // of the second call's output pointer
        size_t room;    // of the second call
        lzham_decompress_status_t status;
    };
    // Both accepted forms end at the end of the first buffer, but so does the moved pointer, as 10
    // + 90 is also 100. The offset has to be 0 or exactly the 45 bytes already written.
    const call_case cases[] = {
        {"the same buffer", 0, 100, LZHAM_DECOMP_STATUS_SUCCESS},
        {"its rest", 45, 55, LZHAM_DECOMP_STATUS_SUCCESS},
        {"the same buffer, smaller", 0, 99, LZHAM_DECOMP_STATUS_INVALID_PARAMETER},
        {"a moved pointer", 10, 90, LZHAM_DECOMP_STATUS_INVALID_PARAMETER},
    };
    for (const call_case& c : cases) {
        SCOPED_TRACE(c.what);
        lzham_decompress_params p = plain_params(15, 8, LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED);
        lzham_decompress_state_ptr s = lzham_decompress_init(&p);
        bytes out(100);
        size_t in_size = 50;  // header and 45 bytes of the first raw block
        size_t out_size = out.size();
        EXPECT_EQ(lzham_decompress(s, w.bytes().data(), &in_size, out.data(), &out_size, false),
                  LZHAM_DECOMP_STATUS_NEEDS_MORE_INPUT);
        EXPECT_EQ(in_size, 50u);
        EXPECT_EQ(out_size, 45u);
        // The stream is 65 + 11 + 5 = 81 bytes long, so 31 remain.
        size_t rest = w.bytes().size() - in_size;
        size_t room = c.room;
        EXPECT_EQ(lzham_decompress(s, w.bytes().data() + in_size, &rest, out.data() + c.offset, &room, true), c.status);
        if (c.status == LZHAM_DECOMP_STATUS_SUCCESS) {
            // The 15 bytes left of the first block plus the 6 of "second", in both accepted forms:
            // passing the whole buffer again does not count the earlier 45 twice.
            EXPECT_EQ(room, 21u);
            out.resize(66);
            EXPECT_EQ(out, w.output());
        }
        lzham_decompress_deinit(s);
    }
}

}  // namespace
}  // namespace lzham_test
