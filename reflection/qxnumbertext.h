// Number texts as 8-bit characters, and a batch that collects them before
// they are widened into a qxstring: the value codecs format here so that a
// list of a million numbers costs one conversion per value and one widening
// copy per few hundred values.
#pragma once
#include <charconv>
#include <cstdint>

#include "foundation/qxfloattext.h"
#include "foundation/qxhash.h"
#include "foundation/qxstring.h"

// Longest "%.15g" text: sign, 15 digits, point, "e-308" is 22 characters.
inline constexpr uint32_t qxfloattextmax = qxgeneral15room;
inline constexpr uint32_t qxinttextmax = 20;

// "%.15g" of value at out (room for qxfloattextmax); returns the end. The
// same bytes on every build, the non-finite values included.
inline char* qxformatfloat(char* out, double value) { return qxgeneral15text(out, value); }

// Decimal at out (room for qxinttextmax); returns the end.
inline char* qxformatuint(char* out, uint64_t value) { return std::to_chars(out, out + qxinttextmax, value).ptr; }

inline char* qxformatint(char* out, int64_t value) { return std::to_chars(out, out + qxinttextmax, value).ptr; }

// Collects 8-bit text and appends it to a qxstring when full and at the end.
class qxtextbatch {
public:
    static constexpr uint32_t capacity = 4096;

    explicit qxtextbatch(qxstring& out) : out_(out) {}
    qxtextbatch(const qxtextbatch&) = delete;
    qxtextbatch& operator=(const qxtextbatch&) = delete;
    ~qxtextbatch() { flush(); }

    // A cursor with room for at least n characters (n <= capacity).
    char* room(uint32_t n) {
        if (used_ + n > capacity) flush();
        return buffer_ + used_;
    }
    // Marks the characters up to end (from the last room) as written.
    void commit(char* end) { used_ = static_cast<uint32_t>(end - buffer_); }

    void put(char c) {
        *room(1) = c;
        ++used_;
    }

    // Widened into 16-bit units on the stack first, so that the string sees
    // one block append (its k-units-at-once growth) instead of unit-by-unit
    // stores through its members.
    void flush() {
        if (used_ == 0) return;
        uint16_t units[capacity];
        for (uint32_t i = 0; i < used_; ++i) units[i] = static_cast<uint8_t>(buffer_[i]);
        out_.append(units, used_);
        used_ = 0;
    }

private:
    qxstring& out_;
    uint32_t used_ = 0;
    char buffer_[capacity];
};
