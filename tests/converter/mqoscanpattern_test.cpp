// The plain-number scan against the C library's scan it stands in for: on
// millions of generated spellings, every number the plain scan takes must
// be the one "%f" or "%d" gives, bit for bit and ending at the same place,
// and whole reader lines must come out as std::sscanf leaves them.
// QX_SCAN_SPELLINGS=N runs N float spellings (default 2,000,000; the int
// and line sweeps scale with it).
#include "converter/mqoscanpattern.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// Under the sanitizers every scan is several times slower; the sweep there
// is about memory, not about the numbers.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t defaultspellings = 250000;
#else
constexpr uint64_t defaultspellings = 2000000;
#endif

// An unset or empty variable gives the default. Text that is not a number reads as 0; the sweeps
// then run no rounds, and the float and int tests fail on their counts, since 0 > 0 is false.
uint64_t spellingcount() {
    const char* env = std::getenv("QX_SCAN_SPELLINGS");
    return env && *env ? std::strtoull(env, nullptr, 10) : defaultspellings;
}

// ---- generated spellings -----------------------------------------------------

// Builds one spelling in a fixed buffer; no allocation per spelling.
struct spelling {
    char text[512];
    size_t n = 0;
    void put(char c) {
        // One byte is kept back for the terminator, so n never passes 511 and further characters
        // are dropped without notice.
        if (n + 1 < sizeof text) text[n++] = c;
        text[n] = 0;
    }
    void put(const char* s) {
        while (*s) put(*s++);
    }
    // Has to run before a spelling is built: text starts unset, and putting an empty string writes
    // nothing, not even a terminator, so an empty spelling would show whatever the buffer held
    // before.
    void clear() {
        n = 0;
        text[0] = 0;
    }
};

struct generator {
    // The fixed seed brings a failing spelling up again on the next run of the same build. Each
    // sweep makes its own generator, so its spellings do not depend on which tests ran earlier.
    std::mt19937_64 random{20261221};

    // n is a divisor and must not be zero.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(random() % n); }
    bool chance(uint32_t percent) { return below(100) < percent; }

    // With leadingzeros the first half of the digits, rounded down, is 0: a count of 7 gives three
    // zeros and four random digits. A count of 0 adds nothing.
    void digits(spelling& s, uint32_t count, bool leadingzeros) {
        for (uint32_t i = 0; i < count; ++i)
            s.put(static_cast<char>('0' + (leadingzeros && i < count / 2 ? 0 : below(10))));
    }

    void blanks(spelling& s) {
        static const char* const runs[] = {"", "", "", " ", "\t", "  ", " \t ", "\n", "\v\f\r "};
        s.put(runs[below(9)]);
    }

    void sign(spelling& s) {
        static const char* const signs[] = {"", "", "", "", "-", "-", "-", "+", "+-", "--", "-+"};
        s.put(signs[below(11)]);
    }

    // What may follow a number in a line: mostly blanks or the end, now and
    // then glued text.
    void suffix(spelling& s) {
        static const char* const plain[] = {"", " ", " 1", "\t", "\n"};
        static const char* const glued[] = {"x",    ".",   "e", "e+", "E-", ",", ")", "?",
                                            "\x1f", "abc", "5", ".5", "p3", "(", "-"};
        // The plain ones close the number with a blank or the end, and " 1" shows whether a scan
        // stops before the next number. The glued ones touch it and can change where it ends: "5"
        // lengthens it, "e+" starts an exponent that never comes.
        s.put(chance(75) ? plain[below(5)] : glued[below(15)]);
    }

    // A decimal spelling of any shape: digits, point, exponent.
    void decimal(spelling& s) {
        // Shape 0 has no point; 1 and 5 have a fraction only, of at least one digit; 2 ends at the
        // point; 3 and 4 can have digits on both sides. When no digits are drawn, shapes 2 to 4
        // leave a bare ".", which is not a number.
        const uint32_t shape = below(6);
        const bool zeros = chance(20);
        const uint32_t intdigits = chance(10) ? below(60) : below(8);
        const uint32_t fracdigits = chance(10) ? below(60) : below(9);
        // Shape 0 always gets at least one digit here, and the fraction digits below then join it
        // without a point: intdigits 2 and fracdigits 3 make an integer of 3 + 3 = 6 digits.
        if (shape != 1) digits(s, shape == 5 ? 0 : intdigits + (shape == 0), zeros);
        if (shape >= 1) s.put('.');
        if (shape != 2) digits(s, fracdigits + (shape == 1 || shape == 5), false);
        if (chance(35)) {
            s.put(chance(50) ? 'e' : 'E');
            if (chance(50)) s.put(chance(50) ? '-' : '+');
            // A width of 0 leaves an exponent without digits, as in "1e-". Most others have one or
            // two digits, which fall on both sides of the float range; a few have 3 to 10.
            const uint32_t width = chance(5) ? 0 : chance(10) ? 3 + below(8) : 1 + below(2);
            digits(s, width, chance(20));
        }
    }

    // A float printed exactly: a random bit pattern, or the midpoint between
    // two neighbouring floats (and a hair either side), where rounding must
    // break ties to even.
    void printedfloat(spelling& s) {
        float f = std::bit_cast<float>(static_cast<uint32_t>(random()));
        if (!std::isfinite(f)) f = 1.5f;
        double d = f;
        if (chance(50)) {
            // Both arguments are floats, so this picks the float overload and gives the next float
            // up, not the next double.
            const double up = std::nextafter(f, INFINITY);
            // The midpoint needs one bit more than a float's 24, so the double holds it exactly.
            // One double step up or down from there is no longer a tie and has to round to that
            // side.
            d = (d + up) / 2;
            if (chance(30)) d = std::nextafter(d, chance(50) ? INFINITY : -INFINITY);
        }
        // Few digits, as in "%.8g", move the text off d, while the long forms can spell a midpoint
        // out in full. "%.4f" turns small values into "0.0000" or "-0.0000", which tests the sign
        // of zero, and "%a" gives a hexadecimal spelling.
        static const char* const formats[] = {"%.9g", "%.60g", "%.17e", "%.4f", "%.8g", "%.120f", "%a"};
        char text[400];
        std::snprintf(text, sizeof text, formats[below(7)], d);
        s.put(text);
    }

    void special(spelling& s) {
        // Besides words, hexadecimal forms and broken starts, these sit at the float limits.
        // 3.4028235e38 is the largest float and 3.4028236e38 already rounds past it. The smallest
        // subnormal is about 1.4013e-45 and half of it about 7.006e-46, so 7e-46 rounds to zero
        // and 7.1e-46 rounds up to the subnormal.
        static const char* const words[] = {"inf",
                                            "INF",
                                            "infinity",
                                            "Infinity",
                                            "nan",
                                            "NAN",
                                            "nan(123)",
                                            "0x1.8p3",
                                            "0X1P-2",
                                            "0x",
                                            "0xg",
                                            "0x.8",
                                            "in",
                                            "na",
                                            ".",
                                            "e5",
                                            "3.4028235e38",
                                            "3.4028236e38",
                                            "3.40282357e38",
                                            "1.17549435e-38",
                                            "1.4e-45",
                                            "7e-46",
                                            "7.1e-46",
                                            "1e-46",
                                            "1e38",
                                            "1e39",
                                            "1e-39",
                                            "0e99999",
                                            "1e99999999999",
                                            "1e-99999999999",
                                            "340282366920938463463374607431768211456",
                                            "0.000000000000000000000000000000000000000000001401298464324817"};
        s.put(words[below(32)]);
    }

    void floatspelling(spelling& s) {
        s.clear();
        blanks(s);
        const uint32_t kind = below(10);
        // The only source of "end" results in the float sweep, which expects at least one: every
        // other path adds some character that is not a blank.
        if (chance(1)) return;  // blanks only
        if (kind < 6) {
            sign(s);
            decimal(s);
        } else if (kind < 9) {
            // The random bit pattern carries its own sign as well, so "--1.5" can come out.
            if (chance(30)) s.put('-');
            printedfloat(s);
        } else {
            sign(s);
            special(s);
        }
        suffix(s);
    }

    void intspelling(spelling& s) {
        s.clear();
        blanks(s);
        sign(s);
        // Values on both sides of the signed and unsigned 32-bit limits and of the signed 64-bit
        // limit, a hexadecimal form of which %d reads just the 0, and a number that leading zeros
        // make long but not large.
        static const char* const edges[] = {"2147483647", "2147483648",          "4294967295",
                                            "4294967296", "9223372036854775807", "9223372036854775808",
                                            "0x10",       "00000000002147483647"};
        if (chance(10)) {
            s.put(edges[below(8)]);
        } else {
            digits(s, chance(5) ? 0 : 1 + below(chance(15) ? 25 : 10), chance(20));
        }
        suffix(s);
    }
};

// ---- the comparisons -----------------------------------------------------------

struct tally {
    uint64_t values = 0, ends = 0, unusual = 0;
};

// The plain scan of text against "%f%n": a value it gives is the scan's,
// to the bit, ending where the scan ends; "end" is where the scan finds
// nothing but blanks.
void comparefloat(const char* text, tally& t) {
    const char* p = text;
    float plain = -7.0f;
    const mqoplainscan result = mqoplainfloat(p, plain);
    float scanned = -7.0f;
    // Stays -1 unless the scan gets as far as %n. That conversion adds nothing to the return
    // value, so one number read gives 1.
    int consumed = -1;
    const int got = std::sscanf(text, "%f%n", &scanned, &consumed);
    if (result == mqoplainscan::value) {
        ++t.values;
        ASSERT_EQ(got, 1) << '[' << text << ']';
        // Compared as bits because == would take -0.0 for 0.0.
        ASSERT_EQ(std::bit_cast<uint32_t>(plain), std::bit_cast<uint32_t>(scanned)) << '[' << text << ']';
        ASSERT_EQ(p - text, consumed) << '[' << text << ']';
    } else if (result == mqoplainscan::end) {
        ++t.ends;
        // sscanf returns EOF when the text runs out before the first conversion; 0 would mean it
        // met something that is not a number.
        ASSERT_EQ(got, EOF) << '[' << text << ']';
        ASSERT_EQ(p, text) << "the position moves only past a number";
    } else {
        ++t.unusual;
        ASSERT_EQ(p, text) << "the position moves only past a number";
    }
}

void compareint(const char* text, tally& t) {
    const char* p = text;
    int32_t plain = -7;
    const mqoplainscan result = mqoplainint(p, plain);
    int scanned = -7;
    int consumed = -1;
    const int got = std::sscanf(text, "%d%n", &scanned, &consumed);
    // Just the values the plain scan takes are held against "%d", so a number beyond 32 bits
    // matters here only if the plain scan accepts it.
    if (result == mqoplainscan::value) {
        ++t.values;
        ASSERT_EQ(got, 1) << '[' << text << ']';
        ASSERT_EQ(plain, scanned) << '[' << text << ']';
        ASSERT_EQ(p - text, consumed) << '[' << text << ']';
    } else if (result == mqoplainscan::end) {
        ++t.ends;
        ASSERT_EQ(got, EOF) << '[' << text << ']';
    } else {
        ++t.unusual;
    }
}

TEST(mqoscanpattern, PlainFloatsAreTheScansFloatsBitForBit) {
    generator g;
    spelling s;
    tally t;
    const uint64_t n = spellingcount();
    for (uint64_t i = 0; i < n; ++i) {
        g.floatspelling(s);
        // An ASSERT in comparefloat returns from that function alone; this wrapper carries the
        // stop into the loop, so the sweep ends at the first mismatch.
        ASSERT_NO_FATAL_FAILURE(comparefloat(s.text, t));
    }
    // The sweep must mostly go through the plain path, or it shows little.
    EXPECT_GT(t.values, n / 3) << t.values << " plain, " << t.unusual << " unusual, " << t.ends << " end";
    // With the default count this asks for more than 100,000 unusual results, beside more than
    // 666,666 values above.
    EXPECT_GT(t.unusual, n / 20);
    EXPECT_GT(t.ends, 0u);
}

TEST(mqoscanpattern, PlainIntsAreTheScansIntsIncludingTheirEdges) {
    generator g;
    spelling s;
    tally t;
    const uint64_t n = spellingcount() / 3;
    for (uint64_t i = 0; i < n; ++i) {
        g.intspelling(s);
        ASSERT_NO_FATAL_FAILURE(compareint(s.text, t));
    }
    EXPECT_GT(t.values, n / 3);
}

// Spellings the reader meets every line, which must not leave the plain
// path, and ones only the scan can settle.
TEST(mqoscanpattern, WhatCountsAsPlain) {
    struct row {
        const char* text;
        mqoplainscan expected;
    };
    // 1e-40 is below the smallest normal float but still has a subnormal value, so it is plain,
    // while 1e-60 and 1e400 lie outside the range altogether. "1e", "1.5.3", "3abc" and "1)" start
    // with a number but have something touching it, and such spellings are expected to be left to
    // the full scan.
    const row floats[] = {
        {"0.800", mqoplainscan::value},   {"\t-1.5e-3 ", mqoplainscan::value},
        {"+7", mqoplainscan::value},      {"1.", mqoplainscan::value},
        {".5", mqoplainscan::value},      {"1.17549435e-38", mqoplainscan::value},
        {"1e-40", mqoplainscan::value},   {"", mqoplainscan::end},
        {" \t\n", mqoplainscan::end},     {"0x1p3", mqoplainscan::unusual},
        {"inf", mqoplainscan::unusual},   {"nan", mqoplainscan::unusual},
        {"1e", mqoplainscan::unusual},    {"1e+ 5", mqoplainscan::unusual},
        {"1.5.3", mqoplainscan::unusual}, {"1e400", mqoplainscan::unusual},
        {"1e-60", mqoplainscan::unusual}, {"3abc", mqoplainscan::unusual},
        {".", mqoplainscan::unusual},     {"-", mqoplainscan::unusual},
        {"+-1", mqoplainscan::unusual},   {"1)", mqoplainscan::unusual},
    };
    for (const row& r : floats) {
        const char* p = r.text;
        float value = 0;
        EXPECT_EQ(mqoplainfloat(p, value), r.expected) << '[' << r.text << ']';
    }
    // The lowest int32, -2147483648, is plain, although the same digits without the sign are one
    // past the highest and so unusual.
    const row ints[] = {
        {"12", mqoplainscan::value},    {"-2147483648", mqoplainscan::value},
        {"+0", mqoplainscan::value},    {"2147483648", mqoplainscan::unusual},
        {"12V", mqoplainscan::unusual}, {"1.5", mqoplainscan::unusual},
        {"  ", mqoplainscan::end},
    };
    for (const row& r : ints) {
        const char* p = r.text;
        int32_t value = 0;
        EXPECT_EQ(mqoplainint(p, value), r.expected) << '[' << r.text << ']';
    }
}

// ---- whole lines ---------------------------------------------------------------

// The outputs of one reader pattern, started from the same values for both
// scans; a face line keeps the indices of the line before.
struct lineoutputs {
    int n = 11;
    int ints[6] = {-1, -1, -1, -1, -1, -1};
    float floats[11] = {};
    char words[2][600] = {{'q', 0}, {'q', 0}};
    bool operator==(const lineoutputs& o) const {
        // memcmp compares the numbers bit by bit, so -0.0 differs from 0.0 and a NaN equals the
        // same NaN. The words count up to their terminator; bytes left behind it are no part of a
        // result.
        return n == o.n && std::memcmp(ints, o.ints, sizeof ints) == 0 &&
               std::memcmp(floats, o.floats, sizeof floats) == 0 && std::strcmp(words[0], o.words[0]) == 0 &&
               std::strcmp(words[1], o.words[1]) == 0;
    }
};

// The line sweep casts below(7) to this type, so the values have to run from 0 without gaps, and
// the 7 has to grow with any new kind.
enum class linekind { vertex, quad, triangle, material, shadermaterial, count, facet };

void scanboth(linekind kind, const char* text, lineoutputs& plain, lineoutputs& scanned) {
    // Each case writes its pattern and outputs twice, once per scan. The two have to stay the
    // same, or the comparison no longer sets like against like. Return values are dropped; the
    // outputs alone are compared.
    auto run = [&](bool usescan, lineoutputs& o) {
        int* v = o.ints;
        float* f = o.floats;
        switch (kind) {
            case linekind::vertex:
                if (usescan)
                    std::sscanf(text, "%f%f%f", &f[0], &f[1], &f[2]);
                else
                    mqoscanline(text, "%f%f%f", &f[0], &f[1], &f[2]);
                break;
            // n takes the corner count, v[0] to v[3] the numbers after V, v[4] the one after M. A
            // blank in the pattern matches any run of blanks, even none, so "4V 1" reads like "4 V
            // 1".
            case linekind::quad:
                if (usescan)
                    std::sscanf(text, "%d V %d%d%d%d M %d UV %f%f%f%f%f%f%f%f", &o.n, &v[0], &v[1], &v[2], &v[3], &v[4],
                                &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7]);
                else
                    mqoscanline(text, "%d V %d%d%d%d M %d UV %f%f%f%f%f%f%f%f", &o.n, &v[0], &v[1], &v[2], &v[3], &v[4],
                                &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7]);
                break;
            case linekind::triangle:
                if (usescan)
                    std::sscanf(text, "%d V %d%d%d M %d UV %f%f%f%f%f%f", &o.n, &v[0], &v[1], &v[2], &v[3], &f[0],
                                &f[1], &f[2], &f[3], &f[4], &f[5]);
                else
                    mqoscanline(text, "%d V %d%d%d M %d UV %f%f%f%f%f%f", &o.n, &v[0], &v[1], &v[2], &v[3], &f[0],
                                &f[1], &f[2], &f[3], &f[4], &f[5]);
                break;
            case linekind::material:
                if (usescan)
                    std::sscanf(text, "%s col %f%f%f%f dif %f amb %f emi %f spc %f power %f tex %s", o.words[0], &f[0],
                                &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], o.words[1]);
                else
                    mqoscanline(text, "%s col %f%f%f%f dif %f amb %f emi %f spc %f power %f tex %s", o.words[0], &f[0],
                                &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], o.words[1]);
                break;
            case linekind::shadermaterial:
                if (usescan)
                    std::sscanf(text, "%s shader %d col %f%f%f%f dif %f amb %f emi %f spc %f power %f tex %s",
                                o.words[0], &v[0], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8],
                                o.words[1]);
                else
                    mqoscanline(text, "%s shader %d col %f%f%f%f dif %f amb %f emi %f spc %f power %f tex %s",
                                o.words[0], &v[0], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8],
                                o.words[1]);
                break;
            case linekind::count:
                if (usescan)
                    std::sscanf(text, "%s%d", o.words[0], &o.n);
                else
                    mqoscanline(text, "%s%d", o.words[0], &o.n);
                break;
            case linekind::facet:
                if (usescan)
                    std::sscanf(text, "%s%f", o.words[0], &f[0]);
                else
                    mqoscanline(text, "%s%f", o.words[0], &f[0]);
                break;
        }
    };
    run(false, plain);
    run(true, scanned);
}

// A reader line of the given kind, its numbers spelt at random, its words
// now and then misspelt or missing, or the line cut short.
void makeline(generator& g, linekind kind, std::string& line) {
    spelling s;
    // Most numbers are well formed, so that the scan gets deep into the line. The other 15% are
    // full random spellings, which may be blank, broken or glued and so stop or shift the scan at
    // that place.
    auto number = [&](bool isfloat) {
        if (g.chance(85)) {
            s.clear();
            if (isfloat)
                g.decimal(s);
            else
                g.digits(s, 1 + g.below(6), false);
            if (g.chance(20)) line += '-';
        } else if (isfloat) {
            g.floatspelling(s);
        } else {
            g.intspelling(s);
        }
        line += s.text;
        // Without the blank two numbers run together: "12" and "34" become 1234, and the later
        // outputs each move up by one.
        line += g.chance(97) ? " " : "";
    };
    auto word = [&](const char* w) {
        // A missing word stops the scan there: "4 1 2 3 4" against "%d V" sets n to 4, and the
        // other outputs have to keep their start values.
        if (g.chance(2)) return;
        line += g.chance(2) ? "X" : w;
        line += g.chance(95) ? " " : "";
    };
    line.clear();
    line += "\t\t";
    switch (kind) {
        case linekind::vertex:
            for (int i = 0; i < 3; ++i) number(true);
            break;
        case linekind::quad:
        case linekind::triangle: {
            const int corners = kind == linekind::quad ? 4 : 3;
            // One line in twenty says 5 whatever its corners. The pattern follows the kind, not
            // this number, so both scans still read on.
            line += g.chance(95) ? (corners == 4 ? "4 " : "3 ") : "5 ";
            word("V");
            for (int i = 0; i < corners; ++i) number(false);
            word("M");
            number(false);
            word("UV");
            for (int i = 0; i < 2 * corners; ++i) number(true);
            break;
        }
        case linekind::material:
        case linekind::shadermaterial: {
            line += "\"m1\" ";
            if (kind == linekind::shadermaterial) {
                word("shader");
                number(false);
            }
            // An empty key adds a number without a word: col gets four and the other five words
            // one each, nine in all, as many floats as the material patterns read.
            static const char* const keys[] = {"col", "", "", "", "dif", "amb", "emi", "spc", "power"};
            for (const char* key : keys) {
                if (*key) word(key);
                number(true);
            }
            word("tex");
            // Without a name the last %s meets the end of the line, and words[1] has to stay "q".
            line += g.chance(80) ? "\"tex/m1_color.png\"" : "";
            break;
        }
        case linekind::count:
            line += g.chance(50) ? "vertex " : "face ";
            number(false);
            line += "{";
            break;
        case linekind::facet:
            line += "facet ";
            number(true);
            break;
    }
    // The new length runs from 0 to the full size, which the added 1 makes possible. At 0 both
    // scans get an empty line and have to leave every output alone.
    if (g.chance(3)) line.resize(g.below(static_cast<uint32_t>(line.size()) + 1));
}

// The reader reads as glibc's scan does; the Windows C library's reads
// some unusual lines otherwise (see mqoscanfull_test).
TEST(mqoscanpattern, ReaderLinesComeOutAsTheScanLeavesThem) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the yardstick is glibc's sscanf";
#endif
    generator g;
    std::string line;
    const uint64_t n = spellingcount() / 20;
    for (uint64_t i = 0; i < n; ++i) {
        const linekind kind = static_cast<linekind>(g.below(7));
        makeline(g, kind, line);
        lineoutputs plain, scanned;
        if (g.chance(50)) plain.ints[0] = scanned.ints[0] = 42;  // carried over from a line before
        scanboth(kind, line.c_str(), plain, scanned);
        ASSERT_TRUE(plain == scanned) << '[' << line << ']';
    }
}

// Where the plain run gives up it has written exactly what the scan writes
// before that number, and nothing after it.
TEST(mqoscanpattern, APlainRunStopsShortOfTheUnusualNumber) {
    int n = 0, a = -1, b = -1;
    float u = -1, w = -1;
    // The targets have to stand in the order of the conversions in the pattern, each of the
    // matching type, and their number is passed along with them.
    const mqoscantarget targets[] = {mqoscaninto(&n), mqoscaninto(&a), mqoscaninto(&b), mqoscaninto(&u),
                                     mqoscaninto(&w)};
    // False because 0x1p3 is left undecided: w keeps -1, while the four outputs before it are
    // already set.
    EXPECT_FALSE(mqoscanplain("3 V 7 8 UV 0.5 0x1p3", "%d V %d%d UV %f%f", targets, 5));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(u, 0.5f);
    EXPECT_EQ(w, -1.0f);
    // A literal that does not match ends the scan, as in the C library.
    int count = -1;
    const mqoscantarget one[] = {mqoscaninto(&n), mqoscaninto(&count)};
    // True although count was never written: the mismatch of V and W settles the line, so no
    // further scan is needed. n going from 3 to 4 shows that this run wrote it.
    EXPECT_TRUE(mqoscanplain("4 W 9", "%d V %d", one, 2));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(count, -1);
}

// A token target learns where its token began, on the plain run and on the
// full scan that takes over from it alike; one the scan never reaches
// stays at -1.
TEST(mqoscanpattern, TokensTellWhereTheyBegan) {
    struct row {
        const char* text;
        int64_t first, second;
    };
    const row rows[] = {
        {"ab 5 cd", 0, 5},     {"  \tab 5  cd ", 3, 9},
        {"ab 0x1p3 cd", 0, 9},                   // the hex float hands the line to the full scan
        {"ab", 0, -1},         {"ab x", 0, -1},  // the number does not scan
        {"", -1, -1},
    };
    for (const row& r : rows) {
        char a[32] = "", b[32] = "";
        mqoscantoken first{a}, second{b};
        float value = 0;
        mqoscanline(r.text, "%s%f%s", &first, &value, &second);
        EXPECT_EQ(first.at, r.first) << r.text;
        EXPECT_EQ(second.at, r.second) << r.text;
        if (r.second >= 0) {
            EXPECT_STREQ(b, "cd") << r.text;
        }
    }
}

}  // namespace
