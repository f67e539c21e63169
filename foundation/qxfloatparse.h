// Text to a double or float as strtod and strtof read it, the same on
// every build.
//
// The digits go to std::from_chars, which the C++ library implements
// itself and rounds correctly (as glibc's strtod does), so a number reads
// as the same bits everywhere; the rest of strtod's grammar is read here:
// leading blanks, a '+', "inf", "infinity" and "nan" in any case (a
// "nan(chars)" reads as the plain NaN), the "0x" of hexadecimal digits,
// and values too large or too small for the type, which become the
// infinity or the zero of their sign.
#pragma once

// The number at the start of text, with the position after it in end; 0
// and end = text when no number starts there.
double qxparsefloat64(const char* text, const char** end);
float qxparsefloat32(const char* text, const char** end);
