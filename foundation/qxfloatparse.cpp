#include "foundation/qxfloatparse.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace {

bool isblank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isdigit(char c) { return c >= '0' && c <= '9'; }
bool ishexdigit(char c) { return isdigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text starts with word (lower case), in any case.
bool startswithword(const char* text, const char* word) {
    for (; *word; ++word, ++text)
        if (lower(*text) != *word) return false;
    return true;
}

// The end of "nan" and an optional "(letters, digits and underscores)".
const char* nanend(const char* p) {
    p += 3;
    if (*p != '(') return p;
    const char* q = p + 1;
    while (isdigit(*q) || (lower(*q) >= 'a' && lower(*q) <= 'z') || *q == '_') ++q;
    return *q == ')' ? q + 1 : p;
}

// Where from_chars found the value out of range: whether the number is at
// least 1 in magnitude (so it overflowed; else it underflowed). Its first
// nonzero digit's place plus the exponent decides; digits are decimal or
// hexadecimal, the exponent after 'e' counts tens and after 'p' twos.
bool atleastone(const char* p, const char* end, bool hex) {
    long place = 0;  // digits before the point, from the first nonzero one
    bool seen = false, point = false;
    for (; p < end && ((hex ? ishexdigit(*p) : isdigit(*p)) || *p == '.'); ++p) {
        if (*p == '.') {
            point = true;
        } else if (!seen && *p != '0') {
            seen = true;
            if (!point) ++place;
        } else if (seen && !point) {
            ++place;
        } else if (!seen && point) {
            --place;
        }
    }
    long exponent = 0;
    if (p < end) {
        ++p;  // 'e' or 'p'
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        for (; p < end && isdigit(*p); ++p) exponent = exponent < 100000 ? exponent * 10 + (*p - '0') : exponent;
        if (negative) exponent = -exponent;
    }
    return hex ? place * 4 + exponent > 0 : place + exponent > 0;
}

template <typename T>
T parse(const char* text, const char** end) {
    const char* p = text;
    while (isblank(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    T value = 0;
    const char* stop = text;
    if (startswithword(p, "inf")) {
        value = std::numeric_limits<T>::infinity();
        stop = startswithword(p, "infinity") ? p + 8 : p + 3;
    } else if (startswithword(p, "nan")) {
        value = std::numeric_limits<T>::quiet_NaN();
        stop = nanend(p);
    } else if (isdigit(*p) || (*p == '.' && isdigit(p[1]))) {
        const bool hex = p[0] == '0' && lower(p[1]) == 'x' && (ishexdigit(p[2]) || (p[2] == '.' && ishexdigit(p[3])));
        const char* digits = hex ? p + 2 : p;
        const auto r = std::from_chars(digits, digits + std::strlen(digits), value,
                                       hex ? std::chars_format::hex : std::chars_format::general);
        stop = r.ptr;
        if (r.ec == std::errc::result_out_of_range)
            value = atleastone(digits, r.ptr, hex) ? std::numeric_limits<T>::infinity() : T(0);
    }
    if (end) *end = stop;
    if (stop == text) return 0;  // no number: no sign either
    return negative ? -value : value;
}

}  // namespace

double qxparsefloat64(const char* text, const char** end) { return parse<double>(text, end); }

float qxparsefloat32(const char* text, const char** end) { return parse<float>(text, end); }
