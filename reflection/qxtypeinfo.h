// Run-time type descriptors: what the property writers know about a type.
//
// A type is reached only through its accessor, qxtypeof<T>(), which returns
// the one descriptor of T, built on the first call. Declare the accessor next
// to the type (before any code that names qxtypeof<T>) and define it in the
// type's .cpp with a function-local static, which gives the thread-safe
// first-use construction and the destruction at exit:
//
//     // qxxglmesh.h
//     struct qxxglmesh { qxslist<qxvector3f> point_list; ... };
//     template <> const qxtypeinfo* qxtypeof<qxxglmesh>();
//
//     // qxxglmesh.cpp
//     #include "reflection/qxtyperegistration.h"
//     template <> const qxtypeinfo* qxtypeof<qxxglmesh>() {
//         static const qxtypedescriptor<qxxglmesh> type(qxht("qxxglmesh"), [](auto& r) {
//             r.list(qxht("point_list"), &qxxglmesh::point_list);
//             r.list(qxht("face_list"), &qxxglmesh::face_list);
//             r.list(qxht("face_index_list"), &qxxglmesh::face_index_list);
//         });
//         return &type;
//     }
//
// qxtypedescriptor<T> (reflection/qxtyperegistration.h) makes createobject
// allocate with qxalloc and default-construct T; the type identifier is the
// name's hash unless one is given. Objects that descriptors create or destroy
// (createobject, pointer-list elements, pointer members) come from
// qxnewobject and go back through qxdeleteobject, never new/delete.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "foundation/qxalloc.h"
#include "foundation/qxhash.h"
#include "foundation/qxslist.h"

class qx2propertyinfo;

class qxtypeinfo {
public:
    uint64_t id;
    qxhashedtext name;
    qxslist<const qxtypeinfo*> bases;      // members of bases are written first
    qxslist<const qxtypeinfo*> reserved;   // never filled
    qxslist<qx2propertyinfo*> properties;  // owned; in writing order

    qxtypeinfo(uint64_t identifier, qxhashedtext typenametext) : id(identifier), name(typenametext) {}
    qxtypeinfo(const qxtypeinfo&) = delete;
    qxtypeinfo& operator=(const qxtypeinfo&) = delete;

    // Deletes every property descriptor, then frees the three arrays.
    virtual ~qxtypeinfo();
    // A new default instance owned by the caller, or null for a descriptor
    // that has no factory.
    virtual void* createobject() const;
    // Undoes createobject: destroys and frees the instance (null is ignored).
    virtual void destroyobject(void* object) const;
};

// An object together with its type, as the writers take their root.
struct qxtyped_pointer {
    const qxtypeinfo* type = nullptr;
    void* object = nullptr;
};

template <typename T>
inline constexpr bool qxtypeof_declared = false;

// The accessor of T's descriptor. Only explicit specialisations exist; this
// body exists to turn a missing declaration into a compile error rather than
// a link-time surprise.
template <typename T>
const qxtypeinfo* qxtypeof() {
    static_assert(qxtypeof_declared<T>,
                  "no descriptor: declare template <> const qxtypeinfo* qxtypeof<T>(); next to T");
    return nullptr;
}

// Zero-filled block from qxalloc, then T constructed in it.
template <typename T, typename... A>
T* qxnewobject(const char* tag, A&&... args) {
    static_assert(alignof(T) <= alignof(std::max_align_t), "qxalloc gives max_align_t alignment");
    void* block = qxalloc(sizeof(T), tag, true);
    if (!block) qxoutofmemory(sizeof(T), tag);
    return new (block) T(std::forward<A>(args)...);
}

template <typename T>
void qxdeleteobject(T* object) {
    if (!object) return;
    object->~T();
    qxfree(object);
}
