// The writer context handed to the property writers. The binary writer
// serialises into buffer; nothing fills entries, which the context owns.
#pragma once
#include <cstdint>
#include <utility>

#include "foundation/qxalloc.h"
#include "foundation/qxslist.h"
#include "foundation/qxstring.h"

struct qxpropertywriterentry {
    void* block = nullptr;  // owned, from qxalloc
    qxstring text;

    qxpropertywriterentry() = default;
    qxpropertywriterentry(qxpropertywriterentry&& other) noexcept : block(other.block), text(std::move(other.text)) {
        other.block = nullptr;
    }
    qxpropertywriterentry(const qxpropertywriterentry&) = delete;
    qxpropertywriterentry& operator=(const qxpropertywriterentry&) = delete;
    ~qxpropertywriterentry() { qxfree(block); }
};

// Starts empty (all zero). Destruction frees each entry's block and text,
// then the entry list, then the buffer (members go in reverse order).
struct qxpropertywriter {
    qxslist<uint8_t> buffer;
    qxslist<qxpropertywriterentry> entries;

    qxpropertywriter() = default;
    qxpropertywriter(const qxpropertywriter&) = delete;
    qxpropertywriter& operator=(const qxpropertywriter&) = delete;
};
