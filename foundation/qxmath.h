// Elementary functions that give the same double on every build.
//
// The C library's arcsine and cosine differ between systems in the last
// bit (and neither glibc's nor the others' are correctly rounded
// everywhere). These are computed from +, -, *, / and sqrt alone, which
// IEEE 754 defines exactly, in double-double arithmetic
// (qxdoubledouble.h) with an error near 2^-100 relative, and rounded once
// at the end: they are the correctly rounded value unless the exact one
// lies within about 2^-100 of a midpoint between two doubles, which none
// of the arguments checked so far (bench/qxmath_sweep) has come near.
// The arcsine first tries a quicker evaluation in plain doubles whose
// error bound is proven, and takes it only where that bound settles the
// rounding, so it gives the very same doubles.
#pragma once

// Arcsine in radians; NaN outside [-1, 1] and for NaN.
double qxasin(double x);

// The two ways qxasin takes for 2^-26 <= s <= 1, for the tests and the
// sweep that compare them. The quick one, plain doubles and a table with
// a proven error bound, gives false where that bound leaves the rounding
// open (about one argument in several thousand); the long one then
// decides in double-double.
bool qxasinquick(double s, double& result);
double qxasinlong(double s);

// Cosine of x radians, for every finite x (the reduction by pi/2 is exact
// enough even for the largest doubles); NaN for infinities and NaN.
double qxcos(double x);
