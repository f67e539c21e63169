/*
 * Holds text as 16-bit units, in a buffer inside the object while it is short and in a heap block
 * once it outgrows that. Lengths and capacities count units, so byte counts are doubled. Growth
 * goes through setcapacity(): the constructors and resize() ask for the exact size, the appending
 * methods for half as much again or more. The parsers copy a short stretch to 8-bit text, convert
 * it and move the caller's pos past what was used, so calls can follow one another along a string.
 */
#include "foundation/qxstring.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/qxfloatparse.h"
#include "foundation/qxfloattext.h"

namespace {

// The converters see at most this many units, so one call moves pos by 35 at most. The buffers are
// one larger for the terminating zero.
constexpr uint64_t maxnumberunits = 35;

uint16_t narrowunit(uint16_t u) { return u < 128 ? u : '?'; }

// Copies at most limit units from pos into buf as 8-bit text.
uint64_t narrowforparse(const qxstring& s, uint64_t pos, uint64_t limit, char* buf) {
    // pos must not be past the end, or this unsigned subtraction wraps; the parsers return early
    // for that reason. buf needs limit + 1 bytes.
    uint64_t n = s.length() - pos;
    if (n > limit) n = limit;
    for (uint64_t i = 0; i < n; ++i) buf[i] = static_cast<char>(narrowunit(s[pos + i]));
    buf[n] = 0;
    return n;
}

// "%.15g", the same text on every build (qxfloattext.h).
int formatgeneral(double value, char* out /* >= qxgeneral15room + 1 bytes */) {
    char* end = qxgeneral15text(out, value);
    *end = 0;
    return static_cast<int>(end - out);
}

}  // namespace

qxstring::qxstring(const char* text, uint64_t n) : units_(inline_), length_(0) {
    if (!text) return;
    if (n > inlinecapacity) setcapacity(n);
    // A zero byte ends the text even before n. Bytes are widened without sign, so 0xE9 becomes
    // unit 0x00E9.
    for (uint64_t i = 0; i < n && text[i]; ++i) units_[length_++] = static_cast<uint8_t>(text[i]);
}

qxstring::qxstring(const char* text) : qxstring(text, text ? std::strlen(text) : 0) {}

qxstring::qxstring(qxtextref text) : qxstring(text.text, text.text ? text.length : 0) {}

qxstring::qxstring(const uint16_t* units, uint64_t n) : units_(inline_), length_(0) {
    if (!units) return;
    if (n > inlinecapacity) setcapacity(n);
    // A zero unit ends the text here. left(), right() and mid() build their results this way and
    // stop at one too, while copying a string or appending units keeps it.
    for (uint64_t i = 0; i < n && units[i]; ++i) units_[length_++] = units[i];
}

qxstring::qxstring(const qxstring& other) : units_(inline_), length_(0) {
    if (other.length_ > inlinecapacity) setcapacity(other.length_);
    std::memcpy(units_, other.units_, other.length_ * 2);
    length_ = other.length_;
}

qxstring::qxstring(qxstring&& other) noexcept : units_(inline_), length_(other.length_) {
    if (other.onheap()) {
        units_ = other.units_;
        heapcapacity_ = other.heapcapacity_;
    } else {
        std::memcpy(inline_, other.inline_, length_ * 2);
    }
    // The source returns to its own inline buffer, empty, so its destructor does not free the
    // block now held here.
    other.units_ = other.inline_;
    other.length_ = 0;
}

qxstring::~qxstring() {
    if (onheap()) qxfree(units_);
}

qxstring& qxstring::operator=(const qxstring& other) {
    if (this == &other) return *this;
    // With equal lengths the check is not needed: the present text fits, so the new one does too.
    if (other.length_ != length_ && other.length_ > capacity()) setcapacity(other.length_);
    std::memcpy(units_, other.units_, other.length_ * 2);
    length_ = other.length_;
    return *this;
}

qxstring& qxstring::operator=(qxstring&& other) noexcept {
    if (this == &other) return *this;
    // Swapping leaves the old block to the source, whose destructor frees it. Until then the
    // source holds this string's former text; in the other cases below it ends up empty.
    if (onheap() && other.onheap()) {
        uint16_t* u = units_;
        uint64_t n = length_, c = heapcapacity_;
        units_ = other.units_;
        length_ = other.length_;
        heapcapacity_ = other.heapcapacity_;
        other.units_ = u;
        other.length_ = n;
        other.heapcapacity_ = c;
        return *this;
    }
    if (other.onheap()) {  // we are inline: take the block
        units_ = other.units_;
        heapcapacity_ = other.heapcapacity_;
        length_ = other.length_;
        other.units_ = other.inline_;
    } else {  // the source is inline and fits any capacity
        std::memcpy(units_, other.inline_, other.length_ * 2);
        length_ = other.length_;
    }
    other.length_ = 0;
    return *this;
}

void qxstring::assign(const char* text, uint64_t n) {
    // Only the length is reset, so a heap block already held is used again.
    length_ = 0;
    appendtext(text, n);
}

qxstring qxstring::concat(const qxstring& a, const qxstring& b) {
    qxstring s;
    if (a.length_ + b.length_ > inlinecapacity) s.setcapacity(a.length_ + b.length_);
    s.append(a);
    s.append(b);
    return s;
}

qxstring qxstring::concat(qxtextref a, qxtextref b) {
    qxstring s;
    uint64_t n = uint64_t(a.length) + b.length;
    if (n > inlinecapacity) s.setcapacity(n);
    s.append(a);
    s.append(b);
    return s;
}

namespace {
// Digits least significant first into buf; returns their count.
int magnitudedigits(uint64_t m, uint32_t base, char* buf) {
    if (base < 2 || base > 36) base = 10;
    int n = 0;
    // The test comes last so that zero still gives one digit, "0".
    do {
        uint32_t d = static_cast<uint32_t>(m % base);
        buf[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        m /= base;
    } while (m);
    return n;
}

qxstring integertext(bool negative, uint64_t magnitude, uint32_t mindigits, uint32_t base) {
    // The longest case is base 2, with 64 digits for a 64-bit magnitude.
    char digits[72];
    int n = magnitudedigits(magnitude, base, digits);
    qxstring s;
    if (negative) s.appendunit('-');
    // The sign counts towards mindigits: -5 with mindigits 4 starts with have at 2, gets two zeros
    // and becomes "-005".
    for (uint64_t have = n + (negative ? 1 : 0); have < mindigits; ++have) s.appendunit('0');
    while (n) s.appendunit(static_cast<uint16_t>(digits[--n]));
    return s;
}
}  // namespace

qxstring qxstring::fromint(int64_t value, uint32_t mindigits, uint32_t base) {
    // Negated as unsigned, because the lowest int64_t has no positive counterpart; it gives
    // 9223372036854775808 here.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return integertext(value < 0, magnitude, mindigits, base);
}

qxstring qxstring::fromuint(uint64_t value, uint32_t mindigits, uint32_t base) {
    return integertext(false, value, mindigits, base);
}

qxstring qxstring::fromfloat(double value) {
    char buf[24];
    int n = formatgeneral(value, buf);
    if (n < 0 || n > 22) return qxstring();
    return qxstring(buf, static_cast<uint64_t>(n));
}

qxstring qxstring::fromfixed(double value, uint32_t width, uint32_t precision, bool sign) {
    char format[16];
    int k = 0;
    format[k++] = '%';
    if (sign) format[k++] = '+';
    // Only the last two digits of width are used, so the format text stays within its 16 bytes.
    if (width >= 10) format[k++] = static_cast<char>('0' + (width / 10) % 10);
    format[k++] = static_cast<char>('0' + width % 10);
    format[k++] = '.';
    // Width 8, precision 12 and sign give "%+8.12f". From precision 16 on the form changes to
    // general with 15 digits, as in "%8.15g".
    if (precision <= 9) {
        format[k++] = static_cast<char>('0' + precision);
        format[k++] = 'f';
    } else if (precision <= 15) {
        format[k++] = '1';
        format[k++] = static_cast<char>('0' + precision - 10);
        format[k++] = 'f';
    } else {
        format[k++] = '1';
        format[k++] = '5';
        format[k++] = 'g';
    }
    format[k] = 0;
    char buf[23];
    const uint64_t n = qxprintfloat(buf, sizeof buf, format, value);
    // buf holds 22 characters and the terminating zero; a longer result is returned as an empty
    // string, not cut short.
    if (n > 22) return qxstring();
    return qxstring(buf, n);
}

bool qxstring::operator==(const qxstring& other) const {
    return length_ == other.length_ && std::memcmp(units_, other.units_, length_ * 2) == 0;
}

bool qxstring::equals(const char* text) const {
    uint64_t n = std::strlen(text);
    if (n != length_) return false;
    for (uint64_t i = 0; i < n; ++i)
        if (units_[i] != static_cast<uint8_t>(text[i])) return false;
    return true;
}

int64_t qxstring::find(const qxstring& sub, uint64_t from) const {
    const uint64_t m = sub.length_;
    // An empty sub is never found. m is compared with the length first so that the subtraction
    // cannot wrap: with length 5 and m 2 the last possible start is 3, and from 4 gives -1.
    if (m == 0 || m > length_ || from >= length_ - m + 1) return -1;
    for (uint64_t i = from; i + m <= length_; ++i) {
        if (units_[i] == sub.units_[0] && std::memcmp(units_ + i, sub.units_, m * 2) == 0)
            return static_cast<int64_t>(i);
    }
    return -1;
}

int64_t qxstring::find(const char* sub, uint64_t from) const { return find(qxstring(sub), from); }

int64_t qxstring::findlast(uint16_t unit) const {
    // i stays one above the index looked at, so the unsigned count can end at 0 without wrapping.
    for (uint64_t i = length_; i > 0; --i)
        if (units_[i - 1] == unit) return static_cast<int64_t>(i - 1);
    return -1;
}

uint64_t qxstring::hash() const {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint64_t i = 0; i < length_; ++i) {
        // Only the low byte counts, widened with its sign. Units 0x00E9 and 0xFFE9 therefore hash
        // alike although operator== tells them apart, so an equal hash must still be followed by a
        // comparison.
        h ^= static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(units_[i] & 0xff)));
        h *= 0x100000001b3ull;
    }
    return h * 0x100000001b3ull;
}

qxstring qxstring::left(uint64_t n) const { return qxstring(units_, n < length_ ? n : length_); }

qxstring qxstring::right(uint64_t n) const {
    if (n > length_) n = length_;
    return qxstring(units_ + (length_ - n), n);
}

qxstring qxstring::mid(uint64_t from, uint64_t to) const {
    if (from >= length_ || to < from) return qxstring();
    // to is inclusive: mid(1, 3) of "abcdef" has end 4 and gives "bcd". Adding 1 only below the
    // length keeps the largest to from wrapping.
    uint64_t end = to < length_ ? to + 1 : length_;
    return qxstring(units_ + from, end - from);
}

void qxstring::resize(uint64_t n) {
    if (n <= length_) {
        length_ = n;
        return;
    }
    if (capacity() < n) setcapacity(n);
    // A block may hold old text beyond the length, so the added units are set to zero.
    std::memset(units_ + length_, 0, (n - length_) * 2);
    length_ = n;
}

void qxstring::dropright(uint64_t n) { length_ = n >= length_ ? 0 : length_ - n; }

void qxstring::reserve(uint64_t n) {
    if (n > capacity()) setcapacity(n);
}

void qxstring::setcapacity(uint64_t n) {
    // Capacity never shrinks here, and a request that already fits leaves the storage alone.
    if (n <= inlinecapacity || n <= capacity()) return;
    // Keeps the byte count n * 2 below from overflowing.
    if (n > UINT64_MAX / 4) qxoutofmemory(UINT64_MAX, "qxstring");
    if (onheap()) {
        auto* block = static_cast<uint16_t*>(qxrealloc(units_, n * 2));
        if (!block) qxoutofmemory(n * 2, "qxstring");
        units_ = block;
    } else {
        auto* block = static_cast<uint16_t*>(qxalloc(n * 2, "qxstring", false));
        if (!block) qxoutofmemory(n * 2, "qxstring");
        std::memcpy(block, inline_, inlinecapacity * 2);
        units_ = block;
    }
    heapcapacity_ = n;
}

void qxstring::growfor(uint64_t extra) {
    const uint64_t cap = capacity();
    if (length_ + extra <= cap) return;
    uint64_t grown = cap * 3 / 2 + 32;
    // Full at 100 units, the string grows to 182 for 10 more, but to 600 for 500 more, where the
    // usual step would be too small.
    setcapacity(grown > length_ + extra ? grown : length_ + extra);
}

void qxstring::appendunit(uint16_t unit) {
    if (length_ == capacity()) setcapacity(capacity() * 3 / 2 + 32);
    units_[length_++] = unit;
}

void qxstring::appendchar(char c) {
    // Widened with its sign, unlike appendtext(): char 0xE9 becomes unit 0xFFE9 here and 0x00E9
    // there. equals() compares against the unsigned form.
    appendunit(static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(c))));
}

void qxstring::appendtext(const char* text, uint64_t n) {
    for (uint64_t i = 0; i < n && text[i]; ++i) appendunit(static_cast<uint8_t>(text[i]));
}

void qxstring::appendascii(const char* text) { appendtext(text, std::strlen(text)); }

// 8-bit text grows the string unit by unit, like appendtext.
void qxstring::append(qxtextref text) {
    if (text.text) appendtext(text.text, text.length);
}

void qxstring::append(const qxstring& other) { append(other.units_, other.length_); }

void qxstring::append(const uint16_t* units, uint64_t n) {
    if (n == 0) return;
    const auto at = reinterpret_cast<uintptr_t>(units), base = reinterpret_cast<uintptr_t>(units_);
    // Appending a string to itself comes this way. The units are copied first because growfor()
    // could free the block they lie in; the inner call then sees a source outside this string and
    // goes straight on.
    if (at >= base && at < base + capacity() * 2) {  // from this string: the block may move
        qxstring copy;
        copy.reserve(n);
        std::memcpy(copy.units_, units, n * 2);
        copy.length_ = n;
        append(copy.units_, n);
        return;
    }
    growfor(n);
    std::memcpy(units_ + length_, units, n * 2);
    length_ += n;
}

namespace {
void appendbytes(qxstring& s, const char* p, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) s.appendunit(static_cast<uint8_t>(p[i]));
}
}  // namespace

void qxstring::appendint(int64_t value) {
    char buf[24];
    // 24 bytes are enough, as the longest int64_t takes 20 characters with its sign. to_chars
    // writes no terminating zero, so the length comes from r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    appendbytes(*this, buf, r.ptr - buf);
}

void qxstring::appenduint(uint64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    appendbytes(*this, buf, r.ptr - buf);
}

void qxstring::appendfloat(double value) {
    char buf[24];
    int n = formatgeneral(value, buf);
    if (n > 0 && n <= 22) {
        // Room for all n characters is made once, so the loop may write to units_ without
        // checking. Text outside 1 to 22 characters appends nothing.
        growfor(static_cast<uint64_t>(n));
        for (int i = 0; i < n; ++i) units_[length_++] = static_cast<uint8_t>(buf[i]);
    }
}

double qxstring::parsefloat64(uint64_t& pos) const {
    if (pos >= length_) return 0.0;
    char buf[maxnumberunits + 1];
    narrowforparse(*this, pos, maxnumberunits, buf);
    const char* end = buf;
    double v = qxparsefloat64(buf, &end);
    // end tells how much of buf was used; one character there is one unit here, so the same
    // distance moves pos.
    pos += static_cast<uint64_t>(end - buf);
    return v;
}

float qxstring::parsefloat32(uint64_t& pos) const {
    if (pos >= length_) return 0.0f;
    char buf[maxnumberunits + 1];
    narrowforparse(*this, pos, maxnumberunits, buf);
    const char* end = buf;
    float v = qxparsefloat32(buf, &end);
    pos += static_cast<uint64_t>(end - buf);
    return v;
}

int64_t qxstring::parseint64(uint64_t& pos, int base) const {
    if (pos >= length_) return 0;
    char buf[maxnumberunits + 1];
    narrowforparse(*this, pos, maxnumberunits, buf);
    char* end = buf;
    // Without digits strtoll leaves end at buf, so the result is 0 and pos stays put; callers tell
    // this from a real 0 by comparing pos. A value out of range becomes the nearest int64_t limit.
    long long v = std::strtoll(buf, &end, base);
    pos += static_cast<uint64_t>(end - buf);
    return v;
}

uint64_t qxstring::parseuint64(uint64_t& pos, int base) const {
    if (pos >= length_) return 0;
    char buf[maxnumberunits + 1];
    narrowforparse(*this, pos, maxnumberunits, buf);
    char* end = buf;
    // strtoull accepts a minus sign and negates in unsigned arithmetic, so "-1" gives the largest
    // uint64_t.
    unsigned long long v = std::strtoull(buf, &end, base);
    pos += static_cast<uint64_t>(end - buf);
    return v;
}

int64_t qxstring::parseint10(uint64_t& pos, uint32_t maxchars) const {
    if (pos >= length_) return 0;
    char buf[maxnumberunits + 1];
    // Limiting the copy lets fields without separators be read: "20240115" with maxchars 4 gives
    // 2024 and moves pos by 4. Leading spaces count towards the limit.
    narrowforparse(*this, pos, maxchars < maxnumberunits ? maxchars : maxnumberunits, buf);
    char* end = buf;
    long long v = std::strtoll(buf, &end, 10);
    pos += static_cast<uint64_t>(end - buf);
    return v;
}

uint64_t qxstring::parseuint10(uint64_t& pos, uint32_t maxchars) const {
    if (pos >= length_) return 0;
    char buf[maxnumberunits + 1];
    narrowforparse(*this, pos, maxchars < maxnumberunits ? maxchars : maxnumberunits, buf);
    char* end = buf;
    unsigned long long v = std::strtoull(buf, &end, 10);
    pos += static_cast<uint64_t>(end - buf);
    return v;
}

double qxstring::tofloat64() const {
    uint64_t pos = 0;
    return parsefloat64(pos);
}

float qxstring::tofloat32() const {
    uint64_t pos = 0;
    return parsefloat32(pos);
}

void qxstring::parsevector3(uint64_t& pos, double out[3]) const {
    // Each component starts where the one before stopped; once pos reaches the end, the remaining
    // ones are 0.
    for (int i = 0; i < 3; ++i) out[i] = parsefloat64(pos);
}

void qxstring::parsevector3(uint64_t& pos, float out[3]) const {
    for (int i = 0; i < 3; ++i) out[i] = parsefloat32(pos);
}

void qxstring::parsematrix4(uint64_t& pos, double out[16]) const {
    for (int i = 0; i < 16; ++i) out[i] = parsefloat64(pos);
}

uint64_t qxstring::narrow(char* out, uint64_t size) const {
    if (size == 0) return 0;
    // One byte is kept for the terminating zero, so longer text is cut to size - 1 characters. The
    // returned count leaves the zero out.
    uint64_t n = length_ < size - 1 ? length_ : size - 1;
    for (uint64_t i = 0; i < n; ++i) out[i] = static_cast<char>(narrowunit(units_[i]));
    out[n] = 0;
    return n;
}

void qxstring::narrow(qxslist<char>& out) const {
    // Appends to what out already holds and adds no terminating zero.
    for (uint64_t i = 0; i < length_; ++i) out.push(static_cast<char>(narrowunit(units_[i])));
}

int qxstring::toutf8(qxslist<uint8_t>& out, bool strict) const {
    for (uint64_t i = 0; i < length_; ++i) {
        uint32_t cp = units_[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A string ending in the first half of a pair fails with 1 even when not strict. On
            // this and the other failures, the bytes already pushed stay in out.
            if (i + 1 == length_) return 1;
            uint32_t low = units_[i + 1];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0
                // 9F 98 80. The extra step of i skips the second half.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else if (strict) {
                return 3;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF && strict) {
            // When not strict, an unpaired half falls through and is encoded in three bytes like
            // other units of its size.
            return 3;
        }
        if (cp < 0x80) {
            out.push(static_cast<uint8_t>(cp));
        } else if (cp < 0x800) {
            out.push(static_cast<uint8_t>(0xC0 | (cp >> 6)));
            out.push(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push(static_cast<uint8_t>(0xE0 | (cp >> 12)));
            out.push(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            out.push(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
        } else {
            out.push(static_cast<uint8_t>(0xF0 | (cp >> 18)));
            out.push(static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
            out.push(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            out.push(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
        }
    }
    return 0;
}

int qxsnprintf(char* buffer, uint64_t size, const char* format, ...) {
    if (size == 0) return -1;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs, so n equal to size is already too long.
    // With size 8 and 10 characters the result is -1, and buffer holds the first 7 and a zero.
    if (n < 0 || static_cast<uint64_t>(n) >= size) return -1;
    return n;
}
