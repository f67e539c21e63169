/*
 * Supplies the neutral answers of the property base class and the parts of its member kinds that
 * depend only on a byte offset, a value type or the kind itself. Each kind replaces the answers
 * that differ for it, so a caller can put the same questions to a property of whatever kind. Two
 * helpers allocate property blocks and attach finished properties to a type's list.
 */
#include "reflection/qx2propertyinfo.h"

// The defaults leave their output arguments untouched and return null, zero, false or an empty
// pointer, so an operation a kind does not support has no effect on the object.
void qx2propertyinfo::elementname(qxstring&, uint64_t) const {}
const qxtypeinfo* qx2propertyinfo::objecttype(const void*) const { return nullptr; }
const qxtypeinfo* qx2propertyinfo::valuetype() const { return nullptr; }
void* qx2propertyinfo::elementat(void*, uint64_t) const { return nullptr; }
void* qx2propertyinfo::memberaddress(void*) const { return nullptr; }
uint64_t qx2propertyinfo::count(void*) const { return 0; }
void qx2propertyinfo::writebinary(qxslist<uint8_t>&, void*) const {}
bool qx2propertyinfo::readbinary(const uint8_t*, uint64_t, uint64_t, void*) const { return false; }
void qx2propertyinfo::writetext(qxstring&, void*) const {}
void qx2propertyinfo::writetext(qxtextout&, void*) const {}
void qx2propertyinfo::readtext(void*, const qxstring&) const {}
void* qx2propertyinfo::appendelement(void*) const { return nullptr; }
void qx2propertyinfo::clear(void*) const {}
qxtyped_pointer qx2propertyinfo::createpointee(void*) const { return {}; }
qxtyped_pointer qx2propertyinfo::memberreference(void*) const { return {}; }
bool qx2propertyinfo::isobject() const { return false; }
bool qx2propertyinfo::islist() const { return false; }
bool qx2propertyinfo::isarray() const { return false; }
bool qx2propertyinfo::ispointer() const { return false; }
bool qx2propertyinfo::istextskipped() const { return false; }

// Takes over the property in both outcomes: it is either pushed onto the type's list or deleted
// here. After false the caller's pointer is dangling and must not be used.
bool qxaddproperty(qxtypeinfo& type, qx2propertyinfo* property) {
    if (property->flags & qxpropertyflag_runtimetype) {
        delete property;
        return false;
    }
    type.properties.push(property);
    return true;
}

// A failed allocation is reported through qxoutofmemory with the same size and tag, before the
// block is returned.
void* qxallocproperty(std::size_t size, const char* tag) {
    void* block = qxalloc(size, tag, true);
    if (!block) qxoutofmemory(size, tag);
    return block;
}

namespace {
// Appends to out without clearing it. With prefix "list_" and a type named "abc" it adds
// "list_abc"; with a null type, the base class's default, it adds the prefix alone.
void appendtypename(qxstring& out, const char* prefix, const qxtypeinfo* type) {
    out.appendascii(prefix);
    if (type) out.append(qxtextref{type->name.text, type->name.length});
}
// The offset counts bytes, hence the cast to char: an object at 0x1000 with offset 24 gives
// 0x1018.
void* atoffset(void* object, uint64_t offset) { return static_cast<char*>(object) + offset; }
}  // namespace

void qx2propertyinfo_member_variable::typestring(qxstring& out) const { appendtypename(out, "", valuetype()); }
void* qx2propertyinfo_member_variable::memberaddress(void* object) const { return atoffset(object, offset); }

void qx2propertyinfo_member_qxslist::typestring(qxstring& out) const { appendtypename(out, "list_", valuetype()); }
void* qx2propertyinfo_member_qxslist::memberaddress(void* object) const { return atoffset(object, offset); }
bool qx2propertyinfo_member_qxslist::islist() const { return true; }

void qx2propertyinfo_member_qxslist_pointer::typestring(qxstring& out) const {
    appendtypename(out, "pointer_list_", valuetype());
}
void* qx2propertyinfo_member_qxslist_pointer::memberaddress(void* object) const { return atoffset(object, offset); }
// True together with islist(), so code that branches on one of the two must allow for the other.
bool qx2propertyinfo_member_qxslist_pointer::isobject() const { return true; }
bool qx2propertyinfo_member_qxslist_pointer::islist() const { return true; }

void qx2propertyinfo_member_qxarray::typestring(qxstring& out) const { appendtypename(out, "array_", valuetype()); }
void* qx2propertyinfo_member_qxarray::memberaddress(void* object) const { return atoffset(object, offset); }
bool qx2propertyinfo_member_qxarray::isarray() const { return true; }

void qx2propertyinfo_member_qxpointer::typestring(qxstring& out) const { appendtypename(out, "pointer_", valuetype()); }
bool qx2propertyinfo_member_qxpointer::isobject() const { return true; }
bool qx2propertyinfo_member_qxpointer::ispointer() const { return true; }

// No prefix, so the text has the same form as that of a plain member variable.
void qx2propertyinfo_member_get_set::typestring(qxstring& out) const { appendtypename(out, "", valuetype()); }

void* qxmemberreference::object() const { return nullptr; }
bool qxmemberreference::isreadonly() const { return false; }
