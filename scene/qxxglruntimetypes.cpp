// Descriptors of the run-time scene types; member lines in writing order,
// which differs from the field order for patches, geometries and scenes.
#include "reflection/qxtyperegistration.h"
#include "scene/qxxglruntime.h"

// The descriptor is built once, on the first call, and its address is returned from then on. The
// functions below follow the same pattern for their own types.
template <>
const qxtypeinfo* qxtypeof<qx_shader_fixed_uniform>() {
    using T = qx_shader_fixed_uniform;
    static const qxtypedescriptor<T> type(qxht("qx_shader_fixed_uniform"), [](auto& r) {
        r.variable(qxht("uniform_name"), &T::uniform_name);
        r.list(qxht("value_list"), &T::value_list);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxface>() {
    // A face is three indices of fixed number, so it is registered as an array; a fresh face holds
    // 0xffffffff in all three.
    static const qxtypedescriptor<qxxface> type(qxht("qxxface"),
                                                [](auto& r) { r.array(qxht("face"), &qxxface::face); });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxglmesh>() {
    using T = qxxglmesh;
    // bounds has no line, so a mesh is written as its points, faces and face indices, without the
    // bounding volume.
    static const qxtypedescriptor<T> type(qxht("qxxglmesh"), [](auto& r) {
        r.list(qxht("point_list"), &T::point_list);
        r.list(qxht("face_list"), &T::face_list);
        r.list(qxht("face_index_list"), &T::face_index_list);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxglpatch>() {
    using T = qxxglpatch;
    // Counts, material_id and the vertex layout go ahead of the data lists. bounds, shader_manager
    // and label have no lines: a patch created through this descriptor gets its shader manager
    // from the default constructor, not from property data.
    static const qxtypedescriptor<T> type(qxht("qxxglpatch"), [](auto& r) {
        r.variable(qxht("num_vertices"), &T::num_vertices);
        r.variable(qxht("num_faces"), &T::num_faces);
        r.variable(qxht("material_id"), &T::material_id);
        r.variable(qxht("vf_size"), &T::vf_size);
        r.array(qxht("vertex_attrib_size"), &T::vertex_attrib_size);
        // Unlike the export patch, whose offsets start at 0, the eight entries here start at -1,
        // so an untouched patch is written with -1 in each.
        r.array(qxht("vertex_attrib_offset"), &T::vertex_attrib_offset);
        r.list(qxht("vertices"), &T::vertices);
        r.list(qxht("index_list"), &T::index_list);
        r.list(qxht("strip_index_list"), &T::strip_index_list);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxglgeometry>() {
    using T = qxxglgeometry;
    // The meshes are written before the patches, although patch_list is declared ahead of them.
    static const qxtypedescriptor<T> type(qxht("qxxglgeometry"), [](auto& r) {
        r.variable(qxht("id"), &T::id);
        r.variable(qxht("name"), &T::name);
        r.variable(qxht("matrix"), &T::matrix);
        // mesh and mesh_collision are single owned pointers, so they use pointer, and both may be
        // null. An object stored in either is freed by the geometry's destructor with
        // qxdeleteobject and must come from qxnewobject.
        r.pointer(qxht("mesh"), &T::mesh);
        r.pointer(qxht("mesh_collision"), &T::mesh_collision);
        // The patches are owned pointers too, so this is pointerlist; patches cannot be copied and
        // could not be handled as copied values.
        r.pointerlist(qxht("patch_list"), &T::patch_list);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxglgeometry_reference>() {
    using T = qxxglgeometry_reference;
    // The same four members in the same order as the export reference type, under a different type
    // name.
    static const qxtypedescriptor<T> type(qxht("qxxglgeometry_reference"), [](auto& r) {
        r.variable(qxht("name"), &T::name);
        r.variable(qxht("matrix"), &T::matrix);
        r.variable(qxht("ref_id"), &T::ref_id);
        r.variable(qxht("ref_name"), &T::ref_name);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxglgeometry_virtual>() {
    using T = qxxglgeometry_virtual;
    // Name and matrix are the whole record, and both are written.
    static const qxtypedescriptor<T> type(qxht("qxxglgeometry_virtual"), [](auto& r) {
        r.variable(qxht("name"), &T::name);
        r.variable(qxht("matrix"), &T::matrix);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxglmaterial>() {
    using T = qxxglmaterial;
    // texture_list holds qx_qxtexture_index_pair values, whose qxtypeof is not defined alongside
    // these but is called by the same start-up step.
    static const qxtypedescriptor<T> type(qxht("qxxglmaterial"), [](auto& r) {
        r.variable(qxht("name"), &T::name);
        r.variable(qxht("shader_hint"), &T::shader_hint);
        r.list(qxht("texture_list"), &T::texture_list);
        r.list(qxht("uniform_list"), &T::uniform_list);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxglscene>() {
    using T = qxxglscene;
    // Materials come first in the output, then geometries, then references and virtual geometries.
    static const qxtypedescriptor<T> type(qxht("qxxglscene"), [](auto& r) {
        r.pointerlist(qxht("material_list"), &T::material_list);
        // Geometries are held by pointer here, whereas the export scene holds them by value and
        // registers them with list.
        r.pointerlist(qxht("geometry_list"), &T::geometry_list);
        r.list(qxht("reference_geometry_list"), &T::reference_geometry_list);
        r.list(qxht("virtual_geometry_list"), &T::virtual_geometry_list);
    });
    return &type;
}
