// Text written as UTF-8 into a bounded buffer that goes to a sink each time
// it fills and at the end, so that a text of any length needs no more memory
// than the buffer. The units it is given are encoded exactly as
// qxstring::toutf8 (not strict) encodes the same units in one string: a
// surrogate pair becomes one 4-byte character even when its halves arrive in
// separate appends, any other surrogate is encoded on its own, and a text
// that ends inside a pair fails.
#pragma once
#include <cstdint>

#include "foundation/qxstring.h"

// Takes the next n bytes of the text; false when they could not be kept,
// after which the sink is not called again.
struct qxtextsink {
    void* context = nullptr;
    bool (*write)(void* context, const uint8_t* bytes, uint64_t n) = nullptr;
};

class qxtextout {
public:
    static constexpr uint32_t defaultcapacity = 1u << 20;

    explicit qxtextout(qxtextsink sink, uint32_t capacity = defaultcapacity);
    qxtextout(const qxtextout&) = delete;
    qxtextout& operator=(const qxtextout&) = delete;
    ~qxtextout();

    // A cursor with room for at least n bytes (n at most the capacity);
    // commit marks the bytes up to end as written. Only ASCII goes through
    // here: the bytes are taken as they are.
    char* room(uint32_t n) {
        if (pendinghigh_) settlepending();
        if (used_ + n > capacity_) flush(n);
        return buffer_ + used_;
    }
    void commit(char* end) { used_ = static_cast<uint32_t>(end - buffer_); }

    void appendunit(uint16_t unit);
    void appendascii(const char* text);  // zero-terminated; bytes as units, like qxstring
    void append(qxtextref text);         // bytes as units, stops at zero
    void append(const qxstring& text);
    void appenduint(uint64_t value);

    // Hands out what is left; true when the sink took every byte and the
    // text did not end inside a surrogate pair.
    bool finish();

private:
    void flush(uint32_t wanted);
    void settlepending();
    void encode(uint32_t codepoint);

    qxtextsink sink_;
    char* buffer_;
    uint32_t capacity_;
    uint32_t used_ = 0;
    uint16_t pendinghigh_ = 0;  // a high surrogate waiting for its partner
    bool failed_ = false;
};
