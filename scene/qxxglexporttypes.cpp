// Descriptors of the export scene types; member lines in writing order.
#include "reflection/qxtyperegistration.h"
#include "scene/qxxglexport.h"

// The first call constructs the static descriptor and later calls return its address, so callers
// share one object for the type. The other functions below work the same way.
template <>
const qxtypeinfo* qxtypeof<qx_shader_fixed_uniform_impexp>() {
    using T = qx_shader_fixed_uniform_impexp;
    // The order of the member lines is the order in the output, so moving a line changes what is
    // written even though the struct stays the same.
    static const qxtypedescriptor<T> type(qxht("qx_shader_fixed_uniform_impexp"), [](auto& r) {
        r.variable(qxht("uniform_name"), &T::uniform_name);
        r.list(qxht("value_list"), &T::value_list);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qx_qxtexture_index_pair_impexp>() {
    using T = qx_qxtexture_index_pair_impexp;
    // The texture handle has no line, so a written pair carries the copied name and settings but
    // no texture data. A pair created through this descriptor keeps a default handle.
    static const qxtypedescriptor<T> type(qxht("qx_qxtexture_index_pair_impexp"), [](auto& r) {
        r.variable(qxht("channel"), &T::channel);
        r.variable(qxht("name"), &T::name);
        r.variable(qxht("repeat_s"), &T::repeat_s);
        r.variable(qxht("repeat_t"), &T::repeat_t);
        r.variable(qxht("uvscaling"), &T::uvscaling);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxglmaterial_impexp>() {
    using T = qxxglmaterial_impexp;
    // Both lists hold their elements by value, so they use list; the element types have their own
    // descriptors above.
    static const qxtypedescriptor<T> type(qxht("qxxglmaterial_impexp"), [](auto& r) {
        r.variable(qxht("name"), &T::name);
        r.variable(qxht("shader_hint"), &T::shader_hint);
        r.list(qxht("texture_list"), &T::texture_list);
        r.list(qxht("uniform_list"), &T::uniform_list);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxglpatch_impexp>() {
    using T = qxxglpatch_impexp;
    // The counts and the vertex layout come before the three data lists, although the struct
    // declares the lists earlier. material_ref has no line, so material_id is what ties a written
    // patch to its material.
    static const qxtypedescriptor<T> type(qxht("qxxglpatch_impexp"), [](auto& r) {
        r.variable(qxht("num_vertices"), &T::num_vertices);
        r.variable(qxht("num_faces"), &T::num_faces);
        r.variable(qxht("material_id"), &T::material_id);
        r.variable(qxht("vertex_format_size"), &T::vertex_format_size);
        // These two members have a fixed length of eight entries, hence array instead of list.
        r.array(qxht("vertex_attrib_size"), &T::vertex_attrib_size);
        r.array(qxht("vertex_attrib_offset"), &T::vertex_attrib_offset);
        r.list(qxht("vertex_list"), &T::vertex_list);
        r.list(qxht("index_list"), &T::index_list);
        r.list(qxht("face_attrib_list"), &T::face_attrib_list);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxglgeometry_impexp>() {
    using T = qxxglgeometry_impexp;
    // matrix holds the world transform and matrix_local the local one, as the constructor assigns
    // them; both are written.
    static const qxtypedescriptor<T> type(qxht("qxxglgeometry_impexp"), [](auto& r) {
        r.variable(qxht("id"), &T::id);
        r.variable(qxht("name"), &T::name);
        r.variable(qxht("matrix"), &T::matrix);
        r.variable(qxht("matrix_local"), &T::matrix_local);
        r.list(qxht("patch_list"), &T::patch_list);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxglgeometry_reference_impexp>() {
    using T = qxxglgeometry_reference_impexp;
    // A reference has no patch list. Its own name and matrix are written along with ref_id and
    // ref_name.
    static const qxtypedescriptor<T> type(qxht("qxxglgeometry_reference_impexp"), [](auto& r) {
        r.variable(qxht("name"), &T::name);
        r.variable(qxht("matrix"), &T::matrix);
        r.variable(qxht("ref_id"), &T::ref_id);
        r.variable(qxht("ref_name"), &T::ref_name);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxglgeometry_virtual_impexp>() {
    using T = qxxglgeometry_virtual_impexp;
    // A virtual geometry consists of a name and a matrix, with no id and no patches.
    static const qxtypedescriptor<T> type(qxht("qxxglgeometry_virtual_impexp"), [](auto& r) {
        r.variable(qxht("name"), &T::name);
        r.variable(qxht("matrix"), &T::matrix);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxglscene_impexp>() {
    using T = qxxglscene_impexp;
    // Materials are written ahead of the geometries, the reverse of the field order.
    static const qxtypedescriptor<T> type(qxht("qxxglscene_impexp"), [](auto& r) {
        // This list stores owned pointers, so it needs pointerlist; the three lists after it store
        // values. Objects put into it must suit qxdeleteobject, which the scene's destructor calls
        // on them.
        r.pointerlist(qxht("material_list"), &T::material_list);
        r.list(qxht("geometry_list"), &T::geometry_list);
        r.list(qxht("reference_geometry_list"), &T::reference_geometry_list);
        r.list(qxht("virtual_geometry_list"), &T::virtual_geometry_list);
    });
    return &type;
}
