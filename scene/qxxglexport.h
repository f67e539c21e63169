// The export scene: the records the converter fills and the property
// writers write. Geometries and patches are held by value; materials are
// owned through pointers so that a patch's material_ref stays valid while
// the material list grows.
#pragma once
#include <cstdint>

#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "reflection/qxbasictypes.h"
#include "reflection/qxtypeinfo.h"
#include "scene/qxtexturehandle.h"

struct qx_shader_fixed_uniform_impexp {
    qxstring uniform_name;
    qxslist<float> value_list;
};

// Keeps plain copies of the texture's settings, written as stored; the
// handle only keeps the texture alive (copies share it).
struct qx_qxtexture_index_pair_impexp {
    qxstring channel;  // the short name as text, not looked up
    qxstring name;
    bool repeat_s = false;
    bool repeat_t = false;
    float uvscaling = 1.0f;
    qxtexturehandle texture;

    qx_qxtexture_index_pair_impexp() = default;
    // Copies the texture's name and settings (repeat exactly when wrap is
    // 0) and takes a new strong reference to it.
    qx_qxtexture_index_pair_impexp(qxstring channelname, const qxtexturehandle& shared);
};

struct qxxglmaterial_impexp {
    qxstring name;
    qxstring shader_hint;
    qxslist<qx_qxtexture_index_pair_impexp> texture_list;
    qxslist<qx_shader_fixed_uniform_impexp> uniform_list;

    qxxglmaterial_impexp() = default;
    explicit qxxglmaterial_impexp(qxstring materialname) : name(static_cast<qxstring&&>(materialname)) {}
};

struct qxxglpatch_impexp {
    uint32_t num_vertices = 0;
    uint32_t num_faces = 0;
    qxslist<double> vertex_list;
    qxslist<uint32_t> index_list;
    qxslist<uint32_t> face_attrib_list;
    int32_t material_id = 0;
    const qxxglmaterial_impexp* material_ref = nullptr;  // not owned, not written
    int32_t vertex_format_size = 0;
    qxarray<int32_t, 8> vertex_attrib_size{};
    qxarray<int32_t, 8> vertex_attrib_offset{};
};

struct qxxglgeometry_impexp {
    int32_t id = 0;
    qxstring name;
    qxmatrix4d matrix;
    qxmatrix4d matrix_local;
    qxslist<qxxglpatch_impexp> patch_list;

    qxxglgeometry_impexp() = default;
    qxxglgeometry_impexp(int32_t geometryid, qxstring geometryname, const qxmatrix4d& world, const qxmatrix4d& local);
};

struct qxxglgeometry_reference_impexp {
    qxstring name;
    qxmatrix4d matrix;
    int32_t ref_id = 0;
    qxstring ref_name;
};

struct qxxglgeometry_virtual_impexp {
    qxstring name;
    qxmatrix4d matrix;
};

struct qxxglscene_impexp {
    qxslist<qxxglgeometry_impexp> geometry_list;
    qxslist<qxxglgeometry_reference_impexp> reference_geometry_list;
    qxslist<qxxglgeometry_virtual_impexp> virtual_geometry_list;
    qxslist<qxxglmaterial_impexp*> material_list;  // owned

    qxxglscene_impexp() = default;
    qxxglscene_impexp(const qxxglscene_impexp&) = delete;
    qxxglscene_impexp& operator=(const qxxglscene_impexp&) = delete;
    ~qxxglscene_impexp();

    // Appends a new material with the given name and returns it; the scene
    // owns it (allocated the way the property system allocates list objects).
    qxxglmaterial_impexp* addmaterial(qxstring materialname);
};

template <>
const qxtypeinfo* qxtypeof<qx_shader_fixed_uniform_impexp>();
template <>
const qxtypeinfo* qxtypeof<qx_qxtexture_index_pair_impexp>();
template <>
const qxtypeinfo* qxtypeof<qxxglgeometry_impexp>();
template <>
const qxtypeinfo* qxtypeof<qxxglgeometry_reference_impexp>();
template <>
const qxtypeinfo* qxtypeof<qxxglgeometry_virtual_impexp>();
template <>
const qxtypeinfo* qxtypeof<qxxglmaterial_impexp>();
template <>
const qxtypeinfo* qxtypeof<qxxglpatch_impexp>();
template <>
const qxtypeinfo* qxtypeof<qxxglscene_impexp>();
