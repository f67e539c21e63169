#include "reflection/qxpropertiestext.h"

#include "foundation/qxfile.h"
#include "reflection/qx2propertyinfo.h"

namespace {

template <typename Out>
void appendname(Out& out, const qxhashedtext& name) {
    out.append(qxtextref{name.text, name.length});
}

template <typename Out>
void appendindent(Out& out, uint32_t indent) {
    for (uint32_t i = 0; i < indent; ++i) out.appendunit(' ');
}

template <typename Out>
void appendline(Out& out, uint32_t indent, const char* text) {
    appendindent(out, indent);
    out.appendascii(text);
    out.appendunit('\n');
}

// out already holds the text so far, so this relies on typestring appending and not replacing.
void appendtypestring(qxstring& out, const qx2propertyinfo& property) { property.typestring(out); }

void appendtypestring(qxtextout& out, const qx2propertyinfo& property) {
    qxstring text;
    property.typestring(text);
    out.append(text);
}

// The start of a member line: indentation, "<[" type "][" name "][".
template <typename Out>
void openmember(Out& out, uint32_t indent, const qx2propertyinfo& property) {
    appendindent(out, indent);
    out.appendascii("<[");
    appendtypestring(out, property);
    out.appendascii("][");
    appendname(out, property.name);
    out.appendascii("][");
}

template <typename Out>
void writemembers(Out& out, const qxtypeinfo& type, void* object, uint32_t indent);

// "<[" element type "][element][" k "]", the element's members, ">".
template <typename Out>
void writeelement(Out& out, const qxtypeinfo* type, void* element, uint64_t index, uint32_t indent) {
    appendindent(out, indent);
    out.appendascii("<[");
    if (type) appendname(out, type->name);
    out.appendascii("][element][");
    out.appenduint(index);
    out.appendascii("]\n");
    // A null element, which a pointer list can hold, still gets its opening line and closing
    // bracket, so the printed indexes stay those of the list.
    if (type && element) writemembers(out, *type, element, indent + 4);
    appendline(out, indent, ">");
}

template <typename Out>
void writeproperty(Out& out, const qx2propertyinfo& property, void* object, uint32_t indent) {
    const bool container = property.islist() || property.isarray();
    // A null object pointer leaves no trace in the text, not even an empty block. Containers skip
    // this test because they are asked for elements, not for a member address.
    if (property.isobject() && !container && !property.memberaddress(object)) return;
    if (property.istextskipped()) return;
    openmember(out, indent, property);
    if (!property.isobject()) {
        // Lists and arrays of basic values end here too: isobject speaks of the element type, and
        // writetext puts the whole run on this one line.
        property.writetext(out, object);
        out.appendascii("]>\n");
        return;
    }
    out.appendascii("]\n");
    const qxtypeinfo* type = property.valuetype();
    if (container) {
        const uint64_t n = property.count(object);
        for (uint64_t k = 0; k < n; ++k) writeelement(out, type, property.elementat(object, k), k, indent + 4);
    } else if (type) {
        writemembers(out, *type, property.memberaddress(object), indent + 4);
    }
    appendline(out, indent, ">");
}

// Members of every base first (same object, same indentation), then the
// type's own properties in registration order.
template <typename Out>
void writemembers(Out& out, const qxtypeinfo& type, void* object, uint32_t indent) {
    for (const qxtypeinfo* base : type.bases) {
        if (base) writemembers(out, *base, object, indent);
    }
    for (const qx2propertyinfo* property : type.properties) writeproperty(out, *property, object, indent);
}

template <typename Out>
void writefile(Out& out, qxtyped_pointer root) {
    appendline(out, 0, "<[file][][]");
    appendindent(out, 4);
    out.appendascii("<[");
    if (root.type) appendname(out, root.type->name);
    out.appendascii("][][]\n");
    // Without a type or an object the two outer blocks are still printed, only empty. Members
    // start at 8 because the file and root lines take 0 and 4.
    if (root.type && root.object) writemembers(out, *root.type, root.object, 8);
    appendline(out, 4, ">");
    appendline(out, 0, ">");
}

}  // namespace

void qxpropertiestext(qxstring& out, qxtyped_pointer root) {
    out.clear();
    out.reserve(32768);
    writefile(out, root);
}

void qxpropertiestext(qxtextout& out, qxtyped_pointer root) { writefile(out, root); }

bool qxwritepropertiestext(qxpropertywriter&, const qxstring& path, qxtyped_pointer root) {
    qxstring text;
    qxpropertiestext(text, root);
    // Only a result of exactly 1 counts as success.
    return qxfile::writetext(path, text) == 1;
}
