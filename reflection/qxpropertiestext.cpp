#include "reflection/qxpropertiestext.h"

#include "foundation/qxfile.h"
#include "foundation/qxphasetimer.h"
#include "reflection/qx2propertyinfo.h"

namespace {

void appendname(qxstring& out, const qxhashedtext& name) { out.append(qxtextref{name.text, name.length}); }

void appendindent(qxstring& out, uint32_t indent) {
    for (uint32_t i = 0; i < indent; ++i) out.appendunit(' ');
}

void appendline(qxstring& out, uint32_t indent, const char* text) {
    appendindent(out, indent);
    out.appendascii(text);
    out.appendunit('\n');
}

// The start of a member line: indentation, "<[" type "][" name "][".
void openmember(qxstring& out, uint32_t indent, const qx2propertyinfo& property) {
    appendindent(out, indent);
    out.appendascii("<[");
    property.typestring(out);
    out.appendascii("][");
    appendname(out, property.name);
    out.appendascii("][");
}

void writemembers(qxstring& out, const qxtypeinfo& type, void* object, uint32_t indent);

// "<[" element type "][element][" k "]", the element's members, ">".
void writeelement(qxstring& out, const qxtypeinfo* type, void* element, uint64_t index, uint32_t indent) {
    appendindent(out, indent);
    out.appendascii("<[");
    if (type) appendname(out, type->name);
    out.appendascii("][element][");
    out.appenduint(index);
    out.appendascii("]\n");
    if (type && element) writemembers(out, *type, element, indent + 4);
    appendline(out, indent, ">");
}

void writeproperty(qxstring& out, const qx2propertyinfo& property, void* object, uint32_t indent) {
    const bool container = property.islist() || property.isarray();
    if (property.isobject() && !container && !property.memberaddress(object)) return;
    if (property.istextskipped()) return;
    openmember(out, indent, property);
    if (!property.isobject()) {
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
void writemembers(qxstring& out, const qxtypeinfo& type, void* object, uint32_t indent) {
    for (const qxtypeinfo* base : type.bases) {
        if (base) writemembers(out, *base, object, indent);
    }
    for (const qx2propertyinfo* property : type.properties) writeproperty(out, *property, object, indent);
}

}  // namespace

void qxpropertiestext(qxstring& out, qxtyped_pointer root) {
    qxphasescope phase(qxphase_textdump);
    out.clear();
    out.reserve(32768);
    appendline(out, 0, "<[file][][]");
    appendindent(out, 4);
    out.appendascii("<[");
    if (root.type) appendname(out, root.type->name);
    out.appendascii("][][]\n");
    if (root.type && root.object) writemembers(out, *root.type, root.object, 8);
    appendline(out, 4, ">");
    appendline(out, 0, ">");
}

bool qxwritepropertiestext(qxpropertywriter&, const qxstring& path, qxtyped_pointer root) {
    qxstring text;
    qxpropertiestext(text, root);
    return qxfile::writetext(path, text) == 1;
}
