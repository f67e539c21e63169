/*
 * Pins down the observable behaviour of a string of 16-bit units: where the text is stored, how
 * capacity grows, and how numbers and other encodings go in and out. Capacities are compared as
 * exact numbers, so a change to the growth rule shows up here even when the text stays right.
 * Strings are built by the helpers or from literals, then read back either unit by unit or
 * narrowed to bytes. The parsing tests share one position variable that each call moves on, so it
 * is set again between unrelated calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/qxstring.h"
#include "tests/support/logtext.h"

namespace {

// Keeps the full 16-bit values, which narrowed() loses by turning units of 128 and more into
// question marks.
std::vector<uint16_t> unitsof(const qxstring& s) { return {s.units(), s.units() + s.length()}; }

using qxtest::narrowed;

// Appends one unit at a time, so the capacity follows the growth steps: 40 units end up in a block
// of 80, not 40. Tests that need an exact capacity copy the result or construct from a text.
qxstring repeated(char c, uint64_t n) {
    qxstring s;
    for (uint64_t i = 0; i < n; ++i) s.appendunit(static_cast<uint8_t>(c));
    return s;
}

TEST(qxstring, StaysInlineUpTo32UnitsThenGrowsByItsRow) {
    qxstring s = repeated('x', 32);
    EXPECT_FALSE(s.onheap());
    EXPECT_EQ(s.capacity(), 32u);
    std::vector<uint64_t> capacities;
    // Each step is capacity * 3 / 2 + 32, so 32 gives 80, then 152, 260 and 422. The 390 units
    // added to the first 32 fill the last block exactly, without a fifth step.
    for (int i = 0; i < 390; ++i) {
        s.appendunit('y');
        if (capacities.empty() || capacities.back() != s.capacity()) capacities.push_back(s.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint64_t>{80, 152, 260, 422}));
    EXPECT_EQ(s.length(), 422u);
    EXPECT_EQ(s[31], 'x');
    EXPECT_EQ(s[32], 'y');

    s.clear();
    EXPECT_TRUE(s.onheap()) << "once on the heap a string stays there";
    EXPECT_EQ(s.capacity(), 422u);
}

TEST(qxstring, AppendingManyUnitsAtOnceGrowsToAtLeastTheirSum) {
    qxstring small = repeated('a', 30);
    small.append(repeated('b', 10));
    EXPECT_EQ(small.capacity(), 80u);  // 32 * 3 / 2 + 32 beats 40
    qxstring large = repeated('a', 30);
    large.append(repeated('b', 100));
    EXPECT_EQ(large.capacity(), 130u);  // the sum beats 80

    // Concatenation sizes the result once from both lengths, so 20 + 20 gives 40 and not the 80
    // that appending would give.
    qxstring joined = qxstring::concat(repeated('a', 20), repeated('b', 20));
    EXPECT_EQ(joined.capacity(), 40u);
    EXPECT_EQ(narrowed(joined), std::string(20, 'a') + std::string(20, 'b'));
    qxstring refs = qxstring::concat(qxtextref{"abc", 3}, qxtextref{"de", 2});
    EXPECT_EQ(narrowed(refs), "abcde");

    qxstring self("abcdef");
    // Source and destination are the same string, so the count to copy has to be the length from
    // before the append.
    self.append(self);
    EXPECT_EQ(narrowed(self), "abcdefabcdef");
    // 32 units fill the inline storage, so two more force a move to the heap while the source
    // pointer still points into the old storage.
    qxstring tail = repeated('z', 32);
    tail.append(tail.units() + 30, 2);  // from its own block, which moves
    EXPECT_EQ(tail.length(), 34u);
    EXPECT_EQ(tail[33], 'z');
}

TEST(qxstring, ConstructionStopsAtZeroAndWidensBytesWithoutSign) {
    // The length passed in is only an upper limit: of the 5 characters, the two before the zero
    // are kept.
    EXPECT_EQ(unitsof(qxstring("ab\0cd", 5)), (std::vector<uint16_t>{'a', 'b'}));
    EXPECT_EQ(unitsof(qxstring("\xE9")), (std::vector<uint16_t>{0x00E9}));
    EXPECT_TRUE(qxstring(static_cast<const char*>(nullptr)).empty());
    const uint16_t units[] = {'a', 0x263A, 0, 'b'};
    EXPECT_EQ(unitsof(qxstring(units, 4)), (std::vector<uint16_t>{'a', 0x263A}));
    EXPECT_EQ(unitsof(qxstring(qxtextref{"xyz", 2})), (std::vector<uint16_t>{'x', 'y'}));

    qxstring exact(std::string(33, 'q').c_str());
    EXPECT_EQ(exact.capacity(), 33u) << "a text over 32 units gets exactly its length";
    // Starts with 40 units on the heap, to show that assigning a short text reuses the block
    // instead of going back inline.
    qxstring shortonheap(std::string(40, 'q').c_str(), 40);
    shortonheap.assign("hi", 2);
    EXPECT_EQ(narrowed(shortonheap), "hi");
    EXPECT_EQ(shortonheap.capacity(), 40u);
}

TEST(qxstring, AppendedCharacterIsWidenedWithItsSign) {
    qxstring s;
    s.appendchar('\xE9');
    EXPECT_EQ(s[0], 0xFFE9);
    // Unlike appendchar, appendtext widens without sign, so the same byte becomes 0x00E9 here. It
    // also stops at the zero, dropping the 'y' although the count is 4.
    s.appendtext("\xE9x\0y", 4);
    EXPECT_EQ(unitsof(s), (std::vector<uint16_t>{0xFFE9, 0x00E9, 'x'}));
    EXPECT_EQ(narrowed(s), "??x");
}

TEST(qxstring, CopiesGetExactCapacity) {
    qxstring source = repeated('s', 40);
    // The spare room must not be copied: the new string is sized by the 40 units of text.
    source.reserve(200);
    qxstring copy(source);
    EXPECT_EQ(copy.capacity(), 40u);
    EXPECT_TRUE(copy == source);
    // The source stays on the heap, but 20 units fit inline, and the copy chooses its storage by
    // length alone.
    source.resize(20);
    qxstring inlinecopy(source);
    EXPECT_FALSE(inlinecopy.onheap());

    qxstring target = repeated('t', 10);
    const qxstring fifty = repeated('u', 50), fortyfive = repeated('v', 45);
    target = fifty;
    EXPECT_EQ(target.capacity(), 50u);
    target = fortyfive;
    EXPECT_EQ(target.capacity(), 50u) << "a large enough block is kept";
    // Assigning through the alias is a copy onto itself, which must not clear or free the text
    // before reading it.
    const qxstring& alias = target;
    target = alias;
    EXPECT_EQ(narrowed(target), std::string(45, 'v'));
}

TEST(qxstring, MovesTakeOverOrExchangeHeapBlocks) {
    qxstring heapsource = repeated('h', 50);
    // Noted before the move, since afterwards the source no longer holds this block. Equal
    // pointers prove that nothing was copied.
    const uint16_t* block = heapsource.units();
    qxstring taken(std::move(heapsource));
    EXPECT_EQ(taken.units(), block);
    EXPECT_TRUE(heapsource.empty());
    EXPECT_FALSE(heapsource.onheap());

    qxstring a = repeated('a', 40), b = repeated('b', 60);
    const uint16_t* ablock = a.units();
    const uint16_t* bblock = b.units();
    // After this move the source is not empty: it holds the target's former 40 units. Code that
    // needs an empty source has to clear it.
    a = std::move(b);
    EXPECT_EQ(a.units(), bblock);
    EXPECT_EQ(b.units(), ablock) << "both on the heap: contents are exchanged";
    EXPECT_EQ(narrowed(b), std::string(40, 'a'));

    qxstring inlinetarget("short");
    qxstring heap = repeated('c', 70);
    inlinetarget = std::move(heap);
    EXPECT_EQ(inlinetarget.length(), 70u);
    EXPECT_TRUE(heap.empty());
    EXPECT_FALSE(heap.onheap());

    qxstring heaptarget = repeated('d', 70);
    // Inline text has no block to hand over, so its units are copied, and the source still ends up
    // empty.
    qxstring inlinesource("tiny");
    heaptarget = std::move(inlinesource);
    EXPECT_EQ(narrowed(heaptarget), "tiny");
    EXPECT_TRUE(inlinesource.empty());
}

TEST(qxstring, FindAndFindLast) {
    const qxstring s("abcabc");
    // Results are positions in the whole string, not relative to the start: "abc" searched from 1
    // is found at 3. An empty search text is never found, nor is anything when the start equals
    // the length.
    struct {
        const char* sub;
        uint64_t from;
        int64_t expect;
    } cases[] = {
        {"ca", 0, 2}, {"abc", 1, 3}, {"abc", 3, 3},      {"abc", 4, -1}, {"c", 5, 5},
        {"c", 6, -1}, {"", 0, -1},   {"abcabcx", 0, -1}, {"x", 0, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(s.find(qxstring(c.sub), c.from), c.expect) << c.sub << " from " << c.from;
    EXPECT_EQ(s.findlast('b'), 4);
    EXPECT_EQ(s.findlast('z'), -1);
    EXPECT_FALSE(s == qxstring("ABCABC"));
}

TEST(qxstring, SubstringsAndResizing) {
    const qxstring s("abcdef");
    EXPECT_EQ(narrowed(s.mid(2, 100)), "cdef");
    // The second argument of mid is an end position, not a count: a count of 3 from position 4
    // would give "ef".
    EXPECT_TRUE(s.mid(4, 3).empty());
    EXPECT_TRUE(s.mid(6, 9).empty());
    EXPECT_EQ(narrowed(s.left(10)), "abcdef");
    EXPECT_EQ(narrowed(s.right(2)), "ef");

    qxstring padded("ab");
    padded.resize(5);
    EXPECT_EQ(unitsof(padded), (std::vector<uint16_t>{'a', 'b', 0, 0, 0}));
    EXPECT_EQ(padded.left(5).length(), 2u) << "substrings end at a zero unit";
    // Resizing allocates exactly what is asked, so 40 here and not the 80 of the growth step.
    padded.resize(40);
    EXPECT_EQ(padded.capacity(), 40u);

    qxstring d("abcdef");
    d.dropright(2);
    EXPECT_EQ(narrowed(d), "abcd");
    d.dropright(10);
    EXPECT_TRUE(d.empty());

    qxstring r;
    r.reserve(10);
    EXPECT_FALSE(r.onheap());
    r.reserve(100);
    // A smaller reservation never shrinks the block.
    r.reserve(50);
    EXPECT_EQ(r.capacity(), 100u);
}

TEST(qxstring, IntegersAsText) {
    struct {
        int64_t value;
        // The minimum counts the minus sign too: -5 with 2 stays "-5", and with 3 becomes "-05".
        // Zero asks for no padding but still prints one digit.
        uint32_t mindigits, base;
        const char* expect;
    } cases[] = {
        {5, 2, 10, "05"},   {-5, 2, 10, "-5"}, {-5, 3, 10, "-05"},
        {255, 0, 16, "ff"}, {0, 0, 10, "0"},   {-123, 6, 10, "-00123"},
        {35, 0, 36, "z"},   {5, 4, 2, "0101"}, {INT64_MIN, 0, 10, "-9223372036854775808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrowed(qxstring::fromint(c.value, c.mindigits, c.base)), c.expect) << c.expect;
    EXPECT_EQ(narrowed(qxstring::fromuint(UINT64_MAX)), "18446744073709551615");
    EXPECT_EQ(narrowed(qxstring::fromuint(0xABC, 5, 16)), "00abc");

    qxstring s("n=");
    s.appendint(-42);
    s.appenduint(7);
    EXPECT_EQ(narrowed(s), "n=-427");
}

// The general form keeps 15 significant digits, so 1/3 ends after fifteen threes. The fixed form
// gives up with an empty text when the result, padding included, would pass 22 characters.
TEST(qxstring, FloatsAsText) {
    struct {
        double value;
        const char* expect;
    } general[] = {
        {0.1, "0.1"},
        {-0.0, "-0"},
        {1.0 / 3, "0.333333333333333"},
        {1e300, "1e+300"},
        {123456789012345678.0, "1.23456789012346e+17"},
        {-2.2250738585072014e-308, "-2.2250738585072e-308"},
        {100.0, "100"},
        {INFINITY, "inf"},
    };
    for (const auto& c : general) EXPECT_EQ(narrowed(qxstring::fromfloat(c.value)), c.expect) << c.expect;

    struct {
        double value;
        // At precision 2, 1e18 takes 19 digits, a point and 2 decimals, exactly 22 characters,
        // while 1e19 needs 23 and comes back empty. A precision of 16 yields only 15 decimals.
        uint32_t width, precision;
        bool sign;
        const char* expect;
    } fixed[] = {
        {0.05, 12, 2, false, "        0.05"},
        {1e30, 12, 2, false, ""},  // over 22 characters: empty, not cut
        {1e18, 1, 2, false, "1000000000000000000.00"},
        {1e19, 1, 2, false, ""},
        {3.14159, 0, 3, true, "+3.142"},
        {2.5, 5, 12, false, "2.500000000000"},
        {1.0 / 3, 1, 16, false, "0.333333333333333"},
        {-1.5, 99, 1, false, ""},
    };
    for (const auto& c : fixed)
        EXPECT_EQ(narrowed(qxstring::fromfixed(c.value, c.width, c.precision, c.sign)), c.expect) << c.expect;
}

TEST(qxstring, ParsesNumbersThroughTheCLibrary) {
    // Read as the start and moved past the text consumed, leading blanks included: two blanks and
    // "1.5" give 5.
    uint64_t pos = 0;
    EXPECT_EQ(qxstring("  1.5x").parsefloat64(pos), 1.5);
    EXPECT_EQ(pos, 5u);

    pos = 0;
    EXPECT_EQ(qxstring("abc").parsefloat64(pos), 0.0);
    EXPECT_EQ(pos, 0u) << "no number: nothing consumed";
    pos = 3;
    EXPECT_EQ(qxstring("1.5").parsefloat64(pos), 0.0);
    EXPECT_EQ(pos, 3u);

    pos = 0;
    // Of the 40 units only the first 35 are read, a one and 34 zeros, hence 1e34.
    EXPECT_EQ(qxstring(("1" + std::string(39, '0')).c_str()).parsefloat64(pos), 1e34) << "35 units at most";
    EXPECT_EQ(pos, 35u);

    pos = 0;
    qxstring wide("12");
    // Keeping just the low byte, 0x33, would read as the digit 3 and give 123.
    wide.appendunit(0x0033 + 0x100);  // narrows to '?'
    EXPECT_EQ(wide.parseint64(pos, 10), 12);
    EXPECT_EQ(pos, 2u);

    pos = 0;
    EXPECT_EQ(qxstring("ff").parseint64(pos, 16), 255);
    EXPECT_EQ(pos, 2u);
    pos = 0;
    EXPECT_EQ(qxstring(" -12z").parseint64(pos, 10), -12);
    EXPECT_EQ(pos, 4u);
    pos = 1;
    // The last argument limits how many units are read: three from position 1 give 123 and leave
    // the position at 4.
    EXPECT_EQ(qxstring("x12345").parseint10(pos, 3), 123);
    EXPECT_EQ(pos, 4u);
    pos = 0;
    EXPECT_EQ(qxstring("18446744073709551615").parseuint64(pos, 10), UINT64_MAX);
    pos = 0;
    EXPECT_EQ(qxstring("99999").parseuint10(pos, 2), 99u);
    EXPECT_EQ(qxstring("0.1").tofloat32(), 0.1f);
    EXPECT_EQ(qxstring(" 2.5e1").tofloat64(), 25.0);
}

TEST(qxstring, ParsesVectorsAndMatrices) {
    // Left uninitialised on purpose of the check: a component that cannot be read must be written
    // as 0.
    double v[3];
    uint64_t pos = 0;
    qxstring("1 2").parsevector3(pos, v);
    EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{1, 2, 0}));
    pos = 0;
    // A comma does not separate components, so reading stops after the 1, and the 2 left from the
    // call before is overwritten with 0.
    qxstring("1,2,3").parsevector3(pos, v);
    EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{1, 0, 0}));
    float f[3];
    pos = 0;
    qxstring(" 0.5 -1 4e2 rest").parsevector3(pos, f);
    EXPECT_EQ(std::vector<float>(f, f + 3), (std::vector<float>{0.5f, -1.0f, 400.0f}));
    EXPECT_EQ(pos, 11u);

    qxstring text;
    for (int i = 1; i <= 16; ++i) {
        text.appendint(i);
        text.appendunit(' ');
    }
    double m[16];
    pos = 0;
    text.parsematrix4(pos, m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i + 1.0);
}

TEST(qxstring, NarrowsUnitsOf128AndMoreToQuestionMarks) {
    qxstring s("a");
    s.appendunit(0x80);
    s.appendunit(0x7F);
    s.appendunit(0x263A);
    EXPECT_EQ(narrowed(s), "a?\x7F?");
    // Room for two characters and the closing zero; the returned count leaves the zero out.
    char small[3];
    EXPECT_EQ(s.narrow(small, sizeof small), 2u);
    EXPECT_STREQ(small, "a?");
    qxslist<char> list;
    s.narrow(list);
    EXPECT_EQ(std::string(list.data, list.count), "a?\x7F?");
}

TEST(qxstring, ConvertsToUtf8) {
    struct {
        std::vector<uint16_t> units;
        bool strict;
        // 0 means all converted, 1 that the text ends in a high surrogate, strict or not, and 3
        // that strict mode met an unpaired surrogate elsewhere. Without strict such a unit becomes
        // three bytes of its own. Bytes before the failing unit stay in the output.
        int result;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {{0x41}, true, 0, {0x41}},
        {{0xE9}, true, 0, {0xC3, 0xA9}},
        {{0x7FF, 0x800}, true, 0, {0xDF, 0xBF, 0xE0, 0xA0, 0x80}},
        {{0x20AC, 0xFFFF}, true, 0, {0xE2, 0x82, 0xAC, 0xEF, 0xBF, 0xBF}},
        {{0xD83D, 0xDE00}, true, 0, {0xF0, 0x9F, 0x98, 0x80}},
        {{0xDBFF, 0xDFFF}, true, 0, {0xF4, 0x8F, 0xBF, 0xBF}},
        {{0x41, 0xD800}, true, 1, {0x41}},
        {{0x41, 0xD800}, false, 1, {0x41}},
        {{0x42, 0xD800, 0x41}, true, 3, {0x42}},
        {{0xD800, 0x41}, false, 0, {0xED, 0xA0, 0x80, 0x41}},
        {{0xDC00}, true, 3, {}},
        {{0xDC00}, false, 0, {0xED, 0xB0, 0x80}},
    };
    for (const auto& c : cases) {
        qxstring s(c.units.data(), c.units.size());
        qxslist<uint8_t> out;
        EXPECT_EQ(s.toutf8(out, c.strict), c.result) << testing::PrintToString(c.units);
        EXPECT_EQ(std::vector<uint8_t>(out.data, out.data + out.count), c.bytes) << testing::PrintToString(c.units);
    }
}

TEST(qxstring, Utf8OutputGrowsByTheByteRow) {
    qxstring s;
    for (int i = 0; i < 65; ++i) s.appendunit('a');
    qxslist<uint8_t> out;
    // One byte is already in the list, so 65 units make 66 bytes, and the growth leaves spare room
    // beyond them.
    out.push('>');
    EXPECT_EQ(s.toutf8(out, true), 0);
    EXPECT_EQ(out.count, 66u);
    EXPECT_EQ(out.capacity, 160u);
    EXPECT_EQ(out[0], '>') << "appended, not replaced";
}

TEST(qxsnprintf, ReportsTextThatDidNotFit) {
    char buffer[8];
    EXPECT_EQ(qxsnprintf(buffer, sizeof buffer, "%d-%s", 42, "ab"), 5);
    EXPECT_STREQ(buffer, "42-ab");
    // Standard snprintf would return 10, the length needed; here a cut text gives -1, still closed
    // with a zero. Seven characters just fit in 8 bytes.
    EXPECT_EQ(qxsnprintf(buffer, sizeof buffer, "%s", "0123456789"), -1);
    EXPECT_STREQ(buffer, "0123456");
    EXPECT_EQ(qxsnprintf(buffer, sizeof buffer, "%s", "1234567"), 7);
}

#if defined(QX_ASSERTS)
TEST(qxstringDeathTest, UnitAccessOutsideTheTextAborts) {
    qxstring text("ab");
    text.reserve(64);  // capacity beyond the length must not count
    EXPECT_EQ(text[1], 'b');
    EXPECT_DEATH(text[2], "check failed: i < length_");
    // The const and non-const index operators are separate overloads, so each is checked.
    const qxstring& view = text;
    EXPECT_DEATH(view[2], "check failed: i < length_");
    EXPECT_DEATH(qxstring().last(), "check failed: length_ > 0");
}
#endif

}  // namespace
