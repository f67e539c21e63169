// How a type describes itself: qxtypedescriptor<T> is the descriptor of a
// registered type T, and its registration is a list of member lines on a
// qxtyperegistration<T>, one per member in writing order:
//
//     template <> const qxtypeinfo* qxtypeof<qxxglgeometry>() {
//         static const qxtypedescriptor<qxxglgeometry> type(qxht("qxxglgeometry"), [](auto& r) {
//             r.variable(qxht("id"), &qxxglgeometry::id);              // "int32"
//             r.variable(qxht("matrix"), &qxxglgeometry::matrix);      // "matrix4_float64"
//             r.pointer(qxht("mesh"), &qxxglgeometry::mesh);           // "pointer_qxxglmesh"
//             r.pointerlist(qxht("patch_list"), &qxxglgeometry::patch_list);
//             r.list(qxht("value_list"), ...);                         // qxslist<float>
//             r.array(qxht("vertex_attrib_size"), ...);                // qxarray<int32_t, 8>
//             r.getset(qxht("channel"), &getchannel, &setchannel);
//         });
//         return &type;
//     }
//
// The kind is the line's verb; the value type comes from the member itself
// (pointer to member of T), so offset and value type cannot disagree and a
// member of another type does not compile. A type identifier other than the
// name's hash goes first: qxtypedescriptor<T> type(0xb7eb..., qxht("..."), ...).
//
// Each line returns false when the property is refused (flags with
// qxpropertyflag_runtimetype); refused() counts them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include "reflection/qx2propertyinfo.h"
#include "reflection/qxbasictypes.h"
#include "reflection/qxpropertykinds.h"
#include "reflection/qxtypeinfo.h"

// Offset of a data member, from its pointer to member. No T is constructed:
// the member's address is taken inside raw storage of T's size and alignment
// (registered types are plain records, not polymorphic).
template <typename T, typename M>
uint64_t qxoffsetof(M T::*member) {
    alignas(T) unsigned char storage[sizeof(T)];
    const T* object = reinterpret_cast<const T*>(storage);
    return static_cast<uint64_t>(reinterpret_cast<const unsigned char*>(&(object->*member)) - storage);
}

template <typename V>
inline constexpr bool qxiscontainermember = false;
template <typename E>
inline constexpr bool qxiscontainermember<qxslist<E>> = true;
template <typename E, uint64_t N>
inline constexpr bool qxiscontainermember<qxarray<E, N>> = true;

template <typename T>
class qxtyperegistration {
public:
    explicit qxtyperegistration(qxtypeinfo& type) : type_(type) {}

    // One basic value ("uint32", "string8", ...) or one embedded object.
    template <typename V>
    bool variable(qxhashedtext name, V T::*member, uint32_t flags = 0) {
        static_assert(!qxiscontainermember<V> && !std::is_pointer_v<V>,
                      "lists, arrays and pointers have their own lines");
        return add(new qx2propertyinfo_member_variable_of<V>(name, flags, qxoffsetof(member)));
    }

    // A qxslist of values or objects held by value: "list_" + element type.
    template <typename E>
    bool list(qxhashedtext name, qxslist<E> T::*member, uint32_t flags = 0) {
        static_assert(!std::is_pointer_v<E>, "a list of owning pointers is a pointerlist");
        return add(new qx2propertyinfo_member_qxslist_of<E>(name, flags, qxoffsetof(member)));
    }

    // A qxslist of owning pointers to objects: "pointer_list_" + element type.
    template <typename E>
    bool pointerlist(qxhashedtext name, qxslist<E*> T::*member, uint32_t flags = 0) {
        return add(new qx2propertyinfo_member_qxslist_pointer_of<E>(name, flags, qxoffsetof(member)));
    }

    // A qxarray of N basic values: "array_" + element type.
    template <typename E, uint64_t N>
    bool array(qxhashedtext name, qxarray<E, N> T::*member, uint32_t flags = 0) {
        return add(new qx2propertyinfo_member_qxarray_of<E, N>(name, flags, qxoffsetof(member)));
    }

    // One owning pointer to an object, possibly null: "pointer_" + pointee type.
    template <typename E>
    bool pointer(qxhashedtext name, E* T::*member, uint32_t flags = 0) {
        return add(new qx2propertyinfo_member_qxpointer_of<E>(name, flags, qxoffsetof(member)));
    }

    // A basic value through a getter and a setter (functions of T&, member
    // functions of T, or captureless lambdas); the value type is what the
    // getter returns.
    template <typename G, typename S>
    bool getset(qxhashedtext name, G getter, S setter, uint32_t flags = 0) {
        static_assert(std::is_invocable_v<G&, T&>, "the getter takes the object");
        using V = std::remove_cvref_t<std::invoke_result_t<G&, T&>>;
        static_assert(std::is_invocable_v<S&, T&, const V&>, "the setter takes the object and a value");
        return add(new qx2propertyinfo_member_get_set_of<T, V, G, S>(name, flags, getter, setter));
    }

    // A base type whose members are written before T's own. The base must
    // sit at the start of T: its members are found through T's address.
    template <typename B>
    void base() {
        static_assert(std::is_base_of_v<B, T>);
        type_.bases.push(qxtypeof<B>());
    }

    uint32_t refused() const { return refused_; }
    qxtypeinfo& type() { return type_; }

private:
    bool add(qx2propertyinfo* property) {
        if (qxaddproperty(type_, property)) return true;
        ++refused_;
        return false;
    }

    qxtypeinfo& type_;
    uint32_t refused_ = 0;
};

// The descriptor of a registered type T: createobject gives a zero-filled,
// default-constructed T from qxalloc ("qxtypeinfo::createobject").
template <typename T>
class qxtypedescriptor final : public qxtypeinfo {
public:
    // A type without members, or a basic value type.
    explicit qxtypedescriptor(qxhashedtext typenametext) : qxtypeinfo(typenametext.hash, typenametext) {}
    qxtypedescriptor(uint64_t identifier, qxhashedtext typenametext) : qxtypeinfo(identifier, typenametext) {}

    template <typename R>
    requires std::is_invocable_v < R&, qxtyperegistration<T>
    & > qxtypedescriptor(qxhashedtext typenametext, R registermembers)
        : qxtypedescriptor(typenametext.hash, typenametext, std::move(registermembers)) {}

    template <typename R>
    requires std::is_invocable_v < R&, qxtyperegistration<T>
    & > qxtypedescriptor(uint64_t identifier, qxhashedtext typenametext, R registermembers)
        : qxtypeinfo(identifier, typenametext) {
        qxtyperegistration<T> registration(*this);
        registermembers(registration);
    }

    void* createobject() const override { return qxnewobject<T>("qxtypeinfo::createobject"); }
    void destroyobject(void* object) const override { qxdeleteobject(static_cast<T*>(object)); }
};
