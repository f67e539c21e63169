// Double-double arithmetic: a value held as the unevaluated sum hi + lo of
// two doubles with |lo| <= ulp(hi) / 2, about 106 bits of precision.
//
// Built from +, -, * and / alone, which IEEE 754 rounds exactly the same on
// every machine; the exact products use Dekker's splitting, not a fused
// multiply-add, so they need the compiler never to contract a * b + c
// (-ffp-contract=off) and double arithmetic without excess precision
// (x86-64 SSE2). The operands must stay far from overflow (|x| < 2^995 for
// the split) and far above the subnormal range, where products lose bits.
#pragma once

struct qxdd {
    double hi;
    double lo;
};

// a + b exactly as s + e, for any a, b (Knuth).
inline qxdd qxddtwosum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// a + b exactly as s + e, when |a| >= |b| or a is 0 (Dekker).
inline qxdd qxddquicksum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a as hi + lo with 26 significant bits each, so their products are exact.
inline qxdd qxddsplit(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// a * b exactly as p + e (Dekker).
inline qxdd qxddtwoproduct(double a, double b) {
    const double p = a * b;
    const qxdd x = qxddsplit(a), y = qxddsplit(b);
    const double e = ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
    return {p, e};
}

inline qxdd qxddfrom(double a) { return {a, 0.0}; }

inline qxdd qxddneg(qxdd a) { return {-a.hi, -a.lo}; }

// Relative error below 2^-104 (both words summed with their errors).
inline qxdd qxddadd(qxdd a, qxdd b) {
    const qxdd s = qxddtwosum(a.hi, b.hi);
    const qxdd t = qxddtwosum(a.lo, b.lo);
    const qxdd u = qxddquicksum(s.hi, s.lo + t.hi);
    return qxddquicksum(u.hi, u.lo + t.lo);
}

inline qxdd qxddsub(qxdd a, qxdd b) { return qxddadd(a, qxddneg(b)); }

inline qxdd qxddaddd(qxdd a, double b) {
    const qxdd s = qxddtwosum(a.hi, b);
    return qxddquicksum(s.hi, s.lo + a.lo);
}

// Relative error below 2^-102.
inline qxdd qxddmul(qxdd a, qxdd b) {
    const qxdd p = qxddtwoproduct(a.hi, b.hi);
    return qxddquicksum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline qxdd qxddmuld(qxdd a, double b) {
    const qxdd p = qxddtwoproduct(a.hi, b);
    return qxddquicksum(p.hi, p.lo + a.lo * b);
}

// a / b with relative error below 2^-103: the quotient of the high words
// and one correction from the exact remainder.
inline qxdd qxdddivd(qxdd a, double b) {
    const double q = a.hi / b;
    const qxdd p = qxddtwoproduct(q, b);
    const double r = ((a.hi - p.hi) - p.lo) + a.lo;
    return qxddquicksum(q, r / b);
}
