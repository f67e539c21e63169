// Slow reference values of sine and cosine, and the checks that a double is
// the correctly rounded arcsine or cosine of its argument. They share only
// the double-double primitives with qxmath: the full Taylor series, no
// table and no argument reduction, so they make a second opinion beside
// the C library's (which is not correctly rounded everywhere).
#pragma once
#include <cmath>

#include "foundation/qxdoubledouble.h"

namespace qxtest {

// The Taylor series of sin (odd) or cos at a, |a| <= 2.5, every step in
// double-double: the remainder after 40 steps is below 2^-150, the sum
// good to about 2^-100 relative.
inline qxdd referencetaylor(qxdd a, bool odd) {
    const qxdd z = qxddmul(a, a);
    qxdd sum = qxddfrom(1.0);
    for (int n = 40; n >= 1; --n) {
        const double m = 2.0 * n - (odd ? 1 : 2);
        sum = qxddaddd(qxddneg(qxdddivd(qxddmul(z, sum), (m + 1) * (m + 2))), 1.0);
    }
    return odd ? qxddmul(a, sum) : sum;
}

// cos(x) for |x| < 2^26: x - k pi/2 with pi/2 to 159 bits in three
// doubles, each product k times a piece exact as a pair (Dekker), so the
// small values near the zeros keep their relative precision.
inline qxdd referencecosine(double x) {
    x = std::fabs(x);
    const double k = std::floor(x * 0x1.45f306dc9c883p-1 + 0.5);
    qxdd r = qxddfrom(x);
    for (double piece : {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, -0x1.f1976b7ed8fbcp-110})
        r = qxddadd(r, qxddneg(qxddtwoproduct(k, piece)));
    const int quadrant = static_cast<int>(k - 4 * std::floor(k / 4));
    const qxdd v = referencetaylor(r, quadrant % 2 != 0);
    return quadrant == 1 || quadrant == 2 ? qxddneg(v) : v;
}

// Whether the dd value v lies within half an ulp of y, on either side.
inline bool roundsto(qxdd v, double y) {
    const qxdd diff = qxddaddd(v, -y);
    const double up = std::nextafter(y, INFINITY) - y, down = y - std::nextafter(y, -INFINITY);
    return diff.hi >= 0 ? diff.hi < up / 2 : -diff.hi < down / 2;
}

inline bool isroundedcosine(double x, double y) { return roundsto(referencecosine(x), y); }

// y = asin(x) rounded, for 0 < x < 1, when the sines of the midpoints to
// y's neighbours bracket x (sin increases on [0, pi/2]).
inline bool isroundedasin(double x, double y) {
    const double below = std::nextafter(y, 0.0), above = std::nextafter(y, INFINITY);
    const qxdd low = referencetaylor({y, (below - y) / 2}, true);
    const qxdd high = referencetaylor({y, (above - y) / 2}, true);
    return qxddaddd(low, -x).hi < 0 && qxddaddd(high, -x).hi > 0;
}

}  // namespace qxtest
