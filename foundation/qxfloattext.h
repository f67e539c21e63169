// Text of doubles as printf's "%.15g" and "%f" conversions write it, the
// same on every build.
//
// The digits come from std::to_chars with an explicit precision, which the
// C++ standard defines as printf's digits for that precision, and which
// the C++ library computes itself (no call into the C library), so they
// are the same bytes on every system. What printf leaves to the C library
// is written here: the non-finite values in the form glibc prints them
// ("inf", "-inf", "nan" and "-nan" for a NaN with its sign bit set), the
// sign and blank flags, padding, and the text of a conversion that printf
// does not know.
#pragma once
#include <cstdint>

// Room for the longest "%.15g" text: sign, 15 digits, point, "e-308" are
// 22 characters.
inline constexpr uint32_t qxgeneral15room = 22;

// "%.15g" of value at out (room for qxgeneral15room); returns the end (no
// terminating zero).
char* qxgeneral15text(char* out, double value);

// One printf conversion of a double: '%', the flags '-', '+', ' ', '#' and
// '0', the width, '.' and the precision, the letter.
struct qxfloatconversion {
    bool left = false;       // '-'
    bool plus = false;       // '+'
    bool blank = false;      // ' '
    bool alternate = false;  // '#': "%f" keeps its point without decimals
    bool zeros = false;      // '0'
    uint32_t width = 0;
    int32_t precision = -1;  // none given: 6
    char letter = 'f';       // 'f' or 'g' ('#' with 'g' is not offered)
};

// value as conversion c, as snprintf(out, size, ...) writes it: at most
// size - 1 characters and a terminating zero (size > 0); returns the
// length of the whole text, which may be more.
uint64_t qxfloattext(char* out, uint64_t size, const qxfloatconversion& c, double value);

// snprintf(out, size, format, value) for a format of one conversion of a
// double: '%', any of the characters "-+ #.0123456789", then 'f' or 'g'
// as its last character. A conversion that printf does not know (a flag
// after the width, a second point) is written back as glibc writes it,
// flags and numbers in its order, followed by the rest of the format.
uint64_t qxprintfloat(char* out, uint64_t size, const char* format, double value);
