// Only +, -, *, / and the functions that IEEE 754 and C define exactly
// (sqrt, fabs, floor) are used, so every build computes the same bits.
#include "foundation/qxmath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/qxassert.h"
#include "foundation/qxdoubledouble.h"

namespace {

// pi / 2 to 106 bits.
constexpr qxdd halfpi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};

qxdd ddsqrt(qxdd a) {
    if (a.hi <= 0) return {0.0, 0.0};
    const double h = std::sqrt(a.hi);  // IEEE: correctly rounded everywhere
    const qxdd square = qxddtwoproduct(h, h);
    const double r = ((a.hi - square.hi) - square.lo) + a.lo;
    return qxddquicksum(h, r / (2 * h));
}

// ---- arcsine ----

// asin(d) = d (1 + z/6 (1 + 9z/20 (1 + 25z/42 (...)))), z = d^2: the
// factor after step n is (2n - 1)^2 / (2n (2n + 1)). The innermost steps,
// whose share of the sum is too small for their rounding to show, run in
// plain doubles; the first ddsteps in double-double.
qxdd asinseries(qxdd d, int ddsteps, int steps) {
    const qxdd z = qxddmul(d, d);
    double tail = 1.0;
    for (int n = steps; n > ddsteps; --n) {
        const double k = 2.0 * n;
        tail = 1.0 + z.hi * ((k - 1) * (k - 1) / (k * (k + 1))) * tail;
    }
    qxdd sum = qxddfrom(tail);
    for (int n = ddsteps; n >= 1; --n) {
        const double k = 2.0 * n;
        const qxdd term = qxdddivd(qxddmuld(qxddmul(z, sum), (k - 1) * (k - 1)), k * (k + 1));
        sum = qxddaddd(term, 1.0);
    }
    return qxddmul(d, sum);
}

// The table points a = j / 64 for j = 0 to 32, with asin(a) and
// sqrt(1 - a^2), made once by the long series (60 steps in double-double
// reach below 2^-110 at a = 1/2).
struct asintable {
    qxdd asin[33];
    qxdd cosine[33];
    asintable() {
        for (int j = 0; j <= 32; ++j) {
            const double a = j / 64.0;
            asin[j] = asinseries(qxddfrom(a), 60, 60);
            cosine[j] = ddsqrt(qxddaddd(qxddneg(qxddtwoproduct(a, a)), 1.0));
        }
    }
};

const asintable& table() {
    static const asintable t;
    return t;
}

// asin(t) for 0 <= t <= 1/2 to about 2^-100 relative: from the nearest
// table point a, asin(t) = asin(a) + asin(d) with
// d = t sqrt(1 - a^2) - a sqrt(1 - t^2), |d| < 0.0091, whose series needs
// only nine steps, four of them in double-double.
qxdd asinsmall(qxdd t) {
    const int j = static_cast<int>(t.hi * 64 + 0.5);
    if (j == 0) return asinseries(t, 4, 9);
    const asintable& points = table();
    const double a = j / 64.0;
    const qxdd rest = ddsqrt(qxddsub(qxddfrom(1.0), qxddmul(t, t)));
    const qxdd d = qxddsub(qxddmul(t, points.cosine[j]), qxddmuld(rest, a));
    return qxddadd(points.asin[j], asinseries(d, 4, 9));
}

// asin(s) for 1/2 < s <= 1 as pi/2 - 2 asin(t), t = sqrt((1 - s) / 2) < 1/2;
// 1 - s and the halving are exact there.
qxdd asinlarge(double s) {
    const double w = (1.0 - s) * 0.5;
    const qxdd t = ddsqrt(qxddfrom(w));
    const qxdd twice = qxddmuld(asinsmall(t), 2.0);
    return qxddsub(halfpi, twice);
}

// ---- arcsine, the quick way ----
//
// asin(t) for 0 <= t <= 1/2 as its Taylor polynomial of degree 7 at the
// nearest of the points a = j / 256, in u = t - a, |u| <= 2^-9 (exact:
// t and a are within a factor of 2, or a is 0). Only the first two terms
// c0 + c1 u need more than a double: c0 and c1 are double-double, c1h u an
// exact product; the rest, u^2 (c2 + c3 u + ... + c7 u^5), whose terms
// add up in absolute value to at most 2^-17.78 of the least asin(t) of the
// interval, for every j (worked out to 200 bits), goes in plain doubles.
// The error, relative to asin(t):
//   the terms past u^7: below 2^-69.32 (likewise worked out);
//   c2..c7 rounded to doubles, the twelve roundings of their Horner sum
//   (with u^2 and the product), and the six of the low word, whose parts
//   are that sum and words below 2^-52 of asin(t):
//   (1 + 12 + 6) 2^-53 2^-17.78, below 2^-66.5;
//   c0, c1 and the words below 2^-52 of the sum: below 2^-99;
// in all below 2^-66.3: quickasinerror 2^-66 also covers the rounding
// of lo +- e in the final test and of hi times the bound.
constexpr int quickpoints = 256;  // per unit; the table holds 0 to 1/2
constexpr int quickdegree = 7;
constexpr double quickasinerror = 0x1p-66;

struct quickasinpoint {
    qxdd c0, c1;                // asin(a) and 1 / sqrt(1 - a^2)
    double c[quickdegree - 1];  // c2 to c7
};

// The Taylor coefficients of asin at a from those of its derivative
// g = (1 - x^2)^-1/2, which satisfies (1 - x^2) g' = x g: at a,
// g_k+1 = ((2k + 1) a g_k + k g_k-1) / ((1 - a^2)(k + 1)), and c_k+1 = g_k / (k + 1).
// 1 - a^2 is exact for a = j / 256; every step is in double-double, all
// terms positive, so the coefficients keep about 2^-100.
quickasinpoint quickpoint(int j) {
    const double a = static_cast<double>(j) / quickpoints;
    const double w = 1.0 - a * a;
    quickasinpoint point{};
    point.c0 = asinseries(qxddfrom(a), 60, 60);
    qxdd previous = qxddfrom(0.0), g = qxdddivd(ddsqrt(qxddfrom(w)), w);
    point.c1 = g;
    for (int k = 0; k + 2 <= quickdegree; ++k) {
        const qxdd sum = qxddadd(qxddmuld(g, (2 * k + 1) * a), qxddmuld(previous, k));
        previous = g;
        g = qxdddivd(sum, w * (k + 1));
        point.c[k] = qxdddivd(g, k + 2).hi;
    }
    return point;
}

struct quickasintable {
    quickasinpoint points[quickpoints / 2 + 1];
    quickasintable() {
        for (int j = 0; j <= quickpoints / 2; ++j) points[j] = quickpoint(j);
    }
};

const quickasintable& quicktable() {
    static const quickasintable t;
    return t;
}

// asin(th + tl) for 0 <= th <= 1/2, |tl| <= 2^-53 th, as hi + lo within
// quickasinerror of it, relative. tl moves the sum by tl (c1 + 2 c2 u);
// what that leaves out is below 2^-69 of asin(t).
qxdd quickasinsmall(double th, double tl) {
    // The nearest point exactly: th 256 + 0.5 may round up to the next
    // integer from just below a halfway place, and u would not be exact.
    const double scaled = th * quickpoints;
    int j = static_cast<int>(scaled);
    if (scaled - j >= 0.5) ++j;
    const quickasinpoint& p = quicktable().points[j];
    const double u = th - static_cast<double>(j) / quickpoints;
    double q = p.c[quickdegree - 2];
    for (int k = quickdegree - 3; k >= 0; --k) q = p.c[k] + u * q;
    const qxdd linear = qxddtwoproduct(p.c1.hi, u);
    const qxdd sum = qxddquicksum(p.c0.hi, linear.hi);  // |c0| >= |c1 u| (or c0 is 0)
    const double slope = tl * (p.c1.hi + 2 * p.c[0] * u);
    return {sum.hi, sum.lo + (p.c0.lo + (linear.lo + (p.c1.lo * u + (u * u * q + slope))))};
}

// hi + lo rounded, when the value within error (relative) of it rounds to
// the same double on both sides; otherwise false.
bool roundsclearly(qxdd v, double error, double& result) {
    const double e = v.hi * error;
    const double up = v.hi + (v.lo + e), down = v.hi + (v.lo - e);
    if (up != down) return false;
    result = up;
    return true;
}

// ---- cosine ----

// pi / 2 in pieces of at most 26 significant bits, then the rest to 53
// bits (about 160 bits in all): k times each of the first four is exact
// for k < 2^27.
constexpr double halfpipieces[5] = {0x1.921fb50000000p+0, 0x1.110b460000000p-26, 0x1.1a62620000000p-54,
                                    0x1.3145c00000000p-78, 0x1.b839a252049c1p-104};

constexpr double reductionlimit = 0x1p26;

// x - k pi/2 for the k nearest x / (pi/2), 0 <= x < 2^26: x - k c0 is
// exact (the two are within a factor of 2), the other products are exact
// and add up in double-double, so the absolute error stays below 2^-130
// and the relative one near 2^-104 while x keeps 30 bits away from a
// multiple of pi/2, as every float angle of a model does.
qxdd reduce(double x, int& quadrant) {
    const double k = std::floor(x * 0x1.45f306dc9c883p-1 + 0.5);  // 2 / pi
    quadrant = static_cast<int>(static_cast<int64_t>(k) & 3);
    if (k == 0) return qxddfrom(x);
    qxdd r = qxddfrom(x - k * halfpipieces[0]);
    for (int i = 1; i < 4; ++i) r = qxddaddd(r, -(k * halfpipieces[i]));
    return qxddadd(r, qxddneg(qxddtwoproduct(k, halfpipieces[4])));
}

// The Taylor series of cos (odd = false) or sin / r (odd = true) at r,
// |r| <= pi/4 + a little, as nested factors 1 - z / ((m + 1)(m + 2)) with
// z = r^2: fifteen steps leave a remainder below 2^-115, and from the
// ninth on a step adds less than 2^-50 of the sum, so plain doubles carry
// those.
qxdd trigseries(qxdd r, bool odd) {
    const qxdd z = qxddmul(r, r);
    constexpr int steps = 15, ddsteps = 8;
    const int offset = odd ? 1 : 0;
    double tail = 1.0;
    for (int n = steps; n > ddsteps; --n) {
        const double m = 2.0 * n - 2 + offset;
        tail = 1.0 - z.hi * tail / ((m + 1) * (m + 2));
    }
    qxdd sum = qxddfrom(tail);
    for (int n = ddsteps; n >= 1; --n) {
        const double m = 2.0 * n - 2 + offset;
        sum = qxddaddd(qxddneg(qxdddivd(qxddmul(z, sum), (m + 1) * (m + 2))), 1.0);
    }
    return odd ? qxddmul(r, sum) : sum;
}

// The bits of 2 / pi, 64 to a word, after one word of zeros: bit p of the
// table (counted from the top of word 0) is bit p - 63 after the point.
constexpr uint64_t twooverpi[21] = {
    0x0000000000000000ull, 0xa2f9836e4e441529ull, 0xfc2757d1f534ddc0ull, 0xdb6295993c439041ull, 0xfe5163abdebbc561ull,
    0xb7246e3a424dd2e0ull, 0x06492eea09d1921cull, 0xfe1deb1cb129a73eull, 0xe88235f52ebb4484ull, 0xe99c7026b45f7e41ull,
    0x3991d639835339f4ull, 0x9c845f8bbdf9283bull, 0x1ff897ffde05980full, 0xef2f118b5a0a6d1full, 0x6d367ecf27cb09b7ull,
    0x4f463f669e5fea2dull, 0x7527bac7ebe5f17bull, 0x3d0739f78a5292eaull, 0x6bfb5fb11f8d5d08ull, 0x56033046fc7b6babull,
    0xf0cfbc209af4361dull};

// 64 bits of the table from bit p on.
uint64_t twooverpibits(int p) {
    const int word = p / 64, shift = p % 64;
    if (shift == 0) return twooverpi[word];
    return (twooverpi[word] << shift) | (twooverpi[word + 1] >> (64 - shift));
}

// The 190-bit fraction w0 (low 62 bits), w1, w2 as a double-double.
qxdd fractionvalue(uint64_t w0, uint64_t w1, uint64_t w2) {
    const uint64_t chunks[6] = {w0 >> 32, w0 & 0xffffffffu, w1 >> 32, w1 & 0xffffffffu, w2 >> 32, w2 & 0xffffffffu};
    qxdd sum = qxddfrom(0.0);
    double scale = 0x1p-190;
    for (int k = 5; k >= 0; --k, scale *= 0x1p32) sum = qxddaddd(sum, static_cast<double>(chunks[k]) * scale);
    return sum;
}

// x - k pi/2 for 2^26 <= x < infinity, by integers (Payne and Hanek): with
// x = m 2^e, x (2 / pi) mod 4 is m times the 192 bits of 2 / pi from bit
// e - 1 on, modulo 2^192 (the bits before give multiples of 4, the bits
// after less than 2^-137). Its two top bits are the quadrant, the other
// 190 the fraction, which keeps at least 120 bits even for the double
// nearest a multiple of pi/2 (about 2^-61 away, relative).
qxdd reducehuge(double x, int& quadrant) {
    uint64_t u = 0;
    std::memcpy(&u, &x, sizeof u);
    const uint64_t m = (u & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int e = static_cast<int>(u >> 52) - 1075;
    const int p = e + 62;
    const unsigned __int128 low = static_cast<unsigned __int128>(m) * twooverpibits(p + 128);
    const unsigned __int128 middle = static_cast<unsigned __int128>(m) * twooverpibits(p + 64) + (low >> 64);
    uint64_t w2 = static_cast<uint64_t>(low);
    uint64_t w1 = static_cast<uint64_t>(middle);
    uint64_t w0 = m * twooverpibits(p) + static_cast<uint64_t>(middle >> 64);
    quadrant = static_cast<int>(w0 >> 62);
    w0 &= (uint64_t{1} << 62) - 1;
    const bool negative = (w0 >> 61) != 0;  // fraction >= 1/2: take 1 - fraction from the next quadrant
    if (negative) {
        w2 = ~w2 + 1;
        w1 = ~w1 + (w2 == 0 ? 1 : 0);
        w0 = (~w0 + (w2 == 0 && w1 == 0 ? 1 : 0)) & ((uint64_t{1} << 62) - 1);
        quadrant = (quadrant + 1) & 3;
    }
    const qxdd r = qxddmul(fractionvalue(w0, w1, w2), halfpi);
    return negative ? qxddneg(r) : r;
}

}  // namespace

bool qxasinquick(double s, double& result) {
    qxassert(s >= 0x1p-26 && s <= 1);
    if (s <= 0.5) return roundsclearly(quickasinsmall(s, 0.0), quickasinerror, result);
    // pi/2 - 2 asin(t) with t = sqrt((1 - s) / 2) as th + tl to 2^-104
    // (one Newton step from the rounded root; 1 - s, the halving and
    // w - th^2 are exact). 2 asin(t) is at most twice the result, so the
    // relative error at most doubles: (2^-66.3 + 2^-69 for tl) 2, plus
    // pi/2's last bits and the roundings of the low word, below 2^-65.2.
    const double w = (1.0 - s) * 0.5;
    const double th = std::sqrt(w);
    if (th == 0) return false;
    const qxdd square = qxddtwoproduct(th, th);
    const double tl = ((w - square.hi) - square.lo) / (2 * th);
    const qxdd a = quickasinsmall(th, tl);
    const qxdd r = qxddquicksum(halfpi.hi, -2 * a.hi);
    return roundsclearly({r.hi, r.lo + (halfpi.lo - 2 * a.lo)}, 0x1p-65, result);
}

double qxasinlong(double s) {
    qxassert(s >= 0x1p-26 && s <= 1);
    return s <= 0.5 ? asinsmall(qxddfrom(s)).hi : asinlarge(s).hi;
}

double qxasin(double x) {
    if (x != x) return x + x;  // NaN in, the same NaN (quieted) out
    const double s = std::fabs(x);
    if (s > 1) return (x - x) / (x - x);
    // Below 2^-26, x^3 / 6 is less than half an ulp of x.
    if (s < 0x1p-26) return x;
    double result = 0;
    if (!qxasinquick(s, result)) result = qxasinlong(s);
    return x < 0 ? -result : result;
}

double qxcos(double x) {
    if (x != x) return x + x;
    const double a = std::fabs(x);
    if (a == INFINITY) return (x - x) / (x - x);
    // Below 2^-27, 1 - x^2/2 rounds to 1.
    if (a < 0x1p-27) return 1.0;
    int quadrant = 0;
    const qxdd r = a < reductionlimit ? reduce(a, quadrant) : reducehuge(a, quadrant);
    const double value = trigseries(r, quadrant % 2 != 0).hi;
    return quadrant == 1 || quadrant == 2 ? -value : value;
}
