// Test-local registered types for the binary format tests: the mesh and face
// of the worked example, and a record with one member of every kind.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/qxbytes.h"
#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "reflection/qxbasictypes.h"
#include "reflection/qxtyperegistration.h"

namespace binarytest {

struct qxxface {
    qxarray<uint32_t, 3> face{};
};

struct qxxglmesh {
    qxslist<qxvector3f> point_list;
    qxslist<qxxface> face_list;
    qxslist<uint32_t> face_index_list;
};

struct leaf {
    int32_t id = 0;
    qxstring label;
};

struct basepart {
    uint64_t serial = 0;
};

// One member of every kind and basic type; its base's member comes first.
struct everything : basepart {
    bool flag = false;
    uint8_t small = 0;
    int32_t signednumber = 0;
    uint32_t number = 0;
    uint64_t big = 0;
    float single = 0.0f;
    double dbl = 0.0;
    qxvector3f position;
    qxvector3d direction;
    qxquaterniond rotation;
    qxmatrix4d matrix;
    qxstring name;
    qxslist<uint8_t> bytes;
    qxslist<double> doubles;
    qxslist<qxstring> names;
    qxslist<qxvector3f> points;
    qxarray<int32_t, 8> slots{};
    leaf inner;
    qxslist<leaf> leaves;
    qxslist<leaf*> owned;
    leaf* maybe = nullptr;
    uint32_t hidden = 0;  // reached through getter and setter only

    everything() = default;
    // Copying is deleted because the destructor deletes the leaves behind owned and maybe. A
    // member-wise copy would hold the same pointers, and both records would then delete them.
    everything(const everything&) = delete;
    everything& operator=(const everything&) = delete;
    ~everything() {
        // The record owns its pointees, so whatever is put into owned or maybe must come from
        // qxnewobject and must not be deleted elsewhere.
        for (leaf* l : owned) qxdeleteobject(l);
        qxdeleteobject(maybe);
    }
};

// The accessors are free functions whose addresses go to getset in the registration. The
// registration does not name the member hidden, so renaming it affects just these two lines and
// the code that fills it.
inline uint32_t gethidden(everything& e) { return e.hidden; }
inline void sethidden(everything& e, const uint32_t& v) { e.hidden = v; }

// A type with a pointer to its own type: nesting is limited only by data.
struct chain {
    uint32_t depth = 0;
    chain* next = nullptr;
    // A link owns the one after it, so deleting the head takes down the whole chain through nested
    // destructor calls. Stack use therefore grows with the chain's length.
    ~chain() { qxdeleteobject(next); }
};

}  // namespace binarytest

template <>
inline const qxtypeinfo* qxtypeof<binarytest::qxxface>() {
    // The descriptor is a function-local static: it is built on the first call, later calls return
    // the same address, and the pointer stays valid until the program's statics are destroyed.
    static const qxtypedescriptor<binarytest::qxxface> type(
        qxht("qxxface"), [](auto& r) { r.array(qxht("face"), &binarytest::qxxface::face); });
    return &type;
}

template <>
inline const qxtypeinfo* qxtypeof<binarytest::qxxglmesh>() {
    using binarytest::qxxglmesh;
    static const qxtypedescriptor<qxxglmesh> type(qxht("qxxglmesh"), [](auto& r) {
        r.list(qxht("point_list"), &qxxglmesh::point_list);
        r.list(qxht("face_list"), &qxxglmesh::face_list);
        r.list(qxht("face_index_list"), &qxxglmesh::face_index_list);
    });
    return &type;
}

// A specialisation has to be declared before the first use that would instantiate the general
// qxtypeof for the same type. Keep those of leaf and basepart ahead of the one for everything,
// which has members or a base of these types.
template <>
inline const qxtypeinfo* qxtypeof<binarytest::leaf>() {
    using binarytest::leaf;
    static const qxtypedescriptor<leaf> type(qxht("leaf"), [](auto& r) {
        r.variable(qxht("id"), &leaf::id);
        r.variable(qxht("label"), &leaf::label);
    });
    return &type;
}

template <>
inline const qxtypeinfo* qxtypeof<binarytest::basepart>() {
    static const qxtypedescriptor<binarytest::basepart> type(
        qxht("basepart"), [](auto& r) { r.variable(qxht("serial"), &binarytest::basepart::serial); });
    return &type;
}

template <>
inline const qxtypeinfo* qxtypeof<binarytest::everything>() {
    using binarytest::everything;
    // The registration call follows the shape of the member: variable for single values and nested
    // records, list for a qxslist, array for a fixed qxarray, pointerlist and pointer for owned
    // objects, getset for a value behind functions. A new member needs a line here as well as in
    // the struct.
    static const qxtypedescriptor<everything> type(qxht("everything"), [](auto& r) {
        r.template base<binarytest::basepart>();
        r.variable(qxht("flag"), &everything::flag);
        r.variable(qxht("small"), &everything::small);
        r.variable(qxht("signednumber"), &everything::signednumber);
        r.variable(qxht("number"), &everything::number);
        r.variable(qxht("big"), &everything::big);
        r.variable(qxht("single"), &everything::single);
        r.variable(qxht("dbl"), &everything::dbl);
        r.variable(qxht("position"), &everything::position);
        r.variable(qxht("direction"), &everything::direction);
        r.variable(qxht("rotation"), &everything::rotation);
        r.variable(qxht("matrix"), &everything::matrix);
        r.variable(qxht("name"), &everything::name);
        r.list(qxht("bytes"), &everything::bytes);
        r.list(qxht("doubles"), &everything::doubles);
        r.list(qxht("names"), &everything::names);
        r.list(qxht("points"), &everything::points);
        r.array(qxht("slots"), &everything::slots);
        r.variable(qxht("inner"), &everything::inner);
        r.list(qxht("leaves"), &everything::leaves);
        r.pointerlist(qxht("owned"), &everything::owned);
        r.pointer(qxht("maybe"), &everything::maybe);
        r.getset(qxht("hidden"), &binarytest::gethidden, &binarytest::sethidden);
    });
    return &type;
}

template <>
inline const qxtypeinfo* qxtypeof<binarytest::chain>() {
    using binarytest::chain;
    static const qxtypedescriptor<chain> type(qxht("chain"), [](auto& r) {
        r.variable(qxht("depth"), &chain::depth);
        // The member points back to chain itself. Entering this function again while its static is
        // still under construction is undefined, so the target type must not be asked for during
        // that construction.
        r.pointer(qxht("next"), &chain::next);
    });
    return &type;
}

namespace binarytest {

template <typename T>
qxtyped_pointer typed(T& object) {
    // The result borrows the object's address, so the object must outlive it. T is the static
    // type: an everything passed as a basepart& would be described as a basepart.
    return qxtyped_pointer{qxtypeof<T>(), &object};
}

// The mesh of the worked example: two points, one face, one index.
inline void fillexamplemesh(qxxglmesh& mesh) {
    // The lists are appended to, not replaced, so the mesh should arrive empty; a second call
    // would leave four points and two faces.
    mesh.point_list.push(qxvector3f{0, 0, 0});
    mesh.point_list.push(qxvector3f{1, 0, 0.5f});
    qxxface& face = mesh.face_list.add();
    face.face[0] = 0;
    face.face[1] = 1;
    face.face[2] = 2;
    mesh.face_index_list.push(0);
}

// A record with every member set to something other than its default.
inline void filleverything(everything& e) {
    e.serial = 0x1122334455667788ull;
    e.flag = true;
    e.small = 200;
    e.signednumber = -123456;
    // This is above the signed 32-bit maximum of 2147483647; read back as signed it would turn
    // into -294967296. The 200 in small likewise exceeds a signed byte.
    e.number = 4000000000u;
    e.big = 0xfedcba9876543210ull;
    e.single = 0.1f;
    // Far below the smallest float, so a detour through single precision would turn it into
    // negative zero.
    e.dbl = -2.5e-300;
    e.position = qxvector3f{1.5f, -2, 3};
    e.direction = qxvector3d{0.25, 0.5, -1};
    e.rotation = qxquaterniond{0.5, 0.5, -0.5, 0.5};
    for (int i = 0; i < 16; ++i) e.matrix[i] = i * 1.25;
    e.name = qxstring("a name of more than eight");
    for (uint8_t b : {1, 2, 3, 250, 0, 7, 9}) e.bytes.push(b);
    // Negative zero compares equal to 0.0, so a lost sign shows up in a comparison of bits but not
    // with ==.
    for (double d : {1.0, -0.0, 3.75}) e.doubles.push(d);
    // The names cover lengths of 0, 3 and exactly 8 characters, while name above has 25.
    e.names.push(qxstring(""));
    e.names.push(qxstring("abc"));
    e.names.push(qxstring("exactly8"));
    e.points.push(qxvector3f{1, 2, 3});
    // The slots run from -1 to 6, so a negative number and a zero are among them.
    for (int i = 0; i < 8; ++i) e.slots[i] = i - 1;
    e.inner.id = 77;
    e.inner.label = qxstring("inner");
    for (int i = 0; i < 3; ++i) {
        leaf& l = e.leaves.add();
        l.id = 10 + i;
        l.label = qxstring::fromint(i);
    }
    for (int i = 0; i < 2; ++i) {
        // Allocated with qxnewobject to match the qxdeleteobject in the record's destructor.
        leaf* l = qxnewobject<leaf>("test");
        l->id = 100 + i;
        l->label = qxstring("owned");
        e.owned.push(l);
    }
    // The old pointer is overwritten without being deleted, so the record must be one that has not
    // been filled before. The label of this leaf keeps its default.
    e.maybe = qxnewobject<leaf>("test");
    e.maybe->id = -5;
    e.hidden = 31337;
}

inline qxslist<uint8_t> listof(const std::vector<uint8_t>& v) {
    qxslist<uint8_t> list;
    list.append(v.data(), v.size());
    return list;
}

inline std::vector<uint8_t> vectorof(const qxslist<uint8_t>& list) {
    return std::vector<uint8_t>(list.begin(), list.end());
}

inline std::string narrowed(const qxstring& s) {
    qxslist<char> out;
    s.narrow(out);
    // Built from the range and not from a C string, so the length is the list's own and no
    // terminator is needed.
    return std::string(out.begin(), out.end());
}

}  // namespace binarytest
