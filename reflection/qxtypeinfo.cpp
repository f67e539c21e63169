/*
 * Frees the property descriptors a type owns but not its bases, and supplies do-nothing object
 * hooks.
 */
#include "reflection/qxtypeinfo.h"

#include "reflection/qx2propertyinfo.h"

qxtypeinfo::~qxtypeinfo() {
    for (qx2propertyinfo* property : properties) delete property;
    properties.destroy();
    bases.destroy();
    reserved.destroy();
}

void* qxtypeinfo::createobject() const { return nullptr; }

void qxtypeinfo::destroyobject(void*) const {}
