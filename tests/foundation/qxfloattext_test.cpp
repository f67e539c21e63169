// The printf-free text of doubles: the non-finite forms on every build, and
// (with glibc) byte for byte what snprintf writes, over millions of values
// and every conversion the log can build.
#include "foundation/qxfloattext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/xorshift.h"

namespace {

std::string general15(double value) {
    char text[qxgeneral15room];
    return std::string(text, qxgeneral15text(text, value));
}

std::string printed(const char* format, double value, uint64_t size = 64) {
    std::vector<char> text(size);
    const uint64_t n = qxprintfloat(text.data(), size, format, value);
    return std::string(text.data()) + "|" + std::to_string(n);
}

TEST(qxfloattext, NonFiniteValuesPrintAsOnLinux) {
    const double nan = std::fabs(std::nan("")), inf = INFINITY;
    EXPECT_EQ(general15(inf), "inf");
    EXPECT_EQ(general15(-inf), "-inf");
    EXPECT_EQ(general15(nan), "nan");
    EXPECT_EQ(general15(-nan), "-nan");
    struct row {
        const char* format;
        double value;
        const char* expected;
    };
    const row rows[] = {
        {"%f", -inf, "-inf|4"},     {"%+f", nan, "+nan|4"},
        {"% f", inf, " inf|4"},     {"%.2f", -nan, "-nan|4"},
        {"%05f", -inf, " -inf|5"},  {"%-6f", nan, "nan   |6"},
        {"%#.0f", inf, "inf|3"},    {"%+06.1f", inf, "  +inf|6"},
        {"%-+5f", -nan, "-nan |5"}, {"%12.2f", nan, "         nan|12"},
    };
    for (const row& r : rows) EXPECT_EQ(printed(r.format, r.value), r.expected) << r.format;
}

TEST(qxfloattext, ConversionsPrintfDoesNotKnowAreWrittenBack) {
    struct row {
        const char* format;
        const char* expected;
    };
    const row rows[] = {
        {"%5-f", "%5-f|4"},       {"%.-2f", "%.0-2f|6"},          {"%0-5-f", "%-5-f|5"},       {"% +5-f", "%+5-f|5"},
        {"%.0012.f", "%.12.f|6"}, {"%#0+ -5.3-f", "%#+-5.3-f|9"}, {"%00012.-f", "%012.0-f|8"},
    };
    for (const row& r : rows) EXPECT_EQ(printed(r.format, 1.5), r.expected) << r.format;
}

TEST(qxfloattext, LongTextIsCutLikeSnprintf) {
    EXPECT_EQ(printed("%.3f", 1.0, 4), "1.0|5");
    EXPECT_EQ(printed("%-8f", -0.0, 1), "|9");
    EXPECT_EQ(printed("%.1100f", 0x1p-1074, 8), "0.00000|1102");
    EXPECT_EQ(printed("%999999f", 1.0, 3), "  |999999");
}

#if defined(__GLIBC__)
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

std::string cprinted(const char* format, double value, uint64_t size = 64) {
    std::vector<char> text(size);
    const int n = std::snprintf(text.data(), size, format, value);
    return std::string(text.data()) + "|" + std::to_string(n);
}

// Deterministic doubles of every kind: any bit pattern, values of a
// model's size and decimal fractions (positions, colours, scales), exact
// ties at the last printed digit of "%.2f" and "%.0f", and whole numbers.
struct values {
    qxtest::xorshift64 random{0x2545f4914f6cdd1dull};
    uint64_t next() { return random.next(); }
    double any() { return random.anydouble(); }
    double modelsized() {
        const double unit = random.unit();
        return std::ldexp(unit, static_cast<int>(next() % 60) - 40) * (next() & 1 ? -1 : 1);
    }
    double decimal() {
        const double digits = static_cast<double>(next() % 100000000);
        return digits / std::pow(10.0, static_cast<double>(next() % 12));
    }
    double tie() { return (static_cast<double>(next() % 2000000) + 0.5) / (next() & 1 ? 100 : 1); }
    double whole() { return static_cast<double>(static_cast<int64_t>(next()) >> (next() % 64)); }
    double pick(uint64_t i) {
        switch (i % 5) {
            case 0:
                return any();
            case 1:
                return modelsized();
            case 2:
                return decimal();
            case 3:
                return tie();
            default:
                return whole();
        }
    }
};

TEST(qxfloattext, General15MatchesPrintf) {
    values v;
    for (uint64_t i = 0; i < 3000000; ++i) {
        const double x = v.pick(i);
        char c[32];
        const int n = std::snprintf(c, sizeof c, "%.15g", x);
        ASSERT_EQ(general15(x), std::string(c, static_cast<size_t>(n))) << std::hexfloat << x;
    }
}

// The log's conversions ("%.2f" of colours and scale, the prefix's
// "%12.2f" of seconds) and their kin over millions of values.
TEST(qxfloattext, FixedMatchesPrintf) {
    const char* formats[] = {"%.2f", "%f", "%.0f", "%12.2f", "%+.3f", "%#.0f", "%.1f", "%.17f"};
    values v;
    for (uint64_t i = 0; i < 2000000; ++i) {
        const double x = v.pick(i);
        const char* format = formats[i % (sizeof formats / sizeof *formats)];
        if (std::fabs(x) > 1e30 && i % 97) continue;  // few of the 300-digit ones: slow in both
        ASSERT_EQ(printed(format, x), cprinted(format, x)) << format << " " << std::hexfloat << x;
    }
}

// Every conversion of up to four characters after '%' from the log's
// alphabet, then random ones of five and six, each with 'f' and 'g' (the
// "%W.15g" of qxstring::fromfixed), over values of every kind.
TEST(qxfloattext, EveryConversionMatchesPrintf) {
    const char alphabet[] = "-+ #.0123456789";
    const double xs[] = {1.5, -0.0, 0.125, 2.5, -1234.5678, 1e300, 6.02e-23, -INFINITY, std::nan("")};
    // Numbers of four digits or more make texts of thousands of characters,
    // slow in both: one in fifty of those is enough.
    auto longnumber = [](const std::string& conversion) {
        int run = 0, longest = 0;
        for (char c : conversion) {
            run = c >= '0' && c <= '9' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest >= 4;
    };
    auto check = [&](const std::string& conversion, uint64_t k) {
        if (longnumber(conversion) && k % 50) return;
        for (char letter : {'f', 'g'}) {
            if (letter == 'g' && conversion.find('#') != std::string::npos) continue;
            const std::string format = "%" + conversion + letter;
            const double x = xs[k % (sizeof xs / sizeof *xs)];
            ASSERT_EQ(printed(format.c_str(), x), cprinted(format.c_str(), x)) << format << " " << x;
        }
    };
    uint64_t k = 0;
    std::vector<std::string> conversions = {""};
    for (size_t begin = 0, length = 0; length < 4; ++length) {
        const size_t end = conversions.size();
        for (size_t i = begin; i < end; ++i)
            for (int a = 0; alphabet[a]; ++a) conversions.push_back(conversions[i] + alphabet[a]);
        begin = end;
    }
    for (const std::string& conversion : conversions) check(conversion, k++);
    values v;
    for (int i = 0; i < 100000; ++i) {
        std::string conversion;
        for (uint64_t n = 5 + v.next() % 2; n > 0; --n) conversion += alphabet[v.next() % (sizeof alphabet - 1)];
        check(conversion, k++);
    }
}
#endif

}  // namespace
