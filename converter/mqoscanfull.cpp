#include "converter/mqoscanfull.h"

#include <cstring>

#include "converter/mqoscanpattern.h"
#include "foundation/qxassert.h"
#include "foundation/qxfloatparse.h"

namespace {

bool isblank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isdigit(char c) { return c >= '0' && c <= '9'; }
bool ishexdigit(char c) { return isdigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

const char* skipblanks(const char* p) {
    while (isblank(*p)) ++p;
    return p;
}

// The end of word (lower case) at p in any case, null when it is not there.
const char* wordend(const char* p, const char* word) {
    for (; *word; ++word, ++p)
        if (lower(*p) != *word) return nullptr;
    return p;
}

// The end of the run of a number's characters that the scan takes at p
// (past the sign): digits, then one point and one exponent, a sign only
// right after the exponent letter, the letter only after a digit. Null
// for a "0x" that neither a digit nor a point follows.
const char* numberrunend(const char* p) {
    bool hex = false;
    if (p[0] == '0' && lower(p[1]) == 'x') {
        if (!ishexdigit(p[2]) && p[2] != '.') return nullptr;
        hex = true;
        p += 2;
    }
    const char exponentletter = hex ? 'p' : 'e';
    bool digit = false, point = false, exponent = false;
    for (;; ++p) {
        if (isdigit(*p) || (hex && !exponent && ishexdigit(*p))) {
            digit = true;
        } else if (exponent && lower(p[-1]) == exponentletter && (*p == '+' || *p == '-')) {
        } else if (digit && !exponent && lower(*p) == exponentletter) {
            exponent = point = true;
        } else if (!point && *p == '.') {
            point = true;
        } else {
            return p;
        }
    }
}

// The end of the run at p (past the sign), null when the scan stops.
const char* floatrunend(const char* p) {
    if (lower(*p) == 'n') return wordend(p, "nan");
    if (lower(*p) != 'i') return numberrunend(p);
    const char* end = wordend(p, "inf");
    return end && lower(*end) == 'i' ? wordend(end, "inity") : end;
}

bool scanconversion(const char* text, const char*& p, const mqoscantarget& target) {
    if (target.conversion == 'd') return mqoscanint(p, *static_cast<int32_t*>(target.address));
    if (target.conversion == 'f') return mqoscanfloat(p, *static_cast<float*>(target.address));
    return mqoscantokenat(text, p, target);
}

}  // namespace

bool mqoscanstring(const char*& p, char* out) {
    p = skipblanks(p);
    if (*p == 0) return false;
    const char* begin = p;
    while (*p && !isblank(*p)) ++p;
    std::memcpy(out, begin, static_cast<size_t>(p - begin));
    out[p - begin] = 0;
    return true;
}

bool mqoscantokenat(const char* text, const char*& p, const mqoscantarget& target) {
    char* out = static_cast<char*>(target.address);
    if (!mqoscanstring(p, out)) return false;
    // The token ends where the scan now stands; it holds no zero byte.
    if (target.at) *target.at = static_cast<int64_t>(p - text) - static_cast<int64_t>(std::strlen(out));
    return true;
}

bool mqoscanfloat(const char*& p, float& value) {
    const char* start = skipblanks(p);
    const char* sign = *start == '+' || *start == '-' ? start + 1 : start;
    const char* end = floatrunend(sign);
    if (!end) return false;
    // strtof's reading of the run never goes past it, and gives its value.
    const char* read = start;
    const float parsed = qxparsefloat32(start, &read);
    if (read == start) return false;
    value = parsed;
    p = end;
    return true;
}

bool mqoscanint(const char*& p, int32_t& value) {
    const char* q = skipblanks(p);
    const bool negative = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    if (!isdigit(*q)) return false;
    constexpr uint64_t limit = uint64_t{1} << 63;
    uint64_t magnitude = 0;
    for (; isdigit(*q); ++q) {
        const uint64_t digit = static_cast<uint64_t>(*q - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // Saturated to the 64-bit range, then the low 32 bits.
    const uint64_t saturated = negative ? 0 - magnitude : (magnitude >= limit ? limit - 1 : magnitude);
    value = static_cast<int32_t>(static_cast<uint32_t>(saturated));
    p = q;
    return true;
}

void mqoscanfull(const char* text, const char* pattern, const mqoscantarget* targets, uint32_t count) {
    const char* p = text;
    uint32_t next = 0;
    for (const char* f = pattern; *f; ++f) {
        if (isblank(*f)) {
            p = skipblanks(p);
        } else if (*f != '%') {
            if (*p != *f) return;
            ++p;
        } else {
            ++f;
            qxassert(next < count && targets[next].conversion == *f);
            if (!scanconversion(text, p, targets[next++])) return;
        }
    }
}
