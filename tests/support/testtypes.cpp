/*
 * Describes the test records to the reflection code and fills them with known values. Each
 * qxtypeof specialisation keeps one static descriptor, built on the first call from a lambda that
 * names the members, and returns the same address from then on. The fill functions give the
 * records contents a round trip can be compared with. Leaves held by pointer come from
 * qxnewobject, and the destructors of the records give them back through qxdeleteobject.
 */
#include "tests/support/testtypes.h"

using namespace qxtest;

// The specialisations stand outside qxtest because qxtypeof is a global template.
template <>
const qxtypeinfo* qxtypeof<qxxface>() {
    static const qxtypedescriptor<qxxface> type(qxht("qxxface"),
                                                [](auto& r) { r.array(qxht("face"), &qxxface::face); });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxglmesh>() {
    static const qxtypedescriptor<qxxglmesh> type(qxht("qxxglmesh"), [](auto& r) {
        r.list(qxht("point_list"), &qxxglmesh::point_list);
        r.list(qxht("face_list"), &qxxglmesh::face_list);
        r.list(qxht("face_index_list"), &qxxglmesh::face_index_list);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<leaf>() {
    static const qxtypedescriptor<leaf> type(qxht("leaf"), [](auto& r) {
        r.variable(qxht("id"), &leaf::id);
        r.variable(qxht("label"), &leaf::label);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<basepart>() {
    static const qxtypedescriptor<basepart> type(qxht("basepart"),
                                                 [](auto& r) { r.variable(qxht("serial"), &basepart::serial); });
    return &type;
}

namespace {
// These two are the only access to hidden that the descriptor is given, so it is handled through
// calls and not through a member pointer.
uint32_t gethidden(everything& e) { return e.hidden; }
void sethidden(everything& e, const uint32_t& v) { e.hidden = v; }
}  // namespace

template <>
const qxtypeinfo* qxtypeof<everything>() {
    static const qxtypedescriptor<everything> type(qxht("everything"), [](auto& r) {
        // The base is registered first, so serial comes before the record's own members. The word
        // template is needed because the type of r depends on the lambda's auto parameter.
        r.template base<basepart>();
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
        // The elements are pointers to leaves, unlike those of leaves above, which lie in the list
        // itself.
        r.pointerlist(qxht("owned"), &everything::owned);
        r.pointer(qxht("maybe"), &everything::maybe);
        r.getset(qxht("hidden"), &gethidden, &sethidden);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<chain>() {
    static const qxtypedescriptor<chain> type(qxht("chain"), [](auto& r) {
        r.variable(qxht("depth"), &chain::depth);
        r.pointer(qxht("next"), &chain::next);
    });
    return &type;
}

namespace qxtest {

// The record owns these leaves, so none of them may be deleted elsewhere or be held by a second
// record.
everything::~everything() {
    for (leaf* l : owned) qxdeleteobject(l);
    qxdeleteobject(maybe);
}

// A link owns the one after it, so two links must not share the same next.
chain::~chain() { qxdeleteobject(next); }

void fillexamplemesh(qxxglmesh& mesh) {
    mesh.point_list.push(qxvector3f{0, 0, 0});
    mesh.point_list.push(qxvector3f{1, 0, 0.5f});
    mesh.face_list.add().face = qxarray<uint32_t, 3>{{0, 1, 2}};
    mesh.face_index_list.push(0);
}

// Expects a new record: the lists are appended to, and maybe is overwritten without freeing a leaf
// it held. The values are chosen to show a wrong width, sign or byte order.
void filleverything(everything& e) {
    // All eight bytes differ, so a swapped or lost byte shows.
    e.serial = 0x1122334455667788ull;
    e.flag = true;
    // Above 127: read as a signed byte it would be -56.
    e.small = 200;
    e.signednumber = -123456;
    // Above 2^31 - 1: read as signed it would be -294967296.
    e.number = 4000000000u;
    e.big = 0xfedcba9876543210ull;
    e.single = 0.1f;
    // Far below the range of a float, so a detour through single precision would lose it.
    e.dbl = -2.5e-300;
    e.position = qxvector3f{1.5f, -2, 3};
    e.direction = qxvector3d{0.25, 0.5, -1};
    e.rotation = qxquaterniond{0.5, 0.5, -0.5, 0.5};
    for (int i = 0; i < 16; ++i) e.matrix[i] = i * 1.25;
    e.name = qxstring("a name of more than eight");
    for (uint8_t b : {1, 2, 3, 250, 0, 7, 9}) e.bytes.push(b);
    // -0.0 equals 0.0 under ==, so only its bits or its sign can tell whether it was kept.
    for (double d : {1.0, -0.0, 3.75}) e.doubles.push(d);
    // Lengths 0, 3 and exactly 8 stand beside the 25 characters of name above.
    e.names.push(qxstring(""));
    e.names.push(qxstring("abc"));
    e.names.push(qxstring("exactly8"));
    e.points.push(qxvector3f{1, 2, 3});
    // Runs from -1 to 6, so a negative element is included.
    for (int i = 0; i < 8; ++i) e.slots[i] = i - 1;
    e.inner.id = 77;
    e.inner.label = qxstring("inner");
    for (int i = 0; i < 3; ++i) {
        leaf& l = e.leaves.add();
        l.id = 10 + i;
        l.label = qxstring::fromint(i);
    }
    for (int i = 0; i < 2; ++i) {
        // Must come from qxnewobject, since the destructor frees it with qxdeleteobject.
        leaf* l = qxnewobject<leaf>("test");
        l->id = 100 + i;
        l->label = qxstring("owned");
        e.owned.push(l);
    }
    e.maybe = qxnewobject<leaf>("test");
    e.maybe->id = -5;
    e.hidden = 31337;
}

}  // namespace qxtest
