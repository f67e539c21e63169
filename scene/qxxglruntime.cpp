/*
 * Implements ownership in the run-time scene: a scene frees its geometries and materials, a
 * geometry its patches and meshes, and a patch its shader manager. Deleting a scene therefore
 * releases the whole tree from the top down.
 */
#include "scene/qxxglruntime.h"

#include <new>
#include <utility>

#include "foundation/qxalloc.h"

namespace {

// Clearing after the loop leaves no pointers to freed objects in the list.
template <typename T>
void deleteall(qxslist<T*>& owned) {
    for (T* object : owned) qxdeleteobject(object);
    owned.clear();
}

}  // namespace

qxxglpatch::qxxglpatch(qxstring patchlabel) : label(std::move(patchlabel)) {
    // The manager has no data; its block is the one zero byte.
    void* block = qxalloc(1, "qxxglpatch::qxshader_manager", true);
    if (!block) qxoutofmemory(1, "qxxglpatch::qxshader_manager");
    // The object is built in raw memory from qxalloc, so the destructor must undo both steps by
    // hand: destroy first, then qxfree.
    shader_manager = new (block) qxshader_manager();
}

qxxglpatch::~qxxglpatch() {
    if (shader_manager) {
        shader_manager->~qxshader_manager();
        qxfree(shader_manager);
    }
}

qxxglgeometry::qxxglgeometry(qxstring geometryname, const qxmatrix4d& world, qxslist<qxxglpatch*>&& patches)
    : name(std::move(geometryname)), matrix(world), patch_list(std::move(patches)) {}

// Both meshes start as null, so qxdeleteobject receives null for a geometry that was given none.
qxxglgeometry::~qxxglgeometry() {
    deleteall(patch_list);
    qxdeleteobject(mesh);
    qxdeleteobject(mesh_collision);
}

qxxglscene::~qxxglscene() {
    deleteall(geometry_list);
    deleteall(material_list);
}
