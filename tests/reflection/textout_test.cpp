// The UTF-8 text writer with a bounded buffer: its pieces, cut at every
// capacity, join to exactly the UTF-8 of the same text built as one string.
#include "reflection/qxtextout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reflection/qxnumbertext.h"
#include "reflection/qxpropertiestext.h"
#include "tests/support/testtypes.h"

namespace {

struct collected {
    std::string bytes;
    std::vector<uint64_t> pieces;
    int failafter = -1;  // calls that succeed before every later one fails
};

bool collect(void* context, const uint8_t* bytes, uint64_t n) {
    collected& c = *static_cast<collected*>(context);
    if (c.failafter >= 0 && static_cast<int>(c.pieces.size()) >= c.failafter) return false;
    c.bytes.append(reinterpret_cast<const char*>(bytes), n);
    c.pieces.push_back(n);
    return true;
}

std::string utf8of(const qxstring& text) {
    qxslist<uint8_t> bytes;
    EXPECT_EQ(text.toutf8(bytes, false), 0);
    return std::string(reinterpret_cast<const char*>(bytes.data), bytes.size());
}

qxstring units(std::initializer_list<uint16_t> list) { return qxstring(list.begin(), list.size()); }

// Characters of one to four bytes, surrogates alone and in pairs, and a
// pair whose halves come in separate appends.
void writemixed(qxtextout& out, qxstring& whole) {
    const qxstring pieces[] = {
        units({'a', 0xE9, 'b'}),                  // é: 2 bytes
        units({0x20AC, 0x7FF, 0x800}),            // €, the last 2-byte and the first 3-byte character
        units({0xD834, 0xDD1E, 'c'}),             // a clef: 4 bytes from a pair
        units({0xD83D}),                          // the high half alone ...
        units({0xDE00, 0xFFFF}),                  // ... and its low half in the next piece
        units({0xD800, 'x'}),                     // a high surrogate before an ASCII unit
        units({0xDC00, 0xD800, 0xD801, 0xDC37}),  // a low one alone, then a high one before a pair
    };
    for (int round = 0; round < 5; ++round) {
        for (const qxstring& piece : pieces) {
            out.append(piece);
            whole.append(piece);
        }
        out.appendunit(0xD83D);  // a high surrogate settled by the number after it
        whole.appendunit(0xD83D);
        out.appenduint(12345);
        whole.appenduint(12345);
        out.appendascii("]>\n");
        whole.appendascii("]>\n");
        const char bytes[] = {'q', char(0xC3), 0};  // 8-bit text: each byte one unit
        out.append(qxtextref{bytes, 2});
        whole.append(qxtextref{bytes, 2});
    }
}

TEST(TextOut, PiecesAtEveryCapacityJoinToTheUtf8OfTheWholeText) {
    for (uint32_t capacity = qxinttextmax; capacity <= qxinttextmax + 24; ++capacity) {
        SCOPED_TRACE(capacity);
        collected c;
        qxstring whole;
        {
            qxtextout out(qxtextsink{&c, collect}, capacity);
            writemixed(out, whole);
            EXPECT_TRUE(out.finish());
        }
        EXPECT_EQ(c.bytes, utf8of(whole));
        for (uint64_t n : c.pieces) {
            EXPECT_GT(n, 0u);
            EXPECT_LE(n, capacity);
        }
        EXPECT_GE(c.pieces.size(), c.bytes.size() / capacity);
    }
}

TEST(TextOut, FailuresAreReportedByFinish) {
    {  // a sink that fails is not called again
        collected c;
        c.failafter = 2;
        qxtextout out(qxtextsink{&c, collect}, qxinttextmax);
        qxstring whole;
        writemixed(out, whole);
        EXPECT_FALSE(out.finish());
        EXPECT_EQ(c.pieces.size(), 2u);
    }
    {  // a text that ends inside a surrogate pair, as qxstring::toutf8 refuses it
        collected c;
        qxtextout out(qxtextsink{&c, collect}, qxinttextmax);
        out.appendascii("ends with ");
        out.appendunit(0xD800);
        EXPECT_FALSE(out.finish());
    }
}

// The tree writer through a buffer of every size from the longest single
// value (a matrix) up, so that member lines, numbers and the multi-byte
// characters of names fall on every chunk boundary.
TEST(TextOut, TreeTextMatchesTheStringWriterAtEveryChunkBoundary) {
    qxtest::everything e;
    qxtest::filleverything(e);
    e.name = units({'n', 0xE9, 0x20AC, 0xD834, 0xDD1E, 0xD800, 'z'});
    e.names.push(units({0xDBFF, 0xDFFF, 0xA9}));
    e.names.push(units({0xD83D}));  // a lone high surrogate before the list's space
    e.inner.label = units({0x4E2D, 0x6587, 0xFF});
    qxstring whole;
    qxpropertiestext(whole, qxtest::typed(e));
    const std::string expected = utf8of(whole);
    ASSERT_GT(expected.size(), 1000u);
    for (uint32_t capacity = 380; capacity < 460; ++capacity) {
        SCOPED_TRACE(capacity);
        collected c;
        qxtextout out(qxtextsink{&c, collect}, capacity);
        qxpropertiestext(out, qxtest::typed(e));
        EXPECT_TRUE(out.finish());
        EXPECT_EQ(c.bytes, expected);
    }
}

}  // namespace
