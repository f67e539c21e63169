// The run-time scene of the graphics layer. Registered so the property
// system can create, walk and write it; the converter itself never makes
// one. Objects behind pointers (pointer lists, mesh members) come from
// qxnewobject and are freed with qxdeleteobject by their owner.
#pragma once
#include <cfloat>
#include <cstdint>

#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "reflection/qxbasictypes.h"
#include "reflection/qxtypeinfo.h"
#include "scene/qxtexturebinding.h"

// Not registered, and nothing here computes or reads it.
struct qxxglboundingvolume {
    qxvector3d centre;
    double radius = -1.0;
    qxvector3d boxmin{DBL_MAX, DBL_MAX, DBL_MAX};
    qxvector3d boxmax{-DBL_MAX, -DBL_MAX, -DBL_MAX};
};

struct qx_shader_fixed_uniform {
    qxstring uniform_name;
    qxslist<float> value_list;
};

struct qxxface {
    qxarray<uint32_t, 3> face{{0xffffffffu, 0xffffffffu, 0xffffffffu}};
};

struct qxxglmesh {
    qxslist<qxvector3f> point_list;
    qxslist<qxxface> face_list;
    qxxglboundingvolume bounds;
    qxslist<uint32_t> face_index_list;
};

struct qxxglpatch {
    // Per-patch state of the shader system; it holds nothing here.
    struct qxshader_manager {};

    uint32_t num_vertices = 0;
    uint32_t num_faces = 0;
    qxslist<float> vertices;
    qxslist<uint32_t> index_list;
    qxslist<uint32_t> strip_index_list;
    int32_t material_id = 0;
    int32_t vf_size = 0;
    qxarray<int32_t, 8> vertex_attrib_size{};
    qxarray<int32_t, 8> vertex_attrib_offset{{-1, -1, -1, -1, -1, -1, -1, -1}};
    qxxglboundingvolume bounds;
    qxshader_manager* shader_manager = nullptr;  // owned
    qxstring label;                              // kept, never used

    qxxglpatch() : qxxglpatch(qxstring()) {}
    explicit qxxglpatch(qxstring patchlabel);
    qxxglpatch(const qxxglpatch&) = delete;
    qxxglpatch& operator=(const qxxglpatch&) = delete;
    ~qxxglpatch();
};

struct qxxglgeometry {
    int32_t id = -1;
    qxstring name;
    qxmatrix4d matrix;
    qxslist<qxxglpatch*> patch_list;  // owned
    qxxglboundingvolume bounds;
    qxxglmesh* mesh = nullptr;            // owned
    qxxglmesh* mesh_collision = nullptr;  // owned

    qxxglgeometry() = default;
    // Takes the patches over; id -1, no meshes.
    qxxglgeometry(qxstring geometryname, const qxmatrix4d& world, qxslist<qxxglpatch*>&& patches);
    qxxglgeometry(const qxxglgeometry&) = delete;
    qxxglgeometry& operator=(const qxxglgeometry&) = delete;
    ~qxxglgeometry();
};

struct qxxglgeometry_reference {
    qxstring name;
    qxmatrix4d matrix;
    int32_t ref_id = 0;
    qxstring ref_name;
};

struct qxxglgeometry_virtual {
    qxstring name;
    qxmatrix4d matrix;
};

struct qxxglmaterial {
    qxstring name;
    qxstring shader_hint;
    qxslist<qx_qxtexture_index_pair> texture_list;
    qxslist<qx_shader_fixed_uniform> uniform_list;
};

struct qxxglscene {
    qxslist<qxxglgeometry*> geometry_list;  // owned
    qxslist<qxxglmaterial*> material_list;  // owned
    qxslist<qxxglgeometry_reference> reference_geometry_list;
    qxslist<qxxglgeometry_virtual> virtual_geometry_list;

    qxxglscene() = default;
    qxxglscene(const qxxglscene&) = delete;
    qxxglscene& operator=(const qxxglscene&) = delete;
    ~qxxglscene();
};

template <>
const qxtypeinfo* qxtypeof<qx_shader_fixed_uniform>();
template <>
const qxtypeinfo* qxtypeof<qxxface>();
template <>
const qxtypeinfo* qxtypeof<qxxglmesh>();
template <>
const qxtypeinfo* qxtypeof<qxxglpatch>();
template <>
const qxtypeinfo* qxtypeof<qxxglgeometry>();
template <>
const qxtypeinfo* qxtypeof<qxxglgeometry_reference>();
template <>
const qxtypeinfo* qxtypeof<qxxglgeometry_virtual>();
template <>
const qxtypeinfo* qxtypeof<qxxglmaterial>();
template <>
const qxtypeinfo* qxtypeof<qxxglscene>();
