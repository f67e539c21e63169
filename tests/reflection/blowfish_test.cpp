/*
 * Checks the Blowfish cipher on single blocks held as two 32-bit words, on byte buffers, and in
 * the making of key bytes from a string. Tests that encrypt first call qxblowfish_setkey, and the
 * vector tests key one cipher object again and again, so a new key must fully replace the old
 * schedule. Expected blocks are hexadecimal text with the left word in the upper 32 bits, whereas
 * buffers store both words little-endian. Mixing up these two orders is the easiest way to break a
 * test here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reflection/qxblowfish.h"

namespace {

// Sixteen hexadecimal digits fill the 64 bits exactly. A longer number would come back as the
// largest 64-bit value, so the table strings must not exceed that length.
uint64_t fromhex(const char* hex) { return std::strtoull(hex, nullptr, 16); }

void bigendianbytes(uint64_t v, uint8_t out[8]) {
    // The first step shifts by 56 and yields the top byte: 0x0123456789ABCDEF becomes 01, 23, 45
    // and so on to EF, the order in which the key is written.
    for (int i = 0; i < 8; ++i) out[i] = uint8_t(v >> (56 - 8 * i));
}

struct knownanswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

// The classic ECB test set of the cipher (key, plaintext and ciphertext
// as big-endian hexadecimal).
const knownanswer ecbvectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

TEST(Blowfish, KnownAnswerVectorsBothWays) {
    qxblowfish cipher;
    for (const auto& v : ecbvectors) {
        uint8_t key[8];
        bigendianbytes(fromhex(v.key), key);
        // Keys are passed as bytes, so they need the big-endian conversion; the plaintext is
        // passed as words and is split by shifts instead.
        qxblowfish_setkey(cipher, key, 8);
        const uint64_t plain = fromhex(v.plain), expected = fromhex(v.cipher);
        // The upper half is the left word: 0123456789ABCDEF gives left 0x01234567 and right
        // 0x89ABCDEF.
        uint32_t left = uint32_t(plain >> 32), right = uint32_t(plain);
        qxblowfish_encryptwords(cipher, left, right);
        // The cast has to come before the shift, because shifting a 32-bit value by 32 is
        // undefined.
        EXPECT_EQ((uint64_t(left) << 32) | right, expected) << "key " << v.key;
        // Decryption starts from the words the encryption left in place, so it has to restore the
        // plaintext without a fresh copy.
        qxblowfish_decryptwords(cipher, left, right);
        EXPECT_EQ((uint64_t(left) << 32) | right, plain) << "key " << v.key;
    }
}

// The same test set's variable-length keys: prefixes of one 24-byte key,
// so the schedule's cycling through short keys is exercised.
TEST(Blowfish, KeyLengthsOneToTwentyFour) {
    const uint8_t key[24] = {0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87, 0x78, 0x69, 0x5A, 0x4B,
                             0x3C, 0x2D, 0x1E, 0x0F, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    const char* expected[24] = {"F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
                                "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
                                "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
                                "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
                                "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
                                "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080"};
    qxblowfish cipher;
    for (int n = 1; n <= 24; ++n) {
        // Just the first n bytes are the key, and they repeat to fill the schedule. With n = 5 the
        // first word is F0E1D2C3 and the second B4F0E1D2, the key starting over after B4.
        qxblowfish_setkey(cipher, key, n);
        uint32_t left = 0xFEDCBA98u, right = 0x76543210u;
        qxblowfish_encryptwords(cipher, left, right);
        EXPECT_EQ((uint64_t(left) << 32) | right, fromhex(expected[n - 1])) << "length " << n;
    }
}

// In the file the halves are little-endian words: bytes 0..3 are the left
// word with byte 0 lowest.
TEST(Blowfish, BlocksUseLittleEndianHalvesAndLeaveATailAlone) {
    qxblowfish cipher;
    const uint8_t key[3] = {'k', 'e', 'y'};
    qxblowfish_setkey(cipher, key, 3);
    // Eighteen bytes: two whole blocks of 8 and a tail of 2.
    std::vector<uint8_t> data = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x11,
                                 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0xAA, 0xBB};
    const std::vector<uint8_t> original = data;
    qxblowfish_encrypt(cipher, data.data(), data.size());

    // These are the first block's bytes 01 to 08 read as two little-endian words, so the word
    // function can supply the expected result for the buffer function.
    uint32_t left = 0x04030201u, right = 0x08070605u;
    qxblowfish_encryptwords(cipher, left, right);
    // The words are taken apart by shifts, low byte first, which gives the same bytes on a host of
    // either byte order.
    const uint8_t first[8] = {uint8_t(left),  uint8_t(left >> 8),  uint8_t(left >> 16),  uint8_t(left >> 24),
                              uint8_t(right), uint8_t(right >> 8), uint8_t(right >> 16), uint8_t(right >> 24)};
    EXPECT_EQ(std::memcmp(data.data(), first, 8), 0);
    // The tail is too short for a block and must come through unencrypted.
    EXPECT_EQ(data[16], 0xAA);
    EXPECT_EQ(data[17], 0xBB);

    // Decrypting with the same length must skip the same two bytes. This comparison also covers
    // the second block, which is not checked on its own above.
    qxblowfish_decrypt(cipher, data.data(), data.size());
    EXPECT_EQ(data, original);
}

std::vector<uint8_t> keybytes(const qxstring& key) {
    const qxslist<uint8_t> bytes = qxblowfish_keybytes(key);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Takes 16-bit units directly, so a test can build strings with characters above 0xFF.
qxstring unitstring(const std::vector<uint16_t>& units) { return qxstring(units.data(), units.size()); }

TEST(Blowfish, KeyBytesFromText) {
    EXPECT_EQ(keybytes(qxstring("abc")), (std::vector<uint8_t>{'a', 'b', 'c'}));
    // U+0141 gives its low byte and a zero byte; U+00FF stays one byte.
    EXPECT_EQ(keybytes(unitstring({0x41, 0x141, 0xFF})), (std::vector<uint8_t>{0x41, 0x41, 0x00, 0xFF}));
    // An empty string gives an empty key, with no padding or terminator added.
    EXPECT_TRUE(keybytes(qxstring()).empty());

    // Characters stop being taken once 255 bytes exist.
    EXPECT_EQ(keybytes(qxstring(std::string(300, 'x').c_str())).size(), 255u);
    // A wide character taken at 254 bytes brings the key to 256.
    std::vector<uint16_t> units(254, 'x');
    units.push_back(0x1234);
    // By now the key is past the limit, so this character must be dropped; a size of 257 would
    // mean it was taken.
    units.push_back('y');
    const auto bytes = keybytes(unitstring(units));
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[254], 0x34);
    // The second byte is zero and not 0x12: the upper half of a wide character is lost.
    EXPECT_EQ(bytes[255], 0x00);
    // Wide characters only: 128 of them make 256 bytes, the rest is ignored.
    EXPECT_EQ(keybytes(unitstring(std::vector<uint16_t>(200, 0x2020))).size(), 256u);
}

// Only the first 72 key bytes reach the P-array; longer keys behave as
// their 72-byte prefix.
TEST(Blowfish, KeysBeyondSeventyTwoBytesAreCutByTheSchedule) {
    std::vector<uint8_t> longkey(256);
    // As 7 is odd, the 256 values are all different, and byte 72 is 249 where byte 0 is 1. Bytes
    // past the prefix therefore cannot pass for a repeat of it.
    for (size_t i = 0; i < longkey.size(); ++i) longkey[i] = uint8_t(i * 7 + 1);
    qxblowfish a, b;
    qxblowfish_setkey(a, longkey.data(), 256);
    qxblowfish_setkey(b, longkey.data(), 72);
    // Compares the whole objects as raw bytes, so the complete key schedule has to match, not
    // merely the result for one block.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

}  // namespace
