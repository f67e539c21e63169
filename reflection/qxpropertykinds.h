// The concrete property descriptors: one class per kind and element type.
// Registration (reflection/qxtyperegistration.h) picks the class from the
// member's C++ type, so a descriptor's offset and its value type always
// belong to the same member.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

#include "foundation/qxbytes.h"
#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "reflection/qx2propertyinfo.h"
#include "reflection/qxbasictypes.h"
#include "reflection/qxnumbertext.h"
#include "reflection/qxtextout.h"
#include "reflection/qxtokens.h"
#include "reflection/qxtypeinfo.h"

// Turns a registered byte offset into a reference to the member. Nothing is checked: V has to be
// the member's own type, and object the non-null start of the object that the offset was measured
// from.
template <typename V>
V& qxmemberat(void* object, uint64_t offset) {
    return *reinterpret_cast<V*>(static_cast<char*>(object) + offset);
}

// What an object-valued member gives as text; the writers never ask for it
// because they descend into objects instead.
void qxappendnoconversion(qxstring& out);
void qxappendnoconversion(qxtextout& out);

// ---- runs of values: the shared conversions of lists and arrays -----------

// Fixed-size values into anything with room and commit: a qxtextbatch in
// front of a string, or a qxtextout itself.
template <typename V, bool parenthesised, typename Cursor>
void qxformattextrun(Cursor& out, const V* values, uint64_t n) {
    using codec = qxvaluecodec<V>;
    for (uint64_t i = 0; i < n; ++i) {
        // Asks for room value by value: textmax for the text and three more for two parentheses
        // and the space. The writes through p are not checked, so anything added to the output
        // here has to be added to this sum as well.
        char* p = out.room(codec::textmax + 3);
        if constexpr (parenthesised) *p++ = '(';
        p = codec::formattext(p, values[i]);
        if constexpr (parenthesised) *p++ = ')';
        *p++ = ' ';
        out.commit(p);
    }
}

// Each value's text followed by one space; a list of vector3_float32 puts
// each element in parentheses, "(x y z) ". Out is a qxstring or a qxtextout.
template <typename V, bool parenthesised = false, typename Out>
void qxwritetextrun(Out& out, const V* values, uint64_t n) {
    using codec = qxvaluecodec<V>;
    // A string is written through a batch, whereas a stream offers room and commit itself. Values
    // whose codec is not fixedsize are appended one by one, and for them parenthesised has no
    // effect.
    if constexpr (codec::fixedsize && std::is_same_v<Out, qxstring>) {
        qxtextbatch batch(out);
        qxformattextrun<V, parenthesised>(batch, values, n);
    } else if constexpr (codec::fixedsize) {
        qxformattextrun<V, parenthesised>(out, values, n);
    } else {
        for (uint64_t i = 0; i < n; ++i) {
            codec::writetext(out, values[i]);
            out.appendunit(' ');
        }
    }
}

// The encodings concatenated, without a count. Runs of fixed-size values
// go out and come in as one memory copy, which is the file's order only on a
// little-endian host (see qxplaincodec in reflection/qxbasictypes.h).
static_assert(qxhostislittleendian, "runs of values copy memory images; see qxwritebinaryrun");

template <typename V>
void qxwritebinaryrun(qxslist<uint8_t>& out, const V* values, uint64_t n) {
    using codec = qxvaluecodec<V>;
    // bool goes through its codec value by value, so the memory image of a bool never reaches the
    // file. For the other fixed-size types the static_assert stops a type whose memory size
    // differs from its encoded size from compiling, since the block copy would then write the
    // wrong bytes.
    if constexpr (codec::fixedsize && !std::is_same_v<V, bool>) {
        static_assert(codec::binarysize == sizeof(V));
        out.append(reinterpret_cast<const uint8_t*>(values), n * sizeof(V));
    } else {
        for (uint64_t i = 0; i < n; ++i) codec::writebinary(out, values[i]);
    }
}

// Decodes exactly n values from exactly size bytes.
template <typename V>
bool qxreadbinaryrun(V* values, uint64_t n, const uint8_t* data, uint64_t size) {
    using codec = qxvaluecodec<V>;
    if constexpr (codec::fixedsize && !std::is_same_v<V, bool>) {
        // The size has to match exactly: four uint32_t values need 16 bytes, and 12 or 20 are
        // refused before anything is copied.
        if (size != n * sizeof(V)) return false;
        // With n zero, values may be null, and memcpy does not allow a null pointer even for a
        // length of zero.
        if (n) std::memcpy(static_cast<void*>(values), data, size);
        return true;
    } else {
        // Each decoder sees only the bytes that remain and reports how many it used. Bytes left
        // over at the end are a failure just like running out of them, and values decoded before a
        // failure keep their new content.
        uint64_t pos = 0;
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t used = 0;
            if (!codec::readbinary(values[i], data + pos, size - pos, used)) return false;
            pos += used;
        }
        return pos == size;
    }
}

// Replaces the list by the values that fill size bytes: the count follows
// from the element size, or, for strings, from each string's own count.
template <typename V>
bool qxreadbinarylist(qxslist<V>& list, const uint8_t* data, uint64_t size) {
    using codec = qxvaluecodec<V>;
    // The old content goes before the data is looked at, so after a false result the list is empty
    // or partly filled, not what it was.
    list.clear();
    if constexpr (codec::fixedsize) {
        // With 12-byte elements, 36 bytes give a count of 3, while 40 bytes leave a remainder of 4
        // and are refused. Size 0 gives an empty list and true.
        if (size % codec::binarysize != 0) return false;
        const uint64_t n = size / codec::binarysize;
        list.resize(n);
        return qxreadbinaryrun(list.data, n, data, size);
    } else {
        uint64_t pos = 0;
        // The element is added before it is decoded, so a failing one stays at the end of the
        // list. The loop relies on each successful decode using at least one byte, as it would not
        // end otherwise.
        while (pos < size) {
            uint64_t used = 0;
            if (!codec::readbinary(list.add(), data + pos, size - pos, used)) return false;
            pos += used;
        }
        return true;
    }
}

// ---- qx2propertyinfo_member_variable -------------------------------------

template <typename V>
class qxmemberreference_of final : public qxmemberreference {
public:
    using qxmemberreference::qxmemberreference;
    // The reference keeps the object's address and the member's offset, not the value. It
    // therefore shows the member as it is at the time of the call, and the object has to outlive
    // the reference and its clones.
    qxtyped_pointer value() const override { return {qxtypeof<V>(), static_cast<char*>(object()) + memberoffset}; }
    void* object() const override { return reinterpret_cast<void*>(objectaddress); }
    qxmemberreference* clone() const override { return new qxmemberreference_of<V>(object(), memberoffset); }
};

// A member held inside the object itself. Its codec converts a basic value; for an object type the
// conversions do nothing, fail or give the placeholder text, because readers and writers go on to
// the object's own properties.
template <typename V>
class qx2propertyinfo_member_variable_of final : public qx2propertyinfo_member_variable {
public:
    using codec = qxvaluecodec<V>;
    using qx2propertyinfo_member_variable::qx2propertyinfo_member_variable;

    const qxtypeinfo* valuetype() const override { return qxtypeof<V>(); }
    bool isobject() const override { return !qxisbasicvalue<V>; }

    void writebinary(qxslist<uint8_t>& buffer, void* object) const override {
        if constexpr (qxisbasicvalue<V>) codec::writebinary(buffer, value(object));
    }
    bool readbinary(const uint8_t* data, uint64_t position, uint64_t size, void* object) const override {
        if constexpr (qxisbasicvalue<V>) {
            uint64_t used = 0;
            // A value that ends early is a failure too: if 4 bytes are used out of a size of 8,
            // the result is false. The codec decodes straight into the member, so the member may
            // have changed even then.
            return codec::readbinary(value(object), data + position, size, used) && used == size;
        } else {
            return false;
        }
    }
    void writetext(qxstring& out, void* object) const override { textto(out, object); }
    void writetext(qxtextout& out, void* object) const override { textto(out, object); }
    void readtext(void* object, const qxstring& text) const override {
        if constexpr (qxisbasicvalue<V>) codec::readtext(value(object), text);
    }
    qxtyped_pointer memberreference(void* object) const override {
        if constexpr (qxisbasicvalue<V>) {
            // The object in the result is a newly allocated reference, not the member, although
            // the type is the member's. The member is reached through value() of that reference.
            return {qxtypeof<V>(), new qxmemberreference_of<V>(object, static_cast<uint32_t>(offset))};
        } else {
            return {};
        }
    }

private:
    V& value(void* object) const { return qxmemberat<V>(object, offset); }
    template <typename Out>
    void textto(Out& out, void* object) const {
        if constexpr (qxisbasicvalue<V>) {
            codec::writetext(out, value(object));
        } else {
            qxappendnoconversion(out);
        }
    }
};

// ---- qx2propertyinfo_member_qxslist ---------------------------------------

template <typename E>
class qx2propertyinfo_member_qxslist_of final : public qx2propertyinfo_member_qxslist {
public:
    using codec = qxvaluecodec<E>;
    using qx2propertyinfo_member_qxslist::qx2propertyinfo_member_qxslist;

    // The type of one element, not of the list, and isobject below speaks of the element as well.
    // The binary reader compares the type in a block's head with this one.
    const qxtypeinfo* valuetype() const override { return qxtypeof<E>(); }
    bool isobject() const override { return !qxisbasicvalue<E>; }
    uint64_t count(void* object) const override { return list(object).count; }
    void* elementat(void* object, uint64_t index) const override {
        qxslist<E>& l = list(object);
        // The address points into the list's own storage, so adding elements may leave it
        // dangling. The same goes for what appendelement returns: fill an element before appending
        // the next.
        return index < l.count ? l.data + index : nullptr;
    }
    void* appendelement(void* object) const override { return &list(object).add(); }
    void clear(void* object) const override { list(object).clear(); }

    void writebinary(qxslist<uint8_t>& buffer, void* object) const override {
        if constexpr (qxisbasicvalue<E>) qxwritebinaryrun(buffer, list(object).data, list(object).count);
    }
    bool readbinary(const uint8_t* data, uint64_t position, uint64_t size, void* object) const override {
        // Only basic values are stored as one run of bytes. A list of objects is filled block by
        // block through clear and appendelement, so asking for a run is a failure.
        if constexpr (qxisbasicvalue<E>) {
            return qxreadbinarylist(list(object), data + position, size);
        } else {
            return false;
        }
    }
    void writetext(qxstring& out, void* object) const override { textto(out, object); }
    void writetext(qxtextout& out, void* object) const override { textto(out, object); }
    // One element per token; object elements are default ones whatever the
    // token says.
    void readtext(void* object, const qxstring& text) const override {
        qxslist<qxstring> tokens;
        qxsplittokens(text, tokens);
        qxslist<E>& l = list(object);
        l.clear();
        for (const qxstring& token : tokens) {
            E& element = l.add();
            if constexpr (qxisbasicvalue<E>) codec::readtext(element, token);
        }
    }

private:
    qxslist<E>& list(void* object) const { return qxmemberat<qxslist<E>>(object, offset); }
    template <typename Out>
    void textto(Out& out, void* object) const {
        const qxslist<E>& l = list(object);
        if constexpr (qxisbasicvalue<E>) {
            qxwritetextrun<E, std::is_same_v<E, qxvector3f>>(out, l.data, l.count);
        } else {
            for (uint64_t i = 0; i < l.count; ++i) {
                qxappendnoconversion(out);
                out.appendunit(' ');
            }
        }
    }
};

// ---- qx2propertyinfo_member_qxslist_pointer -------------------------------

template <typename E>
class qx2propertyinfo_member_qxslist_pointer_of final : public qx2propertyinfo_member_qxslist_pointer {
    static_assert(!qxisbasicvalue<E>, "pointer lists hold objects; use a list for values");

public:
    using qx2propertyinfo_member_qxslist_pointer::qx2propertyinfo_member_qxslist_pointer;

    const qxtypeinfo* valuetype() const override { return qxtypeof<E>(); }
    uint64_t count(void* object) const override { return list(object).count; }
    void* elementat(void* object, uint64_t index) const override {
        qxslist<E*>& l = list(object);
        // Gives the object, not the slot that points at it. Null therefore means either an index
        // past the end or a null entry.
        return index < l.count ? l.data[index] : nullptr;
    }
    void* appendelement(void* object) const override {
        // The list owns its objects: they are created here and deleted in clear. A pointer that
        // other code puts into the list has to suit qxdeleteobject as well.
        E* element = qxnewobject<E>("qxtypeinfo::createobject");
        list(object).push(element);
        return element;
    }
    void clear(void* object) const override {
        qxslist<E*>& l = list(object);
        // The objects have to be deleted while the list still holds their pointers; emptying the
        // list first would leak them.
        for (E* element : l) qxdeleteobject(element);
        l.clear();
    }
    void writetext(qxstring& out, void* object) const override { textto(out, object); }
    void writetext(qxtextout& out, void* object) const override { textto(out, object); }
    void readtext(void* object, const qxstring& text) const override {
        qxslist<qxstring> tokens;
        qxsplittokens(text, tokens);
        // This is the descriptor's clear, which also deletes the old objects; clearing the list
        // alone would not. Only the number of tokens matters afterwards: three tokens give three
        // default objects.
        clear(object);
        for (uint64_t i = 0; i < tokens.count; ++i) appendelement(object);
    }

private:
    qxslist<E*>& list(void* object) const { return qxmemberat<qxslist<E*>>(object, offset); }
    template <typename Out>
    void textto(Out& out, void* object) const {
        for (uint64_t i = 0; i < list(object).count; ++i) {
            qxappendnoconversion(out);
            out.appendunit(' ');
        }
    }
};

// ---- qx2propertyinfo_member_qxarray ---------------------------------------

template <typename E, uint64_t N>
class qx2propertyinfo_member_qxarray_of final : public qx2propertyinfo_member_qxarray {
    static_assert(qxisbasicvalue<E>, "arrays hold basic values");

public:
    using codec = qxvaluecodec<E>;
    using qx2propertyinfo_member_qxarray::qx2propertyinfo_member_qxarray;

    const qxtypeinfo* valuetype() const override { return qxtypeof<E>(); }
    // The length is part of the type, so the object is not looked at.
    uint64_t count(void*) const override { return N; }
    void* elementat(void* object, uint64_t index) const override {
        return index < N ? array(object).values + index : nullptr;
    }
    void writebinary(qxslist<uint8_t>& buffer, void* object) const override {
        qxwritebinaryrun(buffer, array(object).values, N);
    }
    bool readbinary(const uint8_t* data, uint64_t position, uint64_t size, void* object) const override {
        // No count is stored with the data, so the size has to be that of exactly N values. For
        // four uint32_t elements only 16 bytes are accepted, and data from an array of another
        // length is refused.
        return qxreadbinaryrun(array(object).values, N, data + position, size);
    }
    void writetext(qxstring& out, void* object) const override { qxwritetextrun(out, array(object).values, N); }
    void writetext(qxtextout& out, void* object) const override { qxwritetextrun(out, array(object).values, N); }
    // Element k from token k; elements without a token get the default.
    void readtext(void* object, const qxstring& text) const override {
        qxslist<qxstring> tokens;
        qxsplittokens(text, tokens);
        qxarray<E, N>& a = array(object);
        for (uint64_t i = 0; i < N; ++i) {
            // The reset comes before the token test, so no old value survives a short text: with N
            // 3 and two tokens, a[2] ends as E{}. Tokens past N are ignored.
            a[i] = E{};
            if (i < tokens.count) codec::readtext(a[i], tokens[i]);
        }
    }

private:
    qxarray<E, N>& array(void* object) const { return qxmemberat<qxarray<E, N>>(object, offset); }
};

// ---- qx2propertyinfo_member_qxpointer -------------------------------------

template <typename E>
class qx2propertyinfo_member_qxpointer_of final : public qx2propertyinfo_member_qxpointer {
    static_assert(!qxisbasicvalue<E>, "pointer members point at objects");

public:
    using qx2propertyinfo_member_qxpointer::qx2propertyinfo_member_qxpointer;

    const qxtypeinfo* valuetype() const override { return qxtypeof<E>(); }
    // Gives the object pointed at, not the address of the pointer, so callers can treat it like an
    // object held by value. Null means that there is no object.
    void* memberaddress(void* object) const override { return pointer(object); }
    qxtyped_pointer createpointee(void* object) const override {
        E*& p = pointer(object);
        // The member owns its object, so the old one is deleted and addresses kept to it become
        // invalid. The pointer is nulled before the new object is made: should creation throw, the
        // member is left empty and does not point at deleted memory.
        qxdeleteobject(p);
        p = nullptr;
        p = qxnewobject<E>("qxtyped_pointer::member");
        return {qxtypeof<E>(), p};
    }

private:
    E*& pointer(void* object) const { return qxmemberat<E*>(object, offset); }
};

// ---- qx2propertyinfo_member_get_set ---------------------------------------

// Getter: V get(T&) or V (T::*)() [const]; setter: set(T&, const V&) or
// void (T::*)(const V&). The getter may refresh the object's own fields,
// which is why it gets the object non-const.
template <typename T, typename V, typename G, typename S>
class qx2propertyinfo_member_get_set_of final : public qx2propertyinfo_member_get_set {
    static_assert(qxisbasicvalue<V>, "get/set members carry basic values");

public:
    using codec = qxvaluecodec<V>;

    // The base receives a name and flags but no offset, because the value is reached through the
    // two callables alone.
    qx2propertyinfo_member_get_set_of(qxhashedtext membername, uint32_t memberflags, G getter, S setter)
        : qx2propertyinfo_member_get_set(membername, memberflags), get_(getter), set_(setter) {}

    const qxtypeinfo* valuetype() const override { return qxtypeof<V>(); }
    void writebinary(qxslist<uint8_t>& buffer, void* object) const override { codec::writebinary(buffer, get(object)); }
    bool readbinary(const uint8_t* data, uint64_t position, uint64_t size, void* object) const override {
        V value{};
        uint64_t used = 0;
        // Decodes into a local and calls the setter only when the data fits exactly, so a failed
        // read leaves the object as it was. A plain member variable does not give that guarantee.
        if (!codec::readbinary(value, data + position, size, used) || used != size) return false;
        set(object, value);
        return true;
    }
    void writetext(qxstring& out, void* object) const override { codec::writetext(out, get(object)); }
    void writetext(qxtextout& out, void* object) const override { codec::writetext(out, get(object)); }
    void readtext(void* object, const qxstring& text) const override {
        V value{};
        // No failure is reported from here, so the setter runs in any case, with whatever the
        // codec left in a value that started as V{}.
        codec::readtext(value, text);
        set(object, value);
    }

private:
    // std::invoke calls a free function taking T& and a member function of T in the same way, so
    // one class serves both forms. The cast from void* checks nothing: object has to be a T.
    V get(void* object) const { return std::invoke(get_, *static_cast<T*>(object)); }
    void set(void* object, const V& value) const { std::invoke(set_, *static_cast<T*>(object), value); }

    G get_;
    S set_;
};
