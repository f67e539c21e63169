// qxstring: the one text type. 16-bit code units, up to 32 of them inside
// the object, a heap block beyond; value semantics.
#pragma once
#include <cstdint>

#include "foundation/qxassert.h"
#include "foundation/qxhash.h"
#include "foundation/qxslist.h"

class qxstring {
public:
    static constexpr uint64_t inlinecapacity = 32;

    qxstring() : units_(inline_), length_(0) {}
    qxstring(const char* text, uint64_t n);  // stops early at a zero byte
    explicit qxstring(const char* text);     // zero-terminated; null gives ""
    explicit qxstring(qxtextref text);
    qxstring(const uint16_t* units, uint64_t n);  // stops early at a zero unit
    qxstring(const qxstring& other);
    qxstring(qxstring&& other) noexcept;
    ~qxstring();

    qxstring& operator=(const qxstring& other);
    qxstring& operator=(qxstring&& other) noexcept;
    void assign(const char* text, uint64_t n);

    static qxstring concat(const qxstring& a, const qxstring& b);
    static qxstring concat(qxtextref a, qxtextref b);

    // Numbers as text. Integer digits above 9 are lower-case letters; the
    // sign counts towards the minimum digit count.
    static qxstring fromint(int64_t value, uint32_t mindigits = 0, uint32_t base = 10);
    static qxstring fromuint(uint64_t value, uint32_t mindigits = 0, uint32_t base = 10);
    static qxstring fromfloat(double value);  // "%.15g"
    // "%[+]w.pf" (p of 16 or more: "%w.15g"); empty when over 22 characters.
    static qxstring fromfixed(double value, uint32_t width, uint32_t precision, bool sign);

    uint64_t length() const { return length_; }
    uint64_t capacity() const { return onheap() ? heapcapacity_ : inlinecapacity; }
    bool empty() const { return length_ == 0; }
    bool onheap() const { return units_ != inline_; }
    const uint16_t* units() const { return units_; }
    uint16_t operator[](uint64_t i) const {
        qxassert(i < length_);
        return units_[i];
    }
    uint16_t& operator[](uint64_t i) {
        qxassert(i < length_);
        return units_[i];
    }
    uint16_t last() const {
        qxassert(length_ > 0);
        return units_[length_ - 1];
    }

    bool operator==(const qxstring& other) const;
    bool equals(const char* text) const;  // against zero-terminated ASCII
    int64_t find(const qxstring& sub, uint64_t from = 0) const;
    int64_t find(const char* sub, uint64_t from = 0) const;
    int64_t findlast(uint16_t unit) const;
    uint64_t hash() const;  // qxhash over the low byte of each unit

    qxstring left(uint64_t n) const;
    qxstring right(uint64_t n) const;
    qxstring mid(uint64_t from, uint64_t to) const;  // both included

    void clear() { length_ = 0; }
    void resize(uint64_t n);
    void dropright(uint64_t n);
    void reserve(uint64_t n);

    void appendunit(uint16_t unit);
    void appendchar(char c);                        // widened with its sign
    void appendtext(const char* text, uint64_t n);  // unsigned, stops at zero
    void appendascii(const char* text);             // zero-terminated
    void append(qxtextref text);
    void append(const qxstring& other);
    void append(const uint16_t* units, uint64_t n);  // n units as they are
    qxstring& operator+=(const qxstring& other) {
        append(other);
        return *this;
    }

    // In-place variants of the number forms, for writers that build long texts.
    void appendint(int64_t value);
    void appenduint(uint64_t value);
    void appendfloat(double value);  // "%.15g"

    // Text to number: at most 35 units from pos, through the C library's
    // conversion; pos moves past what was consumed (leading blanks included).
    double parsefloat64(uint64_t& pos) const;
    float parsefloat32(uint64_t& pos) const;
    int64_t parseint64(uint64_t& pos, int base) const;
    uint64_t parseuint64(uint64_t& pos, int base) const;
    int64_t parseint10(uint64_t& pos, uint32_t maxchars) const;
    uint64_t parseuint10(uint64_t& pos, uint32_t maxchars) const;
    double tofloat64() const;
    float tofloat32() const;
    void parsevector3(uint64_t& pos, double out[3]) const;
    void parsevector3(uint64_t& pos, float out[3]) const;
    void parsematrix4(uint64_t& pos, double out[16]) const;

    // 8 bits: units below 128 as they are, '?' for every other unit.
    // Writes at most size-1 bytes and a zero; returns the bytes written.
    uint64_t narrow(char* out, uint64_t size) const;
    void narrow(qxslist<char>& out) const;  // appends, no zero

    // UTF-8, appended to out. 0 ok, 1 ends inside a surrogate pair, 3 an
    // unpaired surrogate with strict set.
    int toutf8(qxslist<uint8_t>& out, bool strict) const;

private:
    void setcapacity(uint64_t n);  // exactly n, n > 32, never lowers
    void growfor(uint64_t extra);  // the k-units-at-once growth rule

    uint16_t* units_;
    uint64_t length_;
    union {
        uint16_t inline_[inlinecapacity];
        uint64_t heapcapacity_;
    };
};

// printf into a bounded buffer: at most size-1 characters and a zero;
// the count written, or -1 when the text was cut.
int qxsnprintf(char* buffer, uint64_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
