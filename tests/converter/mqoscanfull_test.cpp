// The full scan: the forms of glibc's sscanf on every build (the Windows
// C library reads some of them otherwise), and with glibc the same outputs
// as sscanf itself over lines of every spelling.
#include "converter/mqoscanfull.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "converter/mqoscanpattern.h"
#include "tests/support/xorshift.h"

namespace {

TEST(mqoscanfull, FloatFormsOfTheLinuxScan) {
    struct row {
        const char* text;
        bool read;
        long used;
        uint32_t bits;
    };
    const row rows[] = {
        {" 1.5", true, 4, 0x3fc00000},
        {"1e", true, 2, 0x3f800000},
        {"1e+-5", true, 3, 0x3f800000},
        {"1e5e5", true, 3, 0x47c35000},
        {"1.5.5", true, 3, 0x3fc00000},
        {".e1", false, 0, 0},
        {"-.", false, 0, 0},
        {"+-1", false, 0, 0},
        {"", false, 0, 0},
        {"0x", false, 0, 0},
        {"-0x", false, 0, 0},
        {"0xp3", false, 0, 0},
        {"0x.", true, 3, 0},
        {"-0x.g", true, 4, 0x80000000},
        {"0x.p1", true, 3, 0},
        {"0x1.8p1.5", true, 7, 0x40400000},
        {"0x1p+x", true, 5, 0x3f800000},
        {"00x1", true, 2, 0},
        {"0x1e3", true, 5, 0x43f18000},
        {"inf", true, 3, 0x7f800000},
        {"-INFINITY5", true, 9, 0xff800000},
        {"infx", true, 3, 0x7f800000},
        {"infin", false, 0, 0},
        {"na", false, 0, 0},
        {"-nan(x)", true, 4, 0xffc00000},
        {"nan(1)", true, 3, 0x7fc00000},
        {"4e38", true, 4, 0x7f800000},
        {"7e-46", true, 5, 0},
        {"1e-45", true, 5, 1},
        {"0x0.0000008p-126", true, 16, 0},
    };
    for (const row& r : rows) {
        const char* p = r.text;
        float value = -7.0f;
        EXPECT_EQ(mqoscanfloat(p, value), r.read) << '[' << r.text << ']';
        EXPECT_EQ(p - r.text, r.used) << '[' << r.text << ']';
        if (r.read)
            EXPECT_EQ(std::bit_cast<uint32_t>(value), r.bits) << '[' << r.text << ']';
        else
            EXPECT_EQ(value, -7.0f) << '[' << r.text << ']';
    }
}

// Past 32 bits the Linux scan keeps the low bits of the 64-bit long it
// saturates to; the Windows one saturates to 32 bits.
TEST(mqoscanfull, IntFormsOfTheLinuxScan) {
    struct row {
        const char* text;
        bool read;
        long used;
        int32_t value;
    };
    // 99999999999 is 23 * 4294967296 + 1215752191, so 1215752191 is left in the low 32 bits.
    // 9223372036854775808 is held at the largest long, whose low bits are all ones: -1. The
    // smallest long has low bits of zero: 0. -0x10 stops at the x, as the digits are read in base
    // ten.
    const row rows[] = {
        {"+5", true, 2, 5},
        {"-0x10", true, 2, 0},
        {"2147483648", true, 10, INT32_MIN},
        {"4294967296", true, 10, 0},
        {"99999999999", true, 11, 1215752191},
        {"-99999999999", true, 12, -1215752191},
        {"9223372036854775807", true, 19, -1},
        {"9223372036854775808", true, 19, -1},
        {"-9223372036854775809", true, 20, 0},
        {"99999999999999999999999", true, 23, -1},
        {"+-1", false, 0, -7},
        {" ", false, 0, -7},
    };
    for (const row& r : rows) {
        const char* p = r.text;
        int32_t value = -7;
        EXPECT_EQ(mqoscanint(p, value), r.read) << '[' << r.text << ']';
        EXPECT_EQ(p - r.text, r.used) << '[' << r.text << ']';
        EXPECT_EQ(value, r.value) << '[' << r.text << ']';
    }
}

#if defined(__GLIBC__)
// Lines of numbers and their look-alikes: long ints, decimals, hex floats,
// words and random strings of the characters that numbers are made of.
struct lines {
    // The seed is fixed, so a build gets the same lines on every run and a failing line comes
    // back.
    qxtest::xorshift64 random{0x1234567};
    uint64_t next() { return random.next(); }
    std::string digits(uint64_t most) { return qxtest::randomdigits(random, most); }
    std::string token() {
        const char alphabet[] = " \t+-.0123456789eEpPxXaAfFiInNtTyY()_";
        const char* hex = "0123456789abcdefABCDEF";
        std::string s;
        switch (next() % 4) {
            case 0:
                s = (next() % 3 ? "" : "-") + digits(next() % 2 ? 24 : 9);
                break;
            case 1:
                s = digits(6) + "." + digits(6) + (next() % 2 ? "e" + digits(3) : "");
                break;
            case 2:
                s = next() % 2 ? "0x" : "-0X";
                for (uint64_t n = next() % 8; n > 0; --n) s += hex[next() % 22];
                if (next() % 2) s += next() % 2 ? ".p" : "p-" + digits(3);
                break;
            default:
                // The - 1 leaves out the null that ends the alphabet; inside a line it would cut
                // the text short for both scans.
                for (uint64_t n = next() % 10; n > 0; --n) s += alphabet[next() % (sizeof alphabet - 1)];
        }
        return s;
    }
    std::string line(uint32_t tokens) {
        std::string s;
        // About one token in four gets no blank after it, so neighbours run together: 12 and 0x3
        // become 120x3.
        for (uint32_t i = 0; i < tokens; ++i) s += token() + (next() % 4 ? " " : "");
        return s;
    }
};

TEST(mqoscanfull, LinesComeOutAsGlibcScansThem) {
    lines g;
    for (int i = 0; i < 300000; ++i) {
        const std::string text = g.line(3);
        // Both sides start at -7, so a target that one scan fills and the other leaves alone shows
        // as a difference.
        float ours[3] = {-7, -7, -7}, theirs[3] = {-7, -7, -7};
        const mqoscantarget floats[] = {mqoscaninto(&ours[0]), mqoscaninto(&ours[1]), mqoscaninto(&ours[2])};
        mqoscanfull(text.c_str(), "%f%f%f", floats, 3);
        std::sscanf(text.c_str(), "%f%f%f", &theirs[0], &theirs[1], &theirs[2]);
        ASSERT_EQ(std::memcmp(ours, theirs, sizeof ours), 0) << '[' << text << ']';
        int a[3] = {-7, -7, -7}, b[3] = {-7, -7, -7};
        float u = -7, w = -7;
        const mqoscantarget face[] = {mqoscaninto(&a[0]), mqoscaninto(&a[1]), mqoscaninto(&a[2]), mqoscaninto(&u)};
        // The V in the pattern matches only if the two integers used up what stands before it;
        // otherwise the scan stops there, and the later targets must keep their -7 on both sides.
        const std::string line = text + " V " + g.line(2) + " UV " + g.token();
        mqoscanfull(line.c_str(), "%d%d V %d UV %f", face, 4);
        std::sscanf(line.c_str(), "%d%d V %d UV %f", &b[0], &b[1], &b[2], &w);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << '[' << line << ']';
        ASSERT_EQ(std::bit_cast<uint32_t>(u), std::bit_cast<uint32_t>(w)) << '[' << line << ']';
    }
}
#endif

}  // namespace
