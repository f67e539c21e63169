/*
 * Turns 16-bit units into UTF-8 in a fixed buffer. Units pass one by one through a single
 * waiting-surrogate slot into encode, which takes space from room, and room flushes when the bytes
 * would not fit. A cursor from room holds only until the next append, and finish must come last
 * because the destructor frees the buffer without flushing it.
 */
#include "reflection/qxtextout.h"

#include <cstring>

#include "foundation/qxalloc.h"
#include "foundation/qxassert.h"
#include "reflection/qxnumbertext.h"

namespace {

bool ishigh(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool islow(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The longest encoding of one code point.
constexpr uint32_t utf8max = 4;

}  // namespace

qxtextout::qxtextout(qxtextsink sink, uint32_t capacity) : sink_(sink), capacity_(capacity) {
    qxassert(capacity >= utf8max && sink.write);
    buffer_ = static_cast<char*>(qxalloc(capacity, "qxtextout", false));
    if (!buffer_) qxoutofmemory(capacity, "qxtextout");
}

qxtextout::~qxtextout() { qxfree(buffer_); }

// After a failed write the text is still formatted but dropped, so the
// writer above needs no failure path of its own.
void qxtextout::flush(uint32_t wanted) {
    qxassert(wanted <= capacity_);
    if (used_ > 0 && !failed_) failed_ = !sink_.write(sink_.context, reinterpret_cast<const uint8_t*>(buffer_), used_);
    used_ = 0;
}

void qxtextout::encode(uint32_t cp) {
    char* p = room(utf8max);
    if (cp < 0x80) {
        *p++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *p++ = static_cast<char>(0xC0 | (cp >> 6));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (cp >> 12));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (cp >> 18));
        *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    commit(p);
}

void qxtextout::appendunit(uint16_t unit) {
    if (pendinghigh_) {
        const uint32_t high = pendinghigh_;
        // Cleared before encode, whose call to room would otherwise write the high half alone
        // ahead of the pair.
        pendinghigh_ = 0;
        if (islow(unit)) {
            // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98
            // 80.
            encode(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00u));
            return;
        }
        // No partner came; the current unit is still handled below, as it may itself be a high
        // half.
        encode(high);
    }
    if (ishigh(unit)) {
        pendinghigh_ = unit;
    } else {
        encode(unit);
    }
}

void qxtextout::append(qxtextref text) {
    if (!text.text) return;
    // The unsigned cast keeps byte 0xE9 as U+00E9 instead of sign-extending it.
    for (uint64_t i = 0; i < text.length && text.text[i]; ++i) appendunit(static_cast<uint8_t>(text.text[i]));
}

void qxtextout::appendascii(const char* text) { append(qxtextref{text, static_cast<uint32_t>(std::strlen(text))}); }

void qxtextout::append(const qxstring& text) {
    const uint16_t* units = text.units();
    for (uint64_t i = 0; i < text.length(); ++i) appendunit(units[i]);
}

void qxtextout::appenduint(uint64_t value) { commit(qxformatuint(room(qxinttextmax), value)); }

// Bytes written directly are no low surrogate, so a waiting high one stands
// alone.
void qxtextout::settlepending() {
    const uint32_t high = pendinghigh_;
    // Must be zero first: encode calls room, which would come back here without end.
    pendinghigh_ = 0;
    encode(high);
}

bool qxtextout::finish() {
    flush(0);
    // flush bypasses room, so a high half still waiting is not written, only reported.
    return !failed_ && pendinghigh_ == 0;
}
