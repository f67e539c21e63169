// Compressor: parameter checks, stream framing, raw blocks, the streaming
// contract of lzham_compress2, and agreement with the reference vectors.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/lzham.h"
#include "tests/codec/lzham_test_support.h"
#include "tests/support/codecvectors.h"
#include "tests/support/sharedskip.h"

namespace {

using namespace lzham_test;

// Reader of streams made only of raw blocks, written from the framing rules
// alone: header, raw blocks, end block with the Adler-32.
struct raw_stream {
    bytes data;
    // Payload sizes in stream order, without the five header bytes, so a test can check where the
    // compressor cut its input.
    std::vector<size_t> block_sizes;
    // Taken from the end block as it stands. The reader doesn't compare it with the data; the
    // caller has to.
    uint32_t stored_adler = 0;
};

// Walks the stream block by block and gives nullopt at the first broken rule, so a coded block or
// a missing end block fails a test as surely as wrong bytes do. It reads the two header bytes
// unconditionally, so it suits only streams written with the header flag.
std::optional<raw_stream> read_raw_stream(const bytes& s, uint32_t dict_log2, uint32_t level_class) {
    // The size test comes first because the others read s[0] and s[1]. For dict_log2 21 the first
    // byte must be 14 + 96 = 0x6E. With 0xCD after it the class is 3, and 0x6ECD = 28365 = 31 *
    // 915 passes the divisibility check.
    if (s.size() < 2 || s[0] != 14 + 16 * (dict_log2 - 15) || (s[1] >> 6) != level_class ||
        ((s[0] << 8) | s[1]) % 31 != 0) {
        return std::nullopt;
    }
    raw_stream r;
    size_t pos = 2;
    while (pos < s.size()) {
        const uint32_t type = s[pos] >> 6;
        if (type == 3) {
            // The end block must be exactly the last five bytes: bytes after it are an error just
            // as a cut checksum is.
            if (pos + 5 != s.size() || (s[pos] & 0x3F) != 0) {
                return std::nullopt;
            }
            r.stored_adler =
                (uint32_t{s[pos + 1]} << 24) | (uint32_t{s[pos + 2]} << 16) | (uint32_t{s[pos + 3]} << 8) | s[pos + 4];
            return r;
        }
        if (type != 2 || pos + 5 > s.size()) {
            return std::nullopt;
        }
        // The 40 bits are, from the top: 2 of type, 24 of size minus one, 8 of check and 6 of zero
        // padding. For 80 00 01 01 00 the shift by 14 and the mask give n = 4, the shift by 6
        // gives check = 4, and the block holds 5 bytes.
        uint64_t bits = 0;
        for (int i = 0; i < 5; ++i) {
            bits = (bits << 8) | s[pos + i];
        }
        const uint32_t n = static_cast<uint32_t>(bits >> 14) & 0xFFFFFF;
        const uint32_t check = static_cast<uint32_t>(bits >> 6) & 0xFF;
        if (check != ((n ^ (n >> 8) ^ (n >> 16)) & 0xFF) || (bits & 0x3F) != 0) {
            return std::nullopt;
        }
        // The field stores one less than the size, so a raw block can't be empty.
        const size_t size = size_t{n} + 1;
        pos += 5;
        if (pos + size > s.size()) {
            return std::nullopt;
        }
        r.data.insert(r.data.end(), s.begin() + static_cast<std::ptrdiff_t>(pos),
                      s.begin() + static_cast<std::ptrdiff_t>(pos + size));
        r.block_sizes.push_back(size);
        pos += size;
    }
    // The input ran out at a block boundary with no end block seen, which counts as a truncated
    // stream.
    return std::nullopt;
}

// ---------------------------------------------------------------------------

TEST(LzhamCompressParams, RejectsInvalidParameters) {
    EXPECT_EQ(lzham_compress_init(nullptr), nullptr);
    struct bad_case {
        const char* what;
        void (*spoil)(lzham_compress_params&);
    };
    // Static, so that the lambda below can use it without a capture; a capturing lambda wouldn't
    // convert to the plain function pointer in bad_case.
    static const uint8_t seed[4] = {1, 2, 3, 4};
    const bad_case cases[] = {
        {"struct size 40", [](lzham_compress_params& p) { p.m_struct_size = 40; }},
        {"struct size 0", [](lzham_compress_params& p) { p.m_struct_size = 0; }},
        {"dict log2 14", [](lzham_compress_params& p) { p.m_dict_size_log2 = 14; }},
        {"dict log2 30", [](lzham_compress_params& p) { p.m_dict_size_log2 = 30; }},
        {"level 5", [](lzham_compress_params& p) { p.m_level = static_cast<lzham_compress_level>(5); }},
        {"seed count without bytes", [](lzham_compress_params& p) { p.m_num_seed_bytes = 4; }},
        {"seed larger than the dictionary",
         [](lzham_compress_params& p) {
             // A dictionary of 2^15 holds 32768 bytes, so this count is one too many. The array
             // has only four bytes, so the refusal has to come before the seed is read.
             p.m_dict_size_log2 = 15;
             p.m_num_seed_bytes = 32769;
             p.m_pSeed_bytes = seed;
         }},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh valid set, so the spoiled field alone accounts for the
        // refusal.
        lzham_compress_params p = make_params();
        c.spoil(p);
        EXPECT_EQ(lzham_compress_init(&p), nullptr) << c.what;
    }
}

TEST(LzhamCompressParams, AcceptsTheWholeDictionaryAndLevelRange) {
    for (uint32_t dict_log2 = 15; dict_log2 <= 29; ++dict_log2) {
        for (uint32_t level = 0; level <= 4; ++level) {
            lzham_compress_params p = make_params(dict_log2, level);
            lzham_compress_state_ptr s = lzham_compress_init(&p);
            ASSERT_NE(s, nullptr) << dict_log2 << " " << level;
            // With no input consumed, the checksum is still the Adler-32 starting value, 1.
            EXPECT_EQ(lzham_compress_deinit(s), 1u);
        }
    }
}

TEST(LzhamCompressParams, Compress2RejectsBadArguments) {
    EXPECT_EQ(lzham_compress2(nullptr, nullptr, nullptr, nullptr, nullptr, LZHAM_FINISH),
              LZHAM_COMP_STATUS_INVALID_PARAMETER);
    lzham_compress_params p = make_params();
    lzham_compress_state_ptr s = lzham_compress_init(&p);
    ASSERT_NE(s, nullptr);
    // Null input with a nonzero size is the error here. Both sizes must come back as 0, so a
    // caller that adds them up doesn't advance after a refused call.
    size_t in_size = 5;
    size_t out_size = 16;
    uint8_t out[16];
    EXPECT_EQ(lzham_compress2(s, nullptr, &in_size, out, &out_size, LZHAM_FINISH), LZHAM_COMP_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(in_size, 0u);
    EXPECT_EQ(out_size, 0u);
    // No output room at all: refused, and the input stays untouched.
    const uint8_t in[3] = {1, 2, 3};
    in_size = sizeof in;
    out_size = 0;
    EXPECT_EQ(lzham_compress2(s, in, &in_size, out, &out_size, LZHAM_NO_FLUSH), LZHAM_COMP_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(in_size, 0u);
    lzham_compress_deinit(s);
}

TEST(LzhamCompressFraming, EmptyInputIsHeaderAndEndBlock) {
    struct header_case {
        uint32_t dict_log2, level, flags;
        bytes expected;
    };
    // Flag value 32 brings the two header bytes, and flags 0 leave just the end block. Levels 2
    // and 3 share class 2 in the top bits of the second byte (0x88 and 0x93), while level 4 gives
    // class 3 (0xCD).
    const header_case cases[] = {
        {21, 4, 52, {0x6E, 0xCD, 0xC0, 0, 0, 0, 1}}, {15, 2, 32, {0x0E, 0x88, 0xC0, 0, 0, 0, 1}},
        {20, 3, 32, {0x5E, 0x93, 0xC0, 0, 0, 0, 1}}, {29, 0, 32, {0xEE, 0x12, 0xC0, 0, 0, 0, 1}},
        {17, 1, 32, {0x2E, 0x42, 0xC0, 0, 0, 0, 1}}, {21, 4, 0, {0xC0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        const compress_result r = compress(make_params(c.dict_log2, c.level, 20, c.flags), {});
        EXPECT_EQ(r.status, LZHAM_COMP_STATUS_SUCCESS);
        EXPECT_EQ(r.stream, c.expected) << c.dict_log2 << " " << c.level;
        EXPECT_EQ(r.adler, 1u);
    }
}

TEST(LzhamCompressFraming, HelloIsOneRawBlock) {
    const bytes hello = {'h', 'e', 'l', 'l', 'o'};
    // No header, as the flags are 0. The first five bytes say type 2, size minus one 4 and check
    // 4; the letters follow. 0xC0 opens the end block with 0x062C0215, whose low half is 1 plus
    // the byte sum 532, that is 0x215.
    const bytes expected = {0x80, 0x00, 0x01, 0x01, 0x00, 0x68, 0x65, 0x6C, 0x6C, 0x6F, 0xC0, 0x06, 0x2C, 0x02, 0x15};
    EXPECT_EQ(compress(make_params(15, 2, 8, 0), hello).stream, expected);
}

// Incompressible data is stored: raw blocks of 1/8 of the dictionary (at most
// 512 KiB), whatever the slicing of input and output.
TEST(LzhamCompressFraming, RandomDataBecomesRawBlocksOfTheBlockSize) {
    struct size_case {
        uint32_t dict_log2;
        size_t size;
    };
    // The sizes cover less than a block, several whole blocks and a short last one. With dict_log2
    // 15 a block is 4096 bytes, so 65537 bytes make 16 full blocks and one of a single byte.
    const size_case cases[] = {{21, 1},     {21, 65535},  {21, 65536},    {21, 65537},
                               {15, 65537}, {16, 100000}, {26, 3u << 20}, {21, 5u << 20}};
    for (const auto& c : cases) {
        const bytes input = random_bytes(c.size, static_cast<uint32_t>(c.size));
        const compress_result r = compress(make_params(c.dict_log2), input);
        ASSERT_EQ(r.status, LZHAM_COMP_STATUS_SUCCESS);
        EXPECT_EQ(r.adler, adler32_of(input));
        const auto raw = read_raw_stream(r.stream, c.dict_log2, 3);
        ASSERT_TRUE(raw.has_value()) << c.size;
        EXPECT_EQ(raw->data, input);
        EXPECT_EQ(raw->stored_adler, adler32_of(input));
        // For 21 this is 2^18; for 26 the cap of 19 applies instead of 23, so 3 MiB make six
        // blocks of 512 KiB.
        const size_t block = size_t{1} << std::min<uint32_t>(19, c.dict_log2 - 3);
        for (size_t i = 0; i < raw->block_sizes.size(); ++i) {
            const size_t expected = std::min(block, c.size - i * block);
            EXPECT_EQ(raw->block_sizes[i], expected) << c.size << " block " << i;
        }
        // Five header bytes for each block, plus 7: the two-byte stream header and the five-byte
        // end block.
        EXPECT_EQ(r.stream.size(), input.size() + 5 * raw->block_sizes.size() + 7);
    }
}

TEST(LzhamCompressStreaming, SlicingOfInputAndOutputDoesNotChangeTheStream) {
    const bytes input = structured_bytes(300000, 7);
    const lzham_compress_params p = make_params(16, 4, 20, 52);
    const bytes whole = compress(p, input).stream;
    ASSERT_LT(whole.size(), input.size() / 2);
    struct slicing {
        size_t out_chunk, in_piece;
    };
    const slicing cases[] = {{65536, 1000}, {1, SIZE_MAX}, {7, 65536}, {65536, 8191}, {100000, 1}};
    for (const auto& c : cases) {
        const compress_result r = compress(p, input, c.out_chunk, c.in_piece);
        EXPECT_EQ(r.status, LZHAM_COMP_STATUS_SUCCESS);
        EXPECT_EQ(r.stream, whole) << c.out_chunk << " " << c.in_piece;
        EXPECT_EQ(r.adler, adler32_of(input));
    }
    const decode_result d = decode(p, whole, input.size());
    EXPECT_EQ(d.status, LZHAM_DECOMP_STATUS_SUCCESS);
    EXPECT_TRUE(d.output == input);
}

TEST(LzhamCompressStreaming, ReportsWhatItNeeds) {
    lzham_compress_params p = make_params(15);
    lzham_compress_state_ptr s = lzham_compress_init(&p);
    ASSERT_NE(s, nullptr);
    // More than the window takes in ahead with a helper thread (the blocks
    // the helper may search ahead, and a dictionary).
    const bytes input = random_bytes(100000, 3);
    uint8_t out[8];

    // Both sizes go in as what is offered and come back as what was used, so they are set again
    // before each call.
    size_t in_size = input.size();
    size_t out_size = sizeof(out);
    lzham_compress_status_t st = lzham_compress2(s, input.data(), &in_size, out, &out_size, LZHAM_NO_FLUSH);
    // A whole block was stored, so output is waiting.
    EXPECT_EQ(st, LZHAM_COMP_STATUS_HAS_MORE_OUTPUT);
    EXPECT_EQ(out_size, sizeof(out));

    size_t total_in = in_size;
    bytes stream(out, out + out_size);
    // Eight bytes leave per call, so the same flush mode is repeated until the status changes. The
    // input offered is what remains, which may shrink to 0 while output is still waiting.
    for (;;) {
        in_size = input.size() - total_in;
        out_size = sizeof(out);
        st = lzham_compress2(s, input.data() + total_in, &in_size, out, &out_size, LZHAM_NO_FLUSH);
        total_in += in_size;
        stream.insert(stream.end(), out, out + out_size);
        if (st != LZHAM_COMP_STATUS_HAS_MORE_OUTPUT) {
            break;
        }
    }
    EXPECT_EQ(st, LZHAM_COMP_STATUS_NEEDS_MORE_INPUT);
    EXPECT_EQ(total_in, input.size());
    do {
        // Null input is accepted here because its size is 0. FINISH has to be repeated until the
        // end block has been drained too.
        in_size = 0;
        out_size = sizeof(out);
        st = lzham_compress2(s, nullptr, &in_size, out, &out_size, LZHAM_FINISH);
        stream.insert(stream.end(), out, out + out_size);
    } while (st == LZHAM_COMP_STATUS_HAS_MORE_OUTPUT);
    EXPECT_EQ(st, LZHAM_COMP_STATUS_SUCCESS);
    // Once finished it stays finished and produces nothing more.
    in_size = 0;
    out_size = sizeof(out);
    EXPECT_EQ(lzham_compress2(s, nullptr, &in_size, out, &out_size, LZHAM_FINISH), LZHAM_COMP_STATUS_SUCCESS);
    EXPECT_EQ(out_size, 0u);
    // Deinit ends the state's life and returns the checksum over all the input, however it was
    // sliced.
    EXPECT_EQ(lzham_compress_deinit(s), adler32_of(input));

    const auto raw = read_raw_stream(stream, 15, 3);
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->data, input);
}

// The reference writes these inputs as one raw block; so must we, byte for byte.
TEST(LzhamCompressVectors, RawVectorsMatchTheReferenceExactly) {
    for (const char* name : {"empty", "one_byte", "hello", "bytes_0_255", "random_200k"}) {
        qxtest::codecvectorfiles files;
        QX_SKIP_WITHOUT_SHARED(qxtest::loadcodecvector(name, files)) << "reference vectors not available";
        const compress_result r = compress(make_params(), files.input);
        EXPECT_EQ(r.status, LZHAM_COMP_STATUS_SUCCESS) << name;
        EXPECT_EQ(r.stream, files.stream) << name;
    }
}

}  // namespace
