/*
 * Supplies one shared descriptor per basic value type and those text and binary conversions that
 * are not inline in the header. Each qxtypeof specialization hands its identifier and hashed name
 * to basicdescriptor, which keeps the descriptor in a function-local static, so a type is known by
 * the descriptor's address. qxisbasictype compares such addresses, while qxisbasictypeid works on
 * bare identifiers, as read from a file. The codec functions keep no state between calls; the
 * string pair must agree on count, bytes and padding.
 */
#include "reflection/qxbasictypes.h"

#include "foundation/qxbytes.h"
#include "reflection/qxtyperegistration.h"

namespace {
// Basic descriptors carry fixed identifiers rather than their name hashes.
template <typename V>
const qxtypeinfo* basicdescriptor(uint64_t id, qxhashedtext name) {
    // One static exists per V, built on the first call; later calls ignore id and name. Two
    // specializations sharing a V would therefore share the first one's identity.
    static const qxtypedescriptor<V> type(id, name);
    return &type;
}
}  // namespace

template <>
const qxtypeinfo* qxtypeof<bool>() {
    return basicdescriptor<bool>(qxtypeid_bool, qxht("bool"));
}
template <>
const qxtypeinfo* qxtypeof<uint8_t>() {
    return basicdescriptor<uint8_t>(qxtypeid_uint8, qxht("uint8"));
}
template <>
const qxtypeinfo* qxtypeof<int32_t>() {
    return basicdescriptor<int32_t>(qxtypeid_int32, qxht("int32"));
}
template <>
const qxtypeinfo* qxtypeof<uint32_t>() {
    return basicdescriptor<uint32_t>(qxtypeid_uint32, qxht("uint32"));
}
template <>
const qxtypeinfo* qxtypeof<uint64_t>() {
    return basicdescriptor<uint64_t>(qxtypeid_uint64, qxht("uint64"));
}
template <>
const qxtypeinfo* qxtypeof<float>() {
    return basicdescriptor<float>(qxtypeid_float32, qxht("float32"));
}
template <>
const qxtypeinfo* qxtypeof<double>() {
    return basicdescriptor<double>(qxtypeid_float64, qxht("float64"));
}
template <>
const qxtypeinfo* qxtypeof<qxvector3f>() {
    return basicdescriptor<qxvector3f>(qxtypeid_vector3_float32, qxht("vector3_float32"));
}
template <>
const qxtypeinfo* qxtypeof<qxvector3d>() {
    return basicdescriptor<qxvector3d>(qxtypeid_vector3_float64, qxht("vector3_float64"));
}
template <>
const qxtypeinfo* qxtypeof<qxquaterniond>() {
    return basicdescriptor<qxquaterniond>(qxtypeid_quaternion_float64, qxht("quaternion_float64"));
}
template <>
const qxtypeinfo* qxtypeof<qxmatrix4d>() {
    return basicdescriptor<qxmatrix4d>(qxtypeid_matrix4_float64, qxht("matrix4_float64"));
}
template <>
const qxtypeinfo* qxtypeof<qxstring>() {
    return basicdescriptor<qxstring>(qxtypeid_string8, qxht("string8"));
}

// This list and the one in qxisbasictype are kept by hand, so a new basic type has to be added to
// both.
bool qxisbasictypeid(uint64_t id) {
    switch (id) {
        case qxtypeid_bool:
        case qxtypeid_uint8:
        case qxtypeid_int32:
        case qxtypeid_uint32:
        case qxtypeid_uint64:
        case qxtypeid_float32:
        case qxtypeid_float64:
        case qxtypeid_vector3_float32:
        case qxtypeid_vector3_float64:
        case qxtypeid_quaternion_float64:
        case qxtypeid_matrix4_float64:
        case qxtypeid_string8:
            return true;
        default:
            return false;
    }
}

// By identity, not by identifier: a registered type could in principle
// carry a basic type's identifier.
bool qxisbasictype(const qxtypeinfo* type) {
    // Null answers false before any descriptor is asked for.
    return type &&
           (type == qxtypeof<bool>() || type == qxtypeof<uint8_t>() || type == qxtypeof<int32_t>() ||
            type == qxtypeof<uint32_t>() || type == qxtypeof<uint64_t>() || type == qxtypeof<float>() ||
            type == qxtypeof<double>() || type == qxtypeof<qxvector3f>() || type == qxtypeof<qxvector3d>() ||
            type == qxtypeof<qxquaterniond>() || type == qxtypeof<qxmatrix4d>() || type == qxtypeof<qxstring>());
}

void qxvaluecodec<bool>::readtext(bool& value, const qxstring& text) {
    static const char word[] = "true";
    // Keeps text[i] below within the text; empty text and "1" both give false.
    if (text.length() < 4) {
        value = false;
        return;
    }
    for (uint32_t i = 0; i < 4; ++i) {
        uint16_t unit = text[i];
        // Only A to Z are folded, so "TRUE" and "Truex" pass while " true" fails on its first
        // unit.
        if (unit >= 'A' && unit <= 'Z') unit = static_cast<uint16_t>(unit - 'A' + 'a');
        if (unit != static_cast<uint16_t>(word[i])) {
            value = false;
            return;
        }
    }
    value = true;
}

void qxvaluecodec<qxvector3f>::readtext(qxvector3f& value, const qxstring& text) {
    uint64_t pos = 0;
    float c[3];
    text.parsevector3(pos, c);
    value = qxvector3f{c[0], c[1], c[2]};
}

void qxvaluecodec<qxvector3d>::readtext(qxvector3d& value, const qxstring& text) {
    uint64_t pos = 0;
    double c[3];
    text.parsevector3(pos, c);
    value = qxvector3d{c[0], c[1], c[2]};
}

void qxvaluecodec<qxquaterniond>::readtext(qxquaterniond& value, const qxstring& text) {
    uint64_t pos = 0;
    // The four calls share pos, so their order decides which number lands in which component: "1 0
    // 0 0" gives the identity.
    value.w = text.parsefloat64(pos);
    value.x = text.parsefloat64(pos);
    value.y = text.parsefloat64(pos);
    value.z = text.parsefloat64(pos);
}

void qxvaluecodec<qxmatrix4d>::readtext(qxmatrix4d& value, const qxstring& text) {
    uint64_t pos = 0;
    text.parsematrix4(pos, value.m);
}

void qxvaluecodec<qxstring>::writebinary(qxslist<uint8_t>& out, const qxstring& value) {
    const uint64_t n = value.length();
    uint8_t count[8];
    qxstorele64(count, n);
    out.append(count, 8);
    // Exactly one byte goes out per unit, so the count written above is also the byte length.
    for (uint64_t i = 0; i < n; ++i) out.push(value[i] < 256 ? static_cast<uint8_t>(value[i]) : uint8_t('?'));
    // The outer remainder turns 8 into 0 when n is already a multiple of 8. For n = 5, 3 zero
    // bytes follow and the value takes 8 + 5 + 3 = 16 bytes.
    const uint64_t padding = (8 - n % 8) % 8;
    for (uint64_t i = 0; i < padding; ++i) out.push(0);
}

bool qxvaluecodec<qxstring>::readbinary(qxstring& value, const uint8_t* data, uint64_t size, uint64_t& used) {
    if (size < 8) return false;
    const uint64_t n = qxloadle64(data);
    // Subtracting from size, which is at least 8 here, avoids the wrap that 8 + n could have with
    // a huge stored count. It also bounds the reserve below by the data present.
    if (n > size - 8) return false;
    qxstring text;
    text.reserve(n);
    for (uint64_t i = 0; i < n; ++i) text.appendunit(data[8 + i]);
    value = std::move(text);
    const uint64_t padded = 8 + n + (8 - n % 8) % 8;
    // With n = 5 the padded length is 16; if only 13 bytes are left, used becomes 13, so it never
    // passes the end of the data.
    used = padded < size ? padded : size;
    return true;
}
