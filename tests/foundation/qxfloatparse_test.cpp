// Reading numbers without the C library: the forms of strtod's grammar on
// every build, and (with glibc) the same value bits and the same end as
// strtod and strtof over numbers and garbage of every kind.
#include "foundation/qxfloatparse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/xorshift.h"

namespace {

uint64_t bitsof(double d) {
    uint64_t u = 0;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

TEST(qxfloatparse, StrtodForms) {
    struct row {
        const char* text;
        double value;
        long used;
    };
    const row rows[] = {
        {"1.5", 1.5, 3},
        {"  \t+2.25x", 2.25, 8},
        {"-0", -0.0, 2},
        {".5e1", 5.0, 4},
        {"1e", 1.0, 1},
        {"1e+", 1.0, 1},
        {"0x1.8p1", 3.0, 7},
        {"0x", 0.0, 1},
        {"0x.8", 0.5, 4},
        {"-InFiNiTy!", -INFINITY, 9},
        {"infinit", INFINITY, 3},
        {"1e999", INFINITY, 5},
        {"-1e-999", -0.0, 7},
        {"4.9e-324", 0x1p-1074, 8},
        {"0x1p2000", INFINITY, 8},
        {"", 0.0, 0},
        {"+-1", 0.0, 0},
        {"--1", 0.0, 0},
        {".", 0.0, 0},
        {"  e5", 0.0, 0},
        {"0.1", 0.1, 3},
    };
    for (const row& r : rows) {
        const char* end = nullptr;
        const double v = qxparsefloat64(r.text, &end);
        EXPECT_EQ(bitsof(v), bitsof(r.value)) << r.text;
        EXPECT_EQ(end - r.text, r.used) << r.text;
    }
    for (const char* text : {"nan", "-NaN", "nan(12_ab)", "nan(", "nan(1 2)"}) {
        const char* end = nullptr;
        const double v = qxparsefloat64(text, &end);
        EXPECT_TRUE(std::isnan(v)) << text;
        EXPECT_EQ(std::signbit(v), text[0] == '-') << text;
        EXPECT_EQ(end - text, std::strcmp(text, "nan(12_ab)") == 0 ? 10 : text[0] == '-' ? 4 : 3) << text;
    }
    EXPECT_EQ(qxparsefloat32("1e39", nullptr), INFINITY);
    EXPECT_EQ(qxparsefloat32("0.1", nullptr), 0.1f);
    EXPECT_EQ(qxparsefloat32("1e-46", nullptr), 0.0f);
}

#if defined(__GLIBC__)
// Texts built from the characters of numbers and of their look-alikes:
// plain decimals of every length and exponent, hexadecimal ones, words,
// and random strings of the alphabet.
struct texts {
    qxtest::xorshift64 random{0xd1b54a32d192ed03ull};
    uint64_t next() { return random.next(); }
    std::string digits(uint64_t most) { return qxtest::randomdigits(random, most); }
    std::string decimal() {
        std::string s = next() % 4 ? "" : next() % 2 ? "-" : "+";
        s += digits(next() % 8 ? 8 : 40);
        if (next() % 2) s += "." + digits(20);
        if (next() % 2) s += std::string(next() % 2 ? "e" : "E") + (next() % 2 ? "-" : "") + digits(4);
        return s;
    }
    std::string hex() {
        const char* hexdigits = "0123456789abcdefABCDEF";
        std::string s = next() % 2 ? "0x" : "-0X";
        for (uint64_t n = next() % 16; n > 0; --n) s += hexdigits[next() % 22];
        if (next() % 2) s += ".";
        for (uint64_t n = next() % 4; n > 0; --n) s += hexdigits[next() % 22];
        if (next() % 2) s += "p" + std::string(next() % 2 ? "-" : "") + digits(4);
        return s;
    }
    std::string garbage() {
        const char alphabet[] = " \t+-.0123456789eEpPxXaAfFiInNtTyY()_";
        std::string s;
        for (uint64_t n = next() % 12; n > 0; --n) s += alphabet[next() % (sizeof alphabet - 1)];
        return s;
    }
    std::string pick(uint64_t i) {
        switch (i % 4) {
            case 0:
                return decimal();
            case 1:
                return hex();
            case 2:
                return garbage();
            default:
                return next() % 2 ? decimal() + garbage() : garbage() + decimal();
        }
    }
};

// The same bits, but of a NaN only the sign: glibc puts the digits of a
// "nan(digits)" into the payload, which nothing here keeps.
bool samevalue(double a, double b) {
    return std::isnan(a) && std::isnan(b) ? std::signbit(a) == std::signbit(b) : bitsof(a) == bitsof(b);
}

TEST(qxfloatparse, MatchesStrtodAndStrtof) {
    texts t;
    for (uint64_t i = 0; i < 1000000; ++i) {
        const std::string s = t.pick(i);
        const char* text = s.c_str();
        const char *ours = nullptr, *theirs = nullptr;
        const double d = qxparsefloat64(text, &ours);
        const double c = std::strtod(text, const_cast<char**>(&theirs));
        ASSERT_TRUE(samevalue(d, c)) << s;
        ASSERT_EQ(ours, theirs) << s;
        const float f = qxparsefloat32(text, &ours);
        const float g = std::strtof(text, const_cast<char**>(&theirs));
        ASSERT_TRUE(samevalue(f, g)) << s;
        ASSERT_EQ(ours, theirs) << s;
    }
}
#endif

}  // namespace
