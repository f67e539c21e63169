// qxasin and qxcos: exact values at the edges, correct rounding checked by
// the slow reference of tests/support/mathreference.h, and (with glibc)
// the comparison with the C library over the converter's arguments.
#include "foundation/qxmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/mathreference.h"
#include "tests/support/xorshift.h"

namespace {

uint64_t bitsof(double d) {
    uint64_t u = 0;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// xorshift64: the same arguments on every run and every build.
struct arguments {
    qxtest::xorshift64 random{0x9e3779b97f4a7c15ull};
    uint64_t next() { return random.next(); }
    double unit() { return random.unit(); }
    // Spread over the binades from 2^-lowest up to 1.
    double logunit(int lowest) {
        const int e = -1 - static_cast<int>(next() % static_cast<uint64_t>(lowest));
        return std::ldexp(1.0 + unit(), e);
    }
    // A float angle in [0, pi], as the smoothing angle is one.
    double floatangle() { return static_cast<float>(unit() * 3.14159265358979); }
};

// The ratios of the corner-angle weight: uniform, log-spread, and the
// places where the evaluation changes its way: 2^-26, the table points
// j / 64 and 1/2 (each with neighbours), just below 0.9999, near 1.
std::vector<double> arcsinearguments(uint32_t randoms) {
    std::vector<double> xs;
    arguments a;
    for (uint32_t i = 0; i < randoms; ++i) xs.push_back(a.unit() * 0.9999);
    for (uint32_t i = 0; i < randoms; ++i) xs.push_back(a.logunit(40));
    const double edges[] = {0x1p-26, 1 / 128.0, 0.5, 0.9999, 1.0};
    for (double edge : edges) {
        double below = edge, above = edge;
        xs.push_back(edge);
        for (int k = 0; k < 64; ++k) {
            xs.push_back(below = std::nextafter(below, 0.0));
            if (above < 1) xs.push_back(above = std::nextafter(above, 2.0));
        }
    }
    for (int j = 1; j <= 32; ++j) {
        xs.push_back(j / 64.0 + 1 / 128.0);
        xs.push_back(std::nextafter(j / 64.0 + 1 / 128.0, 0.0));
        xs.push_back(std::nextafter(j / 64.0, 1.0));
    }
    return xs;
}

// Float angles in [0, pi] at random, every hundredth of a degree as the
// reader converts them, and the floats next to pi/4, pi/2, 3 pi/4 and pi.
std::vector<double> cosinearguments(uint32_t randoms) {
    std::vector<double> xs;
    arguments a;
    for (uint32_t i = 0; i < randoms; ++i) xs.push_back(a.floatangle());
    for (int hundredth = 0; hundredth <= 18000; ++hundredth) xs.push_back(hundredth / 100.0f * 0.017453292f);
    for (double place : {0.7853981633974483, 1.5707963267948966, 2.356194490192345, 3.141592653589793}) {
        float f = static_cast<float>(place);
        for (int k = 0; k < 64; ++k) f = std::nextafter(f, 0.0f);
        for (int k = 0; k < 128; ++k) xs.push_back(f = std::nextafter(f, 4.0f));
    }
    return xs;
}

TEST(qxmath, EdgeValues) {
    struct row {
        double (*f)(double);
        double x, expected;
    };
    const row rows[] = {
        {qxasin, 0.0, 0.0},
        {qxasin, 0x1p-1074, 0x1p-1074},
        {qxasin, 1e-300, 1e-300},
        {qxasin, 0x1p-26, 0x1p-26},
        {qxasin, 0.5, 0x1.0c152382d7366p-1},
        {qxasin, 0.9999, 0x1.8e80e1a01556ap+0},
        {qxasin, 1.0, 0x1.921fb54442d18p+0},
        {qxasin, -0.5, -0x1.0c152382d7366p-1},
        {qxcos, 0.0, 1.0},
        {qxcos, 1e-300, 1.0},
        {qxcos, 1.0, 0x1.14a280fb5068cp-1},
        {qxcos, -1.0, 0x1.14a280fb5068cp-1},
        {qxcos, 0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54},  // the double nearest pi/2
        {qxcos, 0x1.921fb6p+0, -0x1.777a5cf72ceccp-25},        // the float nearest pi/2
        {qxcos, 0x1.921fb54442d18p+1, -1.0},
        // Past the reach of the reference: the integer reduction.
        {qxcos, 0x1p26, -0x1.d078da7f267e0p-1},
        {qxcos, 0x1.000001p+26, 0x1.d2a2efbef9813p-1},
        {qxcos, 1e22, 0x1.0be2cef01c8f4p-1},
        {qxcos, 0x1p100, 0x1.f4eb3ff66e36dp-2},
        {qxcos, 0x1.fffffep127, 0x1.b4bf2c79bdfcep-1},  // the largest float
        {qxcos, 1e300, -0x1.2699022adc4c1p-1},
        {qxcos, 0x1.fffffffffffffp+1023, -0x1.fffe62ecfab75p-1},
        {qxcos, 0x1.6ac5b262ca1ffp+849, -0x1.14ae72e6ba22fp-61},  // the double nearest a multiple of pi/2
    };
    for (const row& r : rows) EXPECT_EQ(bitsof(r.f(r.x)), bitsof(r.expected)) << r.x;
    EXPECT_EQ(bitsof(qxasin(-0.0)), bitsof(-0.0));
    for (double x : {2.0, -1.5, double(INFINITY), double(NAN)}) EXPECT_TRUE(std::isnan(qxasin(x))) << x;
    for (double x : {double(INFINITY), -double(INFINITY), double(NAN)}) EXPECT_TRUE(std::isnan(qxcos(x))) << x;
}

TEST(qxmath, ArcsineIsCorrectlyRounded) {
    for (double x : arcsinearguments(100000)) {
        if (x > 0 && x < 1) {
            ASSERT_TRUE(qxtest::isroundedasin(x, qxasin(x))) << std::hexfloat << x;
        }
    }
}

// qxasin's quick way against its long one: wherever the quick one gives
// an answer it must be the long one's double, and it must give one for
// all but a few arguments in ten thousand (its error bound is 2^-66 to
// 2^-65 relative, so about 2^-12 of them should fall back).
struct quicktally {
    uint64_t arguments = 0, fallbacks = 0, mismatches = 0;
    double firstmismatch = 0;
    void check(double s) {
        if (!(s >= 0x1p-26 && s <= 1)) return;
        ++arguments;
        double quick = 0;
        if (!qxasinquick(s, quick)) {
            ++fallbacks;
        } else if (bitsof(quick) != bitsof(qxasinlong(s)) && mismatches++ == 0) {
            firstmismatch = s;
        }
    }
    // s and count doubles on each side of it.
    void around(double s, int count) {
        double below = s, above = s;
        check(s);
        for (int k = 0; k < count; ++k) {
            check(below = std::nextafter(below, 0.0));
            check(above = std::nextafter(above, 2.0));
        }
    }
};

void expectquickagrees(const quicktally& t) {
    EXPECT_EQ(t.mismatches, 0u) << std::hexfloat << t.firstmismatch;
    EXPECT_LT(t.fallbacks * 1000, t.arguments) << t.fallbacks << " of " << t.arguments;
    testing::Test::RecordProperty("arguments", std::to_string(t.arguments));
    testing::Test::RecordProperty("fallbacks", std::to_string(t.fallbacks));
}

TEST(qxmath, QuickArcsineAgreesOverRandomArguments) {
    quicktally t;
    arguments a;
    for (int i = 0; i < 2000000; ++i) t.check(a.unit());
    for (int i = 0; i < 2000000; ++i) t.check(a.logunit(26));
    expectquickagrees(t);
}

// s itself near the points j / 256 of the quick table and the halfway
// places where the nearest point changes; near 2^-26, where the quick way
// starts, and 1/2, where it turns to pi/2 - 2 asin(t).
TEST(qxmath, QuickArcsineAgreesAtItsTablePoints) {
    quicktally t;
    arguments a;
    for (int j = 0; j <= 128; ++j) {
        for (double place : {j / 256.0, (j + 0.5) / 256.0}) {
            t.around(place, 2000);
            for (int i = 0; i < 4000; ++i) t.check(place + (a.unit() - 0.5) * 0x1p-16);
        }
    }
    t.around(0x1p-26, 20000);
    t.around(0.5, 20000);
    expectquickagrees(t);
}

// Above 1/2: s whose t = sqrt((1 - s) / 2) lands near the table points and
// the halfway places, and the doubles next to 1, where t runs to 0.
TEST(qxmath, QuickArcsineAgreesNearOne) {
    quicktally t;
    arguments a;
    for (int j = 0; j <= 128; ++j) {
        for (double place : {j / 256.0, (j + 0.5) / 256.0}) {
            const double s = 1 - 2 * place * place;
            if (s <= 0.5) continue;
            t.around(s, 2000);
            for (int i = 0; i < 4000; ++i) t.check(s + (a.unit() - 0.5) * 0x1p-16);
        }
    }
    double s = 1.0;
    for (int k = 0; k < 200000; ++k) t.check(s = std::nextafter(s, 0.0));
    for (int i = 0; i < 200000; ++i) t.check(1 - std::ldexp(1.0 + a.unit(), -1 - static_cast<int>(a.next() % 52)));
    expectquickagrees(t);
}

TEST(qxmath, CosineIsCorrectlyRounded) {
    for (double x : cosinearguments(200000)) ASSERT_TRUE(qxtest::isroundedcosine(x, qxcos(x))) << std::hexfloat << x;
}

// Angles past pi, as a facet line may give them, up to 2^26 radians.
TEST(qxmath, CosineIsCorrectlyRoundedOverLargeAngles) {
    arguments a;
    for (int i = 0; i < 100000; ++i) {
        const float x = static_cast<float>(std::ldexp(1.0 + a.unit(), static_cast<int>(a.next() % 26)));
        const double y = qxcos(x);
        ASSERT_TRUE(qxtest::isroundedcosine(x, y)) << std::hexfloat << x;
        ASSERT_EQ(bitsof(y), bitsof(qxcos(-x))) << std::hexfloat << x;
    }
}

#if defined(__GLIBC__)
// The C library's cosine is not correctly rounded either, but it misses
// rarely (43288 of the 1078530012 floats in [0, pi], bench/qxmath_sweep;
// 21 of the 18001 hundredths of a degree, none of the tenths): at every
// whole and tenth degree the smoothing thresholds stay what they were, and
// every other difference is a miss of the library's.
TEST(qxmath, CosineMatchesTheCLibraryWhereTheLibraryIsRounded) {
    for (int tenth = 0; tenth <= 1800; ++tenth) {
        const double x = tenth / 10.0f * 0.017453292f;
        ASSERT_EQ(bitsof(qxcos(x)), bitsof(std::cos(x))) << tenth;
    }
    for (double x : cosinearguments(3000000)) {
        const double ours = qxcos(x), theirs = std::cos(x);
        if (bitsof(ours) == bitsof(theirs)) continue;
        ASSERT_TRUE(qxtest::isroundedcosine(x, ours)) << std::hexfloat << x;
        ASSERT_FALSE(qxtest::isroundedcosine(x, theirs)) << std::hexfloat << x;
    }
}

// glibc's arcsine is within about 0.51 ulp but not correctly rounded: it
// gives the other neighbour for some 0.1 to 0.5 percent of the ratios from
// 2^-12 up. Every difference must be one of those, never a fault of ours.
TEST(qxmath, ArcsineDiffersFromTheCLibraryOnlyWhereTheLibraryMisrounds) {
    uint64_t differences = 0;
    const std::vector<double> xs = arcsinearguments(1000000);
    for (double x : xs) {
        const double ours = qxasin(x), theirs = std::asin(x);
        if (bitsof(ours) == bitsof(theirs)) continue;
        ++differences;
        ASSERT_TRUE(qxtest::isroundedasin(x, ours)) << std::hexfloat << x;
        ASSERT_FALSE(qxtest::isroundedasin(x, theirs)) << std::hexfloat << x;
        ASSERT_EQ(std::fabs(ours - theirs), std::nextafter(ours, 2.0) - ours) << std::hexfloat << x;
    }
    RecordProperty("differences", static_cast<int>(differences));
    EXPECT_LT(differences, xs.size() / 100);
}
#endif

}  // namespace
