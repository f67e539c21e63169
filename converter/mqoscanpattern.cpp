#include "converter/mqoscanpattern.h"

#include <charconv>

#include "foundation/qxassert.h"

namespace {

// The scan's blanks in the C locale.
bool isblank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isdigit(char c) { return c >= '0' && c <= '9'; }

const char* skipblanks(const char* p) {
    while (isblank(*p)) ++p;
    return p;
}

const char* skipdigits(const char* p) {
    while (isdigit(*p)) ++p;
    return p;
}

// The scan takes a following '.', 'e' or 'x' into the number, and glued
// letters make it a different number or none: only a blank or the end
// leaves no doubt where the number stops.
bool endsplainly(const char* p) { return *p == 0 || isblank(*p); }

// from_chars takes no '+'; a '-' it takes itself. Null when no digit or
// point follows the one sign.
const char* afterplus(const char* p) {
    const char* digits = *p == '+' || *p == '-' ? p + 1 : p;
    if (!isdigit(*digits) && *digits != '.') return nullptr;
    return *p == '+' ? p + 1 : p;
}

// The end of [-] digits [. digits] [e [sign] digits], null when it is not
// spelt that way.
const char* plainfloatend(const char* p) {
    if (*p == '-') ++p;
    const char* q = skipdigits(p);
    bool digits = q != p;
    if (*q == '.') {
        const char* fraction = q + 1;
        q = skipdigits(fraction);
        digits = digits || q != fraction;
    }
    if (!digits) return nullptr;
    if (*q == 'e' || *q == 'E') {
        const char* exponent = q + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        q = skipdigits(exponent);
        if (q == exponent) return nullptr;
    }
    return q;
}

// A blank in the pattern takes any run of blanks, itself included none.
// Other characters must stand in the text as they are.
bool matchliteral(const char*& p, char c) {
    if (*p != c) return false;
    ++p;
    return true;
}

enum class step : uint8_t { next, stop, unusual };

step scanconversion(const char* text, const char*& p, const mqoscantarget& target) {
    mqoplainscan result = mqoplainscan::end;
    if (target.conversion == 'd') result = mqoplainint(p, *static_cast<int*>(target.address));
    if (target.conversion == 'f') result = mqoplainfloat(p, *static_cast<float*>(target.address));
    if (target.conversion == 's') return mqoscantokenat(text, p, target) ? step::next : step::stop;
    if (result == mqoplainscan::value) return step::next;
    return result == mqoplainscan::end ? step::stop : step::unusual;
}

}  // namespace

mqoplainscan mqoplainfloat(const char*& p, float& value) {
    const char* start = skipblanks(p);
    if (*start == 0) return mqoplainscan::end;
    const char* begin = afterplus(start);
    if (!begin) return mqoplainscan::unusual;
    const char* end = plainfloatend(begin);
    if (!end || !endsplainly(end)) return mqoplainscan::unusual;
    float parsed = 0.0f;
    const std::from_chars_result r = std::from_chars(begin, end, parsed, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end) return mqoplainscan::unusual;
    value = parsed;
    p = end;
    return mqoplainscan::value;
}

mqoplainscan mqoplainint(const char*& p, int32_t& value) {
    const char* start = skipblanks(p);
    if (*start == 0) return mqoplainscan::end;
    const char* begin = afterplus(start);
    if (!begin) return mqoplainscan::unusual;
    const char* end = skipdigits(*begin == '-' ? begin + 1 : begin);
    if (!endsplainly(end)) return mqoplainscan::unusual;
    int32_t parsed = 0;
    const std::from_chars_result r = std::from_chars(begin, end, parsed);
    if (r.ec != std::errc() || r.ptr != end) return mqoplainscan::unusual;
    value = parsed;
    p = end;
    return mqoplainscan::value;
}

bool mqoscanplain(const char* text, const char* pattern, const mqoscantarget* targets, uint32_t count) {
    const char* p = text;
    uint32_t next = 0;
    for (const char* f = pattern; *f; ++f) {
        if (isblank(*f)) {
            p = skipblanks(p);
            continue;
        }
        if (*f != '%') {
            if (!matchliteral(p, *f)) return true;  // the scan stops here too
            continue;
        }
        ++f;
        qxassert(next < count && targets[next].conversion == *f);
        const step s = scanconversion(text, p, targets[next++]);
        if (s == step::stop) return true;
        if (s == step::unusual) return false;
    }
    return true;
}
