#include "foundation/qxfloattext.h"

#include <charconv>
#include <cmath>

namespace {

// A double has at most 1074 binary, so at most 1074 decimal, digits after
// the point and at most 767 significant ones: beyond this precision every
// further digit is a zero that needs no rounding.
constexpr int32_t exactprecision = 1100;

// The characters of one conversion as snprintf keeps them: all counted,
// those that fit written.
struct textsink {
    char* out;
    uint64_t size;
    uint64_t length = 0;

    void put(char c) {
        if (length + 1 < size) out[length] = c;
        ++length;
    }
    void put(const char* p, const char* end) {
        while (p < end) put(*p++);
    }
    void repeat(char c, uint64_t n) {
        // The loop stops at the room left before the terminator, so a huge width costs no more
        // steps than the buffer has bytes; length still grows by all of n.
        const uint64_t room = length + 1 < size ? size - 1 - length : 0;
        for (uint64_t i = 0; i < n && i < room; ++i) out[length + i] = c;
        length += n;
    }
    uint64_t finish() {
        // Needs size > 0, since size - 1 would wrap at 0. When the text was cut, the zero goes in
        // the last byte.
        out[length < size ? length : size - 1] = 0;
        return length;
    }
};

char* nonfinitetext(char* out, double value) {
    const char* word = std::isnan(value) ? "nan" : "inf";
    // signbit also sees the sign of a NaN or a negative zero, which a comparison with 0 would
    // miss.
    if (std::signbit(value)) *out++ = '-';
    for (int i = 0; i < 3; ++i) *out++ = word[i];
    return out;
}

char signof(const qxfloatconversion& c, double value) {
    if (std::signbit(value)) return '-';
    if (c.plus) return '+';
    return c.blank ? ' ' : 0;
}

int32_t precisionof(const qxfloatconversion& c) {
    if (c.precision < 0) return 6;
    if (c.letter == 'g' && c.precision == 0) return 1;
    return c.precision;
}

bool isflag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool isdigit(char c) { return c >= '0' && c <= '9'; }

uint32_t readnumber(const char*& f) {
    uint32_t n = 0;
    // Once n has nine digits, further ones are skipped but still consumed: "12345678901" gives
    // 123456789. The result therefore fits an int32_t precision.
    for (; isdigit(*f); ++f) n = n < 100000000 ? n * 10 + static_cast<uint32_t>(*f - '0') : n;
    return n;
}

void putnumber(textsink& s, uint32_t n) {
    char digits[12];
    s.put(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// What glibc writes for a conversion whose letter it does not know: the
// parsed parts in its own order, then that character.
void unknownconversion(textsink& s, const qxfloatconversion& c, char letter) {
    s.put('%');
    if (c.alternate) s.put('#');
    if (c.plus)
        s.put('+');
    else if (c.blank)
        s.put(' ');
    if (c.left) s.put('-');
    if (c.zeros && !c.left) s.put('0');
    if (c.width) putnumber(s, c.width);
    if (c.precision >= 0) {
        s.put('.');
        putnumber(s, static_cast<uint32_t>(c.precision));
    }
    if (letter) s.put(letter);
}

}  // namespace

char* qxgeneral15text(char* out, double value) {
    if (!std::isfinite(value)) return nonfinitetext(out, value);
    return std::to_chars(out, out + qxgeneral15room, value, std::chars_format::general, 15).ptr;
}

uint64_t qxfloattext(char* out, uint64_t size, const qxfloatconversion& c, double value) {
    const bool finite = std::isfinite(value);
    const int32_t precision = precisionof(c);
    const int32_t digitsprecision = precision < exactprecision ? precision : exactprecision;
    // The longest fixed text is 309 digits, the point and 1100 decimals, 1410 characters, so
    // to_chars cannot run out of room.
    char digits[exactprecision + 400];
    const char* end = digits;
    if (!finite) {
        end = nonfinitetext(digits, std::fabs(value));
    } else {
        const auto format = c.letter == 'g' ? std::chars_format::general : std::chars_format::fixed;
        end = std::to_chars(digits, digits + sizeof digits, std::fabs(value), format, digitsprecision).ptr;
    }
    // Makes up the decimals cut by the cap: precision 1500 adds 400 zeros. 'g' drops trailing
    // zeros, so it needs none.
    const uint64_t morezeros = finite && c.letter == 'f' ? static_cast<uint64_t>(precision - digitsprecision) : 0;
    const bool point = finite && c.alternate && c.letter == 'f' && precision == 0;
    const char sign = signof(c, value);
    const uint64_t length = static_cast<uint64_t>(end - digits) + morezeros + (point ? 1 : 0) + (sign ? 1 : 0);
    const uint64_t pad = c.width > length ? c.width - length : 0;

    textsink s{out, size};
    if (!c.left && !(c.zeros && finite)) s.repeat(' ', pad);
    if (sign) s.put(sign);
    // Zeros go between sign and digits: -3.5 with width 8 and precision 2 has pad 3 and becomes
    // "-0003.50".
    if (!c.left && c.zeros && finite) s.repeat('0', pad);
    s.put(digits, end);
    s.repeat('0', morezeros);
    if (point) s.put('.');
    if (c.left) s.repeat(' ', pad);
    return s.finish();
}

uint64_t qxprintfloat(char* out, uint64_t size, const char* format, double value) {
    const char* f = format + 1;  // past the '%'
    qxfloatconversion c;
    for (; isflag(*f); ++f) {
        c.left = c.left || *f == '-';
        c.plus = c.plus || *f == '+';
        c.blank = c.blank || *f == ' ';
        c.alternate = c.alternate || *f == '#';
        c.zeros = c.zeros || *f == '0';
    }
    c.width = readnumber(f);
    if (*f == '.') {
        ++f;
        // A point without digits after it reads as precision 0, not as the default 6.
        c.precision = static_cast<int32_t>(readnumber(f));
    }
    textsink s{out, size};
    if (*f == 'f' || *f == 'g') {
        c.letter = *f;
        // Taking over the full length lets the sink append the rest of the format over the first
        // terminator, or merely count it if the text was already cut.
        s.length = qxfloattext(out, size, c, value);
    } else {
        unknownconversion(s, c, *f);
    }
    // A format that ends early must not be stepped past its terminating zero.
    if (*f) ++f;
    while (*f) s.put(*f++);
    return s.finish();
}
