// Property descriptors: one registered member of a type, and what the
// writers and readers may ask of it. The six kinds below hold what is common
// to each kind; the concrete classes, one per kind and element type, are the
// templates of reflection/qxpropertykinds.h, and types register their
// members through reflection/qxtyperegistration.h.
//
// Every operation takes the owning object's address ("object"). Values and
// containers of values convert themselves (writebinary, writetext, readtext,
// readbinary); objects are descended into through memberaddress, count and
// elementat, with valuetype giving the element or pointee type.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/qxhash.h"
#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "reflection/qxtypeinfo.h"

class qxtextout;

// Bit 20 of the flags asks the writers to take each object's run-time type
// from objecttype; nothing answers objecttype, so such a property is refused
// at registration.
inline constexpr uint32_t qxpropertyflag_runtimetype = 0x100000;

class qx2propertyinfo {
public:
    qxhashedtext name;
    uint32_t flags;
    uint64_t offset;  // of the member inside the owning object; 0 for get/set

    qx2propertyinfo(qxhashedtext membername, uint32_t memberflags, uint64_t memberoffset)
        : name(membername), flags(memberflags), offset(memberoffset) {}
    qx2propertyinfo(const qx2propertyinfo&) = delete;
    qx2propertyinfo& operator=(const qx2propertyinfo&) = delete;
    virtual ~qx2propertyinfo() = default;

    // Nothing names elements; the base answers the empty text.
    virtual void elementname(qxstring& out, uint64_t element) const;
    // "uint32", "list_uint8", "pointer_list_qxxglmaterial", ...
    virtual void typestring(qxstring& out) const = 0;
    // No kind knows an object's run-time type; the base answers null.
    virtual const qxtypeinfo* objecttype(const void* element) const;
    // The declared type of the value, the elements or the pointee.
    virtual const qxtypeinfo* valuetype() const;
    // Element index: its address, for pointer lists the stored pointer; null
    // past the end.
    virtual void* elementat(void* object, uint64_t index) const;
    // object + offset; the stored pointer for pointer members; null for get/set.
    virtual void* memberaddress(void* object) const;
    // Elements of a list or array; 0 for everything else.
    virtual uint64_t count(void* object) const;
    virtual void writebinary(qxslist<uint8_t>& buffer, void* object) const;
    // Sets the member from data[position, position + size). False when the
    // bytes are not a whole encoding of the member (the member may then be
    // partly set) or the member has no binary form (objects).
    virtual bool readbinary(const uint8_t* data, uint64_t position, uint64_t size, void* object) const;
    // The value's text, the same units into a string or as UTF-8 into out.
    virtual void writetext(qxstring& out, void* object) const;
    virtual void writetext(qxtextout& out, void* object) const;
    virtual void readtext(void* object, const qxstring& text) const;
    // Appends one default element and returns its address (pointer lists: a
    // new object, whose pointer is appended); null when not a list.
    virtual void* appendelement(void* object) const;
    // Empties a list (pointer lists destroy their objects).
    virtual void clear(void* object) const;
    // Pointer members: replaces the pointee by a new default object.
    virtual qxtyped_pointer createpointee(void* object) const;
    // Value members at an offset: the value type and a new qxmemberreference
    // (owned by the caller, released with delete).
    virtual qxtyped_pointer memberreference(void* object) const;
    virtual bool isobject() const;
    virtual bool islist() const;
    virtual bool isarray() const;
    virtual bool ispointer() const;
    virtual bool istextskipped() const;
};

// Appends property to type's properties, or, for a property with
// qxpropertyflag_runtimetype set, deletes it and returns false.
bool qxaddproperty(qxtypeinfo& type, qx2propertyinfo* property);

// Descriptors come from qxalloc (zero-filled) under their kind's tag and go
// back to qxfree; a kind's operator new gives them that.
void* qxallocproperty(std::size_t size, const char* tag);

// One value of a basic type, or one embedded object.
class qx2propertyinfo_member_variable : public qx2propertyinfo {
public:
    using qx2propertyinfo::qx2propertyinfo;
    static void* operator new(std::size_t size) {
        return qxallocproperty(size, "qxtypeinfo::qx2propertyinfo_member_variable");
    }
    static void operator delete(void* block) { qxfree(block); }
    void typestring(qxstring& out) const override;
    void* memberaddress(void* object) const override;
};

// A qxslist holding values or objects by value.
class qx2propertyinfo_member_qxslist : public qx2propertyinfo {
public:
    using qx2propertyinfo::qx2propertyinfo;
    static void* operator new(std::size_t size) {
        return qxallocproperty(size, "qxtypeinfo::qx2propertyinfo_member_qxslist");
    }
    static void operator delete(void* block) { qxfree(block); }
    void typestring(qxstring& out) const override;  // "list_" + element type
    void* memberaddress(void* object) const override;
    bool islist() const override;
};

// A qxslist of owning pointers to objects.
class qx2propertyinfo_member_qxslist_pointer : public qx2propertyinfo {
public:
    using qx2propertyinfo::qx2propertyinfo;
    static void* operator new(std::size_t size) {
        return qxallocproperty(size, "qxtypeinfo::qx2propertyinfo_member_qxslist_pointer");
    }
    static void operator delete(void* block) { qxfree(block); }
    void typestring(qxstring& out) const override;  // "pointer_list_" + element type
    void* memberaddress(void* object) const override;
    bool isobject() const override;
    bool islist() const override;
};

// A qxarray: N values stored inside the owning object.
class qx2propertyinfo_member_qxarray : public qx2propertyinfo {
public:
    using qx2propertyinfo::qx2propertyinfo;
    static void* operator new(std::size_t size) {
        return qxallocproperty(size, "qxtypeinfo::qx2propertyinfo_member_qxarray");
    }
    static void operator delete(void* block) { qxfree(block); }
    void typestring(qxstring& out) const override;  // "array_" + element type
    void* memberaddress(void* object) const override;
    bool isarray() const override;
};

// One owning pointer to an object, possibly null.
class qx2propertyinfo_member_qxpointer : public qx2propertyinfo {
public:
    using qx2propertyinfo::qx2propertyinfo;
    static void* operator new(std::size_t size) {
        return qxallocproperty(size, "qxtypeinfo::qx2propertyinfo_member_qxpointer");
    }
    static void operator delete(void* block) { qxfree(block); }
    void typestring(qxstring& out) const override;  // "pointer_" + pointee type
    bool isobject() const override;
    bool ispointer() const override;
};

// One value reached through a getter and a setter.
class qx2propertyinfo_member_get_set : public qx2propertyinfo {
public:
    qx2propertyinfo_member_get_set(qxhashedtext membername, uint32_t memberflags)
        : qx2propertyinfo(membername, memberflags, 0) {}
    static void* operator new(std::size_t size) {
        return qxallocproperty(size, "qxtypeinfo::qx2propertyinfo_member_get_set");
    }
    static void operator delete(void* block) { qxfree(block); }
    void typestring(qxstring& out) const override;
};

// A member of one object, bound by address and offset: what an editor holds
// on to. Released with delete.
class qxmemberreference {
public:
    uint64_t objectaddress;
    uint32_t memberoffset;

    qxmemberreference(void* object, uint32_t offset)
        : objectaddress(reinterpret_cast<uint64_t>(object)), memberoffset(offset) {}
    qxmemberreference(const qxmemberreference&) = delete;
    qxmemberreference& operator=(const qxmemberreference&) = delete;
    virtual ~qxmemberreference() = default;
    static void* operator new(std::size_t size) { return qxallocproperty(size, "qxtypeinfo::qxmemberreference"); }
    static void operator delete(void* block) { qxfree(block); }

    // The member's current value with its type.
    virtual qxtyped_pointer value() const = 0;
    // The bound object; the abstract base knows none.
    virtual void* object() const;
    // References are never read-only here.
    virtual bool isreadonly() const;
    // A new reference to the same member of the same object.
    virtual qxmemberreference* clone() const = 0;
};
