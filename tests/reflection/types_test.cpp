// Type descriptors and the twelve basic value types: identifiers, defaults,
// encodings and text forms.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "reflection/qxbasictypes.h"
#include "reflection/qxtyperegistration.h"
#include "tests/support/logtext.h"

namespace {

using qxtest::narrowed;

// Calls the codec of V directly, without a descriptor. The argument's type selects the codec,
// which is why the tests write int32_t{-5} or 0.1f where the type matters.
template <typename V>
std::string textof(const V& value) {
    qxstring out;
    qxvaluecodec<V>::writetext(out, value);
    return narrowed(out);
}

template <typename V>
std::vector<uint8_t> bytesof(const V& value) {
    qxslist<uint8_t> out;
    qxvaluecodec<V>::writebinary(out, value);
    return std::vector<uint8_t>(out.begin(), out.end());
}

// The reference for number text: 15 significant digits in the C library's shortest form. A float
// argument is widened to double on the way in.
std::string printf15g(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

}  // namespace

TEST(BasicTypes, NameLengthHashAndIdentifier) {
    struct row {
        const qxtypeinfo* type;
        const char* name;
        uint32_t length;
        uint64_t namehash;
        uint64_t id;
    };
    // The hashes and identifiers are written out and not computed, so a change in how they are
    // derived fails here. A file records its root type by such an identifier, so a changed value
    // would no longer match files already written.
    const row rows[] = {
        {qxtypeof<bool>(), "bool", 4, 0x585b01b29d333d27, 0xc101010101010101},
        {qxtypeof<uint8_t>(), "uint8", 5, 0x54de06c6099c1f81, 0x020202020256769e},
        {qxtypeof<int32_t>(), "int32", 5, 0x2c43126e1d81f2ed, 0xc34634723ed123a2},
        {qxtypeof<uint32_t>(), "uint32", 6, 0x94f23a823219fdc4, 0xc23e709884af8c9e},
        {qxtypeof<uint64_t>(), "uint64", 6, 0xc03ad5824a9c30c9, 0xf382702ad28e62bc},
        {qxtypeof<float>(), "float32", 7, 0xf8c6f3e0b6a03f90, 0xb8eaac75a0647f08},
        {qxtypeof<double>(), "float64", 7, 0xdfb866e0a8b260c5, 0xb82349a9e5cba34f},
        {qxtypeof<qxvector3f>(), "vector3_float32", 15, 0x502375518c8b7c85, 0xa343cd24ade23425},
        {qxtypeof<qxvector3d>(), "vector3_float64", 15, 0x247bb25173b87104, 0xa343a2d3a4c23425},
        {qxtypeof<qxquaterniond>(), "quaternion_float64", 18, 0xbaaff7597da4879a, 0xbaaff7597da4879a},
        {qxtypeof<qxmatrix4d>(), "matrix4_float64", 15, 0x496908238c34ac15, 0x39890127a0ef821a},
        {qxtypeof<qxstring>(), "string8", 7, 0x19e79e6a2bb88b60, 0xa428768cbd736e62},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Asserted, because the lines after it dereference the type.
        ASSERT_NE(r.type, nullptr);
        // Built from the pointer and the length, so the check does not depend on a closing zero
        // after the name.
        EXPECT_EQ(std::string(r.type->name.text, r.type->name.length), r.name);
        EXPECT_EQ(r.type->name.length, r.length);
        EXPECT_EQ(r.type->name.hash, r.namehash);
        EXPECT_EQ(r.type->id, r.id);
        // A basic type is a leaf: it has neither members nor bases to descend into.
        EXPECT_TRUE(r.type->properties.empty());
        EXPECT_TRUE(r.type->bases.empty());
        EXPECT_TRUE(qxisbasictype(r.type));
        EXPECT_TRUE(qxisbasictypeid(r.id));
    }
    // The name hashes of the basic types are not identifiers (except the
    // quaternion's, which is both).
    EXPECT_FALSE(qxisbasictypeid(0x54de06c6099c1f81));
    // A null type is a valid question, and the answer is no.
    EXPECT_FALSE(qxisbasictype(nullptr));
}

// The default is not zero, so an object that was constructed can be told from memory that was only
// cleared.
struct testrecord {
    uint32_t value = 7;
};
template <>
const qxtypeinfo* qxtypeof<testrecord>();

namespace {
// Counts the runs of the registration function. It is atomic so that the count would still be
// right if several threads ran that function at once.
std::atomic<int> testrecordbuilds{0};
}

template <>
const qxtypeinfo* qxtypeof<testrecord>() {
    // The language lets one thread initialize a static local while other first callers wait, and
    // this guarantee is what the test relies on.
    static const qxtypedescriptor<testrecord> type(qxht("testrecord"), [](auto& r) {
        ++testrecordbuilds;
        // Widen the window in which other first callers must wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        r.variable(qxht("value"), &testrecord::value);
    });
    return &type;
}

// The counter covers the whole process. If another test has already built the descriptor the count
// is still 1, but then the threads no longer compete for the first call.
TEST(TypeDescriptor, IsBuiltOnceUnderConcurrentFirstCalls) {
    std::vector<std::thread> threads;
    std::vector<const qxtypeinfo*> seen(8, nullptr);
    // The vector has its full size before the first thread starts and each thread writes only its
    // own slot, so no lock is needed. i is captured by value because the loop goes on changing it.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&seen, i] { seen[i] = qxtypeof<testrecord>(); });
    // The slots may be read only after the joins, which make the writes of the threads visible
    // here.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(testrecordbuilds.load(), 1);
    for (const qxtypeinfo* t : seen) EXPECT_EQ(t, seen[0]);
    EXPECT_EQ(qxtypeof<testrecord>(), seen[0]);
    EXPECT_EQ(seen[0]->id, 0x0b948f3fe7d71844ull);  // the name hash of "testrecord"
    // Having an identifier does not make a type basic; a registered record has one too.
    EXPECT_FALSE(qxisbasictype(seen[0]));
    ASSERT_EQ(seen[0]->properties.count, 1u);
}

// Objects come back as void pointers. Each one is cast to the type it was created as and handed
// back to the same descriptor, which knows how to destroy it.
TEST(TypeDescriptor, CreateobjectGivesTheDefaults) {
    auto created = [](const qxtypeinfo* type) { return type->createobject(); };

    void* m = created(qxtypeof<qxmatrix4d>());
    // The ones lie at indexes 0, 5, 10 and 15.
    const qxmatrix4d identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    EXPECT_EQ(*static_cast<qxmatrix4d*>(m), identity);
    qxtypeof<qxmatrix4d>()->destroyobject(m);

    void* q = created(qxtypeof<qxquaterniond>());
    // The extra parentheses keep the macro from taking the commas inside the braces as separators
    // of its arguments.
    EXPECT_EQ(*static_cast<qxquaterniond*>(q), (qxquaterniond{1, 0, 0, 0}));
    qxtypeof<qxquaterniond>()->destroyobject(q);

    void* s = created(qxtypeof<qxstring>());
    EXPECT_EQ(static_cast<qxstring*>(s)->length(), 0u);
    qxtypeof<qxstring>()->destroyobject(s);

    void* v = created(qxtypeof<qxvector3d>());
    EXPECT_EQ(*static_cast<qxvector3d*>(v), (qxvector3d{0, 0, 0}));
    qxtypeof<qxvector3d>()->destroyobject(v);

    void* b = created(qxtypeof<bool>());
    EXPECT_FALSE(*static_cast<bool*>(b));
    qxtypeof<bool>()->destroyobject(b);

    void* r = created(qxtypeof<testrecord>());
    // The 7 shows that the default member initializer ran.
    EXPECT_EQ(static_cast<testrecord*>(r)->value, 7u);
    qxtypeof<testrecord>()->destroyobject(r);

    // A descriptor without a factory creates nothing.
    qxtypeinfo bare(1, qxht("bare"));
    EXPECT_EQ(bare.createobject(), nullptr);
}

TEST(BasicTypes, StringEncodingPadsToEightAndReplacesWideUnits) {
    // The count comes first as eight bytes, low byte first, then one byte for each character, then
    // zeros up to the next multiple of 8. Three characters take 8 + 3 + 5 = 16 bytes.
    const std::vector<uint8_t> abc = {3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0};
    EXPECT_EQ(bytesof(qxstring("abc")), abc);

    const std::vector<uint8_t> eight = bytesof(qxstring("abcdefgh"));
    // Eight characters fill their block exactly, so neither padding nor a closing zero is added: 8
    // + 8 = 16.
    ASSERT_EQ(eight.size(), 16u);
    EXPECT_EQ(eight[0], 8);
    EXPECT_EQ(std::string(eight.begin() + 8, eight.end()), "abcdefgh");

    // An empty string is its count alone, eight zero bytes.
    EXPECT_EQ(bytesof(qxstring()), std::vector<uint8_t>(8, 0));

    // Units below 256 keep their byte; from 256 on they become '?'.
    const uint16_t units[] = {0x00e9, 0x0101, 0x00ff, 0x0100};
    const std::vector<uint8_t> wide = bytesof(qxstring(units, 4));
    // Four units take 8 + 4 bytes and four of padding. The characters begin at offset 8, after the
    // count.
    ASSERT_EQ(wide.size(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(wide.begin() + 8, wide.begin() + 12), (std::vector<uint8_t>{0xe9, '?', 0xff, '?'}));
}

TEST(BasicTypes, StringReadbinary) {
    qxslist<uint8_t> bytes;
    qxvaluecodec<qxstring>::writebinary(bytes, qxstring("hello, world"));
    qxstring back;
    uint64_t used = 0;
    ASSERT_TRUE(qxvaluecodec<qxstring>::readbinary(back, bytes.data, bytes.count, used));
    EXPECT_EQ(narrowed(back), "hello, world");
    // The padding belongs to the consumed length: 8 + 12 = 20, rounded up to 24, which is where a
    // following value would begin.
    EXPECT_EQ(used, 24u);

    // Each byte becomes one unit, also above 127.
    const uint8_t high[] = {1, 0, 0, 0, 0, 0, 0, 0, 0xe9, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(qxvaluecodec<qxstring>::readbinary(back, high, sizeof high, used));
    ASSERT_EQ(back.length(), 1u);
    EXPECT_EQ(back[0], 0x00e9);

    // A count beyond the data, or no room for the count, is refused and
    // leaves the string alone.
    const uint8_t toolong[] = {9, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'};
    // The count says 9, but only two bytes follow it.
    EXPECT_FALSE(qxvaluecodec<qxstring>::readbinary(back, toolong, sizeof toolong, used));
    // With a length of 7 even the count does not fit.
    EXPECT_FALSE(qxvaluecodec<qxstring>::readbinary(back, toolong, 7, used));
    // This is still the character from the last successful read.
    EXPECT_EQ(back[0], 0x00e9);
}

TEST(BasicTypes, NumberText) {
    // The float is widened to double before it is printed, and 15 digits are enough to show the
    // difference from 0.1.
    EXPECT_EQ(textof(0.1f), "0.100000001490116");
    EXPECT_EQ(textof(0.1), "0.1");
    EXPECT_EQ(textof(1e20), "1e+20");
    EXPECT_EQ(textof(0.5), "0.5");
    // The sign of a zero is kept.
    EXPECT_EQ(textof(-0.0), "-0");
    EXPECT_EQ(textof(std::numeric_limits<double>::infinity()), printf15g(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(textof(int32_t{-5}), "-5");
    // The smallest value has no positive counterpart in 32 bits, so a conversion that negates
    // first within that type would overflow.
    EXPECT_EQ(textof(std::numeric_limits<int32_t>::min()), "-2147483648");
    // A byte is written as a number and not as a character.
    EXPECT_EQ(textof(uint8_t{255}), "255");
    EXPECT_EQ(textof(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(textof(uint32_t{0}), "0");
    EXPECT_EQ(textof(true), "true");
    EXPECT_EQ(textof(false), "false");
}

TEST(BasicTypes, VectorQuaternionAndMatrixText) {
    // The components are joined by single spaces with none after the last. The brackets and the
    // closing space seen in list text are not part of the value's own text.
    EXPECT_EQ(textof(qxvector3d{1, 2.5, -3}), "1 2.5 -3");
    EXPECT_EQ(textof(qxvector3f{0.1f, 0, 1}), "0.100000001490116 0 1");
    EXPECT_EQ(textof(qxquaterniond{}), "1 0 0 0");
    EXPECT_EQ(textof(qxmatrix4d{}), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
}

// Other C libraries spell the not-a-numbers their own way; the text keeps
// the one form, which its own tests check.
bool printfspellslikeus(double value) {
#if defined(__GLIBC__)
    (void)value;
    // With this library all values are compared. Elsewhere a not-a-number is left out, while
    // infinities are still checked.
    return true;
#else
    return !std::isnan(value);
#endif
}

TEST(BasicTypes, FloatTextMatchesPrintfOnRandomBitPatterns) {
    // The fixed seed makes a failure repeatable, and the message gives the bits in hexadecimal.
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 200000; ++i) {
        const uint64_t bits = random();
        double value;
        // Copying the bits reaches each kind of double, infinities, not-a-numbers and subnormals
        // included. About one pattern in 2048 has all exponent bits set, so some hundred of the
        // 200000 values are not finite.
        std::memcpy(&value, &bits, 8);
        if (printfspellslikeus(value)) {
            ASSERT_EQ(textof(value), printf15g(value)) << std::hex << bits;
        }
        float single;
        // The low half of the same bits serves as the float pattern.
        const uint32_t bits32 = static_cast<uint32_t>(bits);
        std::memcpy(&single, &bits32, 4);
        if (printfspellslikeus(single)) {
            ASSERT_EQ(textof(single), printf15g(single)) << std::hex << bits32;
        }
    }
    // The first three are the smallest subnormal, the smallest normal and the largest double. The
    // others lie around the change of notation: 0.0001 stays plain and 0.00001 needs an exponent,
    // and so does 1e15 with its 16 digits. 999999999999999.9 rounds up at 15 digits and becomes
    // 1e+15.
    for (double v : {5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 123456789012345678.0, 1e15, 1e16, 0.0001,
                     0.00001, 999999999999999.9}) {
        EXPECT_EQ(textof(v), printf15g(v));
        EXPECT_EQ(textof(-v), printf15g(-v));
    }
}

TEST(BasicTypes, FixedSizeBinaryEncodings) {
    EXPECT_EQ(bytesof(true), std::vector<uint8_t>{1});
    EXPECT_EQ(bytesof(uint8_t{0xab}), std::vector<uint8_t>{0xab});
    // Two's complement with the low byte first: -2 is 0xfffffffe.
    EXPECT_EQ(bytesof(int32_t{-2}), (std::vector<uint8_t>{0xfe, 0xff, 0xff, 0xff}));
    EXPECT_EQ(bytesof(uint64_t{0x0102030405060708}), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    // The bits of 1.0f are 0x3f800000, stored from the low end.
    EXPECT_EQ(bytesof(1.0f), (std::vector<uint8_t>{0, 0, 0x80, 0x3f}));
    EXPECT_EQ(bytesof(qxvector3f{1, 0, 0.5f}), (std::vector<uint8_t>{0, 0, 0x80, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0x3f}));
    EXPECT_EQ(bytesof(qxquaterniond{}).size(), 32u);
    const std::vector<uint8_t> matrix = bytesof(qxmatrix4d{});
    // Sixteen doubles of eight bytes. Asserted, because the copy below reads at offset 40.
    ASSERT_EQ(matrix.size(), 128u);
    double element5;
    std::memcpy(&element5, matrix.data() + 5 * 8, 8);
    // Element 5 is the second one on the diagonal of the default identity matrix.
    EXPECT_EQ(element5, 1.0);

    // Any non-zero byte reads back as true.
    bool flag = false;
    uint64_t used = 0;
    const uint8_t two = 2;
    ASSERT_TRUE(qxvaluecodec<bool>::readbinary(flag, &two, 1, used));
    EXPECT_TRUE(flag);
    uint32_t word = 9;
    // Four bytes are needed and one is given, so the read is refused and word keeps its 9.
    EXPECT_FALSE(qxvaluecodec<uint32_t>::readbinary(word, &two, 1, used));
    EXPECT_EQ(word, 9u);
}

// The text is true exactly when its first four characters spell "true" in either case. What
// follows them is ignored, but a leading space or a shorter word gives false, and so does "1".
TEST(BasicTypes, BoolReadtext) {
    const struct {
        const char* text;
        bool expected;
    } rows[] = {{"TRUE", true}, {"Truex", true}, {"true", true},   {"tRuE 1", true}, {"yes", false},
                {"tru", false}, {"", false},     {" true", false}, {"false", false}, {"1", false}};
    for (const auto& r : rows) {
        // Starts from the opposite value, so a codec that stores nothing fails in each row.
        bool value = !r.expected;
        qxvaluecodec<bool>::readtext(value, qxstring(r.text));
        EXPECT_EQ(value, r.expected) << '"' << r.text << '"';
    }
}

TEST(BasicTypes, NumberReadtext) {
    int32_t i = 0;
    // Leading spaces are skipped and the number ends at the first character that cannot belong to
    // it, here the x.
    qxvaluecodec<int32_t>::readtext(i, qxstring("  -42x"));
    EXPECT_EQ(i, -42);
    // Starts at 1 to show that text without digits stores a zero and does not leave the old value.
    uint32_t u = 1;
    qxvaluecodec<uint32_t>::readtext(u, qxstring("abc"));
    EXPECT_EQ(u, 0u);
    uint64_t big = 0;
    qxvaluecodec<uint64_t>::readtext(big, qxstring("18446744073709551615"));
    EXPECT_EQ(big, std::numeric_limits<uint64_t>::max());
    // Only the first 35 characters are looked at.
    uint64_t cut = 0;
    // The 34 zeros and the 1 make up the 35 characters; the 2 after them is cut off, so the result
    // is 1 and not 12.
    qxvaluecodec<uint64_t>::readtext(cut, qxstring(std::string(34, '0').append("12").c_str()));
    EXPECT_EQ(cut, 1u);
    float f = 0;
    qxvaluecodec<float>::readtext(f, qxstring("0.1"));
    EXPECT_EQ(f, 0.1f);
    qxvector3d v;
    // Missing components become zero, here the third.
    qxvaluecodec<qxvector3d>::readtext(v, qxstring("1 2.5"));
    EXPECT_EQ(v, (qxvector3d{1, 2.5, 0}));
    qxmatrix4d m;
    qxvaluecodec<qxmatrix4d>::readtext(m, qxstring("2"));
    EXPECT_EQ(m[0], 2.0);
    // The default matrix has a 1 at this index, so the 0 shows that missing elements are
    // overwritten and do not keep their defaults.
    EXPECT_EQ(m[5], 0.0);
    qxquaterniond q;
    qxvaluecodec<qxquaterniond>::readtext(q, qxstring("0.5 0.5 0.5 0.5"));
    EXPECT_EQ(q, (qxquaterniond{0.5, 0.5, 0.5, 0.5}));
}
