// Registered record types for the reflection tests, apart from the scene's
// own types: the mesh and face of the worked example (registered under the
// names the example uses), and records with one member of every kind.
#pragma once
#include <cstdint>

#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "reflection/qxbasictypes.h"
#include "reflection/qxtyperegistration.h"

namespace qxtest {

struct qxxface {
    qxarray<uint32_t, 3> face{{0xffffffffu, 0xffffffffu, 0xffffffffu}};  // unset until read or filled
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
    everything(const everything&) = delete;
    everything& operator=(const everything&) = delete;
    ~everything();
};

// A type with a pointer to its own type: nesting is limited only by data.
struct chain {
    uint32_t depth = 0;
    chain* next = nullptr;
    ~chain();
};

template <typename T>
qxtyped_pointer typed(T& object) {
    return qxtyped_pointer{qxtypeof<T>(), &object};
}

// The mesh of the worked example: two points, one face, one index.
void fillexamplemesh(qxxglmesh& mesh);

// A record with every member set to something other than its default.
void filleverything(everything& e);

}  // namespace qxtest

template <>
const qxtypeinfo* qxtypeof<qxtest::qxxface>();
template <>
const qxtypeinfo* qxtypeof<qxtest::qxxglmesh>();
template <>
const qxtypeinfo* qxtypeof<qxtest::leaf>();
template <>
const qxtypeinfo* qxtypeof<qxtest::basepart>();
template <>
const qxtypeinfo* qxtypeof<qxtest::everything>();
template <>
const qxtypeinfo* qxtypeof<qxtest::chain>();
