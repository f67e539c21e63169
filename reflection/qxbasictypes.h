// The twelve basic value types: their C++ types, their descriptors and their
// binary and text codecs.
//
//     "bool" bool               "float32" float             "quaternion_float64" qxquaterniond
//     "uint8" uint8_t           "float64" double            "matrix4_float64" qxmatrix4d
//     "int32" int32_t           "vector3_float32" qxvector3f "string8" qxstring
//     "uint32" uint32_t         "vector3_float64" qxvector3d
//     "uint64" uint64_t
//
// qxtypeof<V>() gives the descriptor; qxvaluecodec<V> the conversions that the
// property descriptors apply per value; qxisbasicvalue<V> tells value types
// from object types at compile time, qxisbasictype / qxisbasictypeid at run
// time (a reader needs it to tell value blocks from object blocks).
#pragma once
#include <cstdint>
#include <cstring>

#include "foundation/qxbytes.h"
#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "reflection/qxnumbertext.h"
#include "reflection/qxtextout.h"
#include "reflection/qxtypeinfo.h"

struct qxvector3f {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool operator==(const qxvector3f&) const = default;
};

struct qxvector3d {
    double x = 0.0, y = 0.0, z = 0.0;
    bool operator==(const qxvector3d&) const = default;
};

// Components in storage order; the identity has its 1 first.
struct qxquaterniond {
    double w = 1.0, x = 0.0, y = 0.0, z = 0.0;
    bool operator==(const qxquaterniond&) const = default;
};

// Sixteen elements in storage order; identity by default.
struct qxmatrix4d {
    double m[16] = {1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
    double& operator[](uint32_t i) { return m[i]; }
    double operator[](uint32_t i) const { return m[i]; }
    bool operator==(const qxmatrix4d&) const = default;
};

static_assert(sizeof(qxvector3f) == 12 && sizeof(qxvector3d) == 24);
static_assert(sizeof(qxquaterniond) == 32 && sizeof(qxmatrix4d) == 128);

// Type identifiers of the basic types; part of the binary file format.
inline constexpr uint64_t qxtypeid_bool = 0xc101010101010101ull;
inline constexpr uint64_t qxtypeid_uint8 = 0x020202020256769eull;
inline constexpr uint64_t qxtypeid_int32 = 0xc34634723ed123a2ull;
inline constexpr uint64_t qxtypeid_uint32 = 0xc23e709884af8c9eull;
inline constexpr uint64_t qxtypeid_uint64 = 0xf382702ad28e62bcull;
inline constexpr uint64_t qxtypeid_float32 = 0xb8eaac75a0647f08ull;
inline constexpr uint64_t qxtypeid_float64 = 0xb82349a9e5cba34full;
inline constexpr uint64_t qxtypeid_vector3_float32 = 0xa343cd24ade23425ull;
inline constexpr uint64_t qxtypeid_vector3_float64 = 0xa343a2d3a4c23425ull;
inline constexpr uint64_t qxtypeid_quaternion_float64 = 0xbaaff7597da4879aull;  // its name hash
inline constexpr uint64_t qxtypeid_matrix4_float64 = 0x39890127a0ef821aull;
inline constexpr uint64_t qxtypeid_string8 = 0xa428768cbd736e62ull;

template <>
const qxtypeinfo* qxtypeof<bool>();
template <>
const qxtypeinfo* qxtypeof<uint8_t>();
template <>
const qxtypeinfo* qxtypeof<int32_t>();
template <>
const qxtypeinfo* qxtypeof<uint32_t>();
template <>
const qxtypeinfo* qxtypeof<uint64_t>();
template <>
const qxtypeinfo* qxtypeof<float>();
template <>
const qxtypeinfo* qxtypeof<double>();
template <>
const qxtypeinfo* qxtypeof<qxvector3f>();
template <>
const qxtypeinfo* qxtypeof<qxvector3d>();
template <>
const qxtypeinfo* qxtypeof<qxquaterniond>();
template <>
const qxtypeinfo* qxtypeof<qxmatrix4d>();
template <>
const qxtypeinfo* qxtypeof<qxstring>();

bool qxisbasictype(const qxtypeinfo* type);
bool qxisbasictypeid(uint64_t id);

// Per-value conversions. Every basic type's codec has
//     writebinary(buffer, value)        appends the binary encoding
//     readbinary(value, data, size, used)  decodes one value from data[0, size);
//                                       false (value untouched) when size is short
//     writetext(string, value)          appends the text form (to a qxstring
//                                       or a qxtextout)
//     readtext(value, text)             parses the whole text
// and the fixed-size ones also formattext(char* out, value) -> end, writing
// at most textmax characters, for the batched list writers.
template <typename V>
struct qxvaluecodec {
    static constexpr bool basic = false;
};

template <typename V>
inline constexpr bool qxisbasicvalue = qxvaluecodec<V>::basic;

// Values encoded as their memory image: integers and floats, and records of
// floats, in the host's layout. That is the file's little-endian order only
// on a little-endian host; a big-endian port must encode each scalar (each
// component of a vector, quaternion or matrix) with the qxstorele/qxloadle
// helpers instead, here and in the runs of reflection/qxpropertykinds.h.
static_assert(qxhostislittleendian, "value encodings copy memory images; see qxplaincodec");

template <typename V>
struct qxplaincodec {
    static constexpr bool basic = true;
    static constexpr bool fixedsize = true;
    static constexpr uint64_t binarysize = sizeof(V);

    static void writebinary(qxslist<uint8_t>& out, const V& value) {
        out.append(reinterpret_cast<const uint8_t*>(&value), sizeof(V));
    }
    static bool readbinary(V& value, const uint8_t* data, uint64_t size, uint64_t& used) {
        if (size < sizeof(V)) return false;
        std::memcpy(&value, data, sizeof(V));
        used = sizeof(V);
        return true;
    }
};

// Fixed-size values with an 8-bit text form: writetext through formattext.
template <typename V, typename Codec>
struct qxformattedtext {
    static void writetext(qxstring& out, const V& value) {
        char text[Codec::textmax];
        out.append(qxtextref{text, static_cast<uint32_t>(Codec::formattext(text, value) - text)});
    }
    static void writetext(qxtextout& out, const V& value) {
        out.commit(Codec::formattext(out.room(Codec::textmax), value));
    }
};

template <>
struct qxvaluecodec<bool> : qxformattedtext<bool, qxvaluecodec<bool>> {
    static constexpr bool basic = true;
    static constexpr bool fixedsize = true;
    static constexpr uint64_t binarysize = 1;
    static constexpr uint32_t textmax = 5;

    static void writebinary(qxslist<uint8_t>& out, bool value) { out.push(value ? 1 : 0); }
    // Any non-zero byte reads as true.
    static bool readbinary(bool& value, const uint8_t* data, uint64_t size, uint64_t& used) {
        if (size < 1) return false;
        value = data[0] != 0;
        used = 1;
        return true;
    }
    static char* formattext(char* out, bool value) {
        const char* text = value ? "true" : "false";
        const uint32_t n = value ? 4 : 5;
        std::memcpy(out, text, n);
        return out + n;
    }
    // True exactly when the text starts with "true" in any ASCII case.
    static void readtext(bool& value, const qxstring& text);
};

// Integers: unsigned decimal, or signed with "-" for int32.
template <typename V, bool issigned>
struct qxintegercodec : qxplaincodec<V>, qxformattedtext<V, qxintegercodec<V, issigned>> {
    static constexpr uint32_t textmax = qxinttextmax;
    static char* formattext(char* out, V value) {
        if constexpr (issigned) {
            return qxformatint(out, value);
        } else {
            return qxformatuint(out, value);
        }
    }
    // Base 10 from at most the first 35 characters; the C conversion's
    // result is narrowed to the member's width as it is.
    static void readtext(V& value, const qxstring& text) {
        uint64_t pos = 0;
        if constexpr (issigned) {
            value = static_cast<V>(text.parseint10(pos, 35));
        } else {
            value = static_cast<V>(text.parseuint10(pos, 35));
        }
    }
};

template <>
struct qxvaluecodec<uint8_t> : qxintegercodec<uint8_t, false> {};
template <>
struct qxvaluecodec<int32_t> : qxintegercodec<int32_t, true> {};
template <>
struct qxvaluecodec<uint32_t> : qxintegercodec<uint32_t, false> {};
template <>
struct qxvaluecodec<uint64_t> : qxintegercodec<uint64_t, false> {};

template <>
struct qxvaluecodec<float> : qxplaincodec<float>, qxformattedtext<float, qxvaluecodec<float>> {
    static constexpr uint32_t textmax = qxfloattextmax;
    // Widened to double first: 0.1f gives 0.100000001490116.
    static char* formattext(char* out, float value) { return qxformatfloat(out, static_cast<double>(value)); }
    static void readtext(float& value, const qxstring& text) { value = text.tofloat32(); }
};

template <>
struct qxvaluecodec<double> : qxplaincodec<double>, qxformattedtext<double, qxvaluecodec<double>> {
    static constexpr uint32_t textmax = qxfloattextmax;
    static char* formattext(char* out, double value) { return qxformatfloat(out, value); }
    static void readtext(double& value, const qxstring& text) { value = text.tofloat64(); }
};

// Components through the component's float codec, one space between them.
template <typename C, uint32_t n>
char* qxformatcomponents(char* out, const C* components) {
    for (uint32_t i = 0; i < n; ++i) {
        if (i) *out++ = ' ';
        out = qxformatfloat(out, static_cast<double>(components[i]));
    }
    return out;
}

template <>
struct qxvaluecodec<qxvector3f> : qxplaincodec<qxvector3f>, qxformattedtext<qxvector3f, qxvaluecodec<qxvector3f>> {
    static constexpr uint32_t textmax = 3 * (qxfloattextmax + 1) + 2;
    static char* formattext(char* out, const qxvector3f& v) {
        const float c[3] = {v.x, v.y, v.z};
        return qxformatcomponents<float, 3>(out, c);
    }
    static void readtext(qxvector3f& value, const qxstring& text);
};

template <>
struct qxvaluecodec<qxvector3d> : qxplaincodec<qxvector3d>, qxformattedtext<qxvector3d, qxvaluecodec<qxvector3d>> {
    static constexpr uint32_t textmax = 3 * (qxfloattextmax + 1) + 2;
    static char* formattext(char* out, const qxvector3d& v) {
        const double c[3] = {v.x, v.y, v.z};
        return qxformatcomponents<double, 3>(out, c);
    }
    static void readtext(qxvector3d& value, const qxstring& text);
};

template <>
struct qxvaluecodec<qxquaterniond> : qxplaincodec<qxquaterniond>,
                                     qxformattedtext<qxquaterniond, qxvaluecodec<qxquaterniond>> {
    static constexpr uint32_t textmax = 4 * (qxfloattextmax + 1) + 2;
    static char* formattext(char* out, const qxquaterniond& q) {
        const double c[4] = {q.w, q.x, q.y, q.z};
        return qxformatcomponents<double, 4>(out, c);
    }
    // Four numbers in storage order; missing ones read as 0.
    static void readtext(qxquaterniond& value, const qxstring& text);
};

template <>
struct qxvaluecodec<qxmatrix4d> : qxplaincodec<qxmatrix4d>, qxformattedtext<qxmatrix4d, qxvaluecodec<qxmatrix4d>> {
    static constexpr uint32_t textmax = 16 * (qxfloattextmax + 1) + 2;
    static char* formattext(char* out, const qxmatrix4d& matrix) {
        return qxformatcomponents<double, 16>(out, matrix.m);
    }
    static void readtext(qxmatrix4d& value, const qxstring& text);
};

// "string8": a 64-bit unit count, one byte per unit ('?' for units of 256 or
// more), zero bytes up to a multiple of 8; as text, the units unchanged.
template <>
struct qxvaluecodec<qxstring> {
    static constexpr bool basic = true;
    static constexpr bool fixedsize = false;

    static void writebinary(qxslist<uint8_t>& out, const qxstring& value);
    // Each stored byte becomes one unit; the padding may be cut short by the
    // end of the data.
    static bool readbinary(qxstring& value, const uint8_t* data, uint64_t size, uint64_t& used);
    static void writetext(qxstring& out, const qxstring& value) { out.append(value); }
    static void writetext(qxtextout& out, const qxstring& value) { out.append(value); }
    static void readtext(qxstring& value, const qxstring& text) { value = text; }
};
