#include "tools/zmd_readerscene.h"

#include "tools/zmd_load.h"

namespace {

// The attribute slots in the order of vertex_attrib_size.
constexpr const char* attributenames[8] = {"position",  "normal",    "extra0",    "extra1",
                                           "texcoord0", "texcoord1", "texcoord2", "texcoord3"};

gurdo::zmd_matrix plainmatrix(const qxmatrix4d& matrix) {
    gurdo::zmd_matrix out;
    for (uint32_t i = 0; i < 16; ++i) out[i] = matrix[i];
    return out;
}

gurdo::zmd_material plainmaterial(const qxxglmaterial_impexp* material) {
    gurdo::zmd_material out;
    if (!material) return out;
    out.name = zmd_storedbytes(material->name);
    out.shaderhint = zmd_storedbytes(material->shader_hint);
    for (const qx_qxtexture_index_pair_impexp& binding : material->texture_list) {
        out.textures.push_back({zmd_storedbytes(binding.channel), zmd_storedbytes(binding.name), binding.repeat_s,
                                binding.repeat_t, binding.uvscaling});
    }
    for (const qx_shader_fixed_uniform_impexp& uniform : material->uniform_list) {
        out.uniforms.push_back(
            {zmd_storedbytes(uniform.uniform_name),
             std::vector<float>(uniform.value_list.data, uniform.value_list.data + uniform.value_list.count)});
    }
    return out;
}

// Attributes whose floats do not lie inside the vertex are left out, so a
// caller may index with every attribute it is given.
gurdo::zmd_vertexformat plainformat(const qxxglpatch_impexp& patch) {
    gurdo::zmd_vertexformat format;
    // Tested before the cast to unsigned, where -1 would become a stride of 4294967295. The stride
    // left at its default tells plainpatch to copy no vertices.
    if (patch.vertex_format_size <= 0) return format;
    format.stride = static_cast<uint32_t>(patch.vertex_format_size);
    for (int k = 0; k < 8; ++k) {
        const int64_t size = patch.vertex_attrib_size[k];
        const int64_t offset = patch.vertex_attrib_offset[k];
        // With 8 values per vertex, an offset of 5 and a size of 3 end at 8 and are kept; an
        // offset of 6 ends at 9 and is left out.
        if (size <= 0 || offset < 0 || offset + size > patch.vertex_format_size) continue;
        format.attributes.push_back({attributenames[k], static_cast<uint32_t>(offset), static_cast<uint32_t>(size)});
    }
    return format;
}

gurdo::zmd_patch plainpatch(const qxxglpatch_impexp& patch) {
    gurdo::zmd_patch out;
    out.material = patch.material_id;
    out.format = plainformat(patch);
    if (out.format.stride > 0) {
        const uint64_t vertices = patch.vertex_list.count / out.format.stride;
        out.vertexcount = static_cast<uint32_t>(vertices);
        out.vertices.reserve(vertices * out.format.stride);
        for (uint64_t i = 0; i < vertices * out.format.stride; ++i) {
            out.vertices.push_back(static_cast<float>(patch.vertex_list.data[i]));
        }
    }
    out.indices.assign(patch.index_list.data, patch.index_list.data + patch.index_list.count);
    out.faceattributes.assign(patch.face_attrib_list.data, patch.face_attrib_list.data + patch.face_attrib_list.count);
    out.stored.vertices = patch.num_vertices;
    out.stored.faces = patch.num_faces;
    out.stored.stride = patch.vertex_format_size;
    for (uint32_t k = 0; k < 8; ++k) {
        out.stored.attributesize[k] = patch.vertex_attrib_size[k];
        out.stored.attributeoffset[k] = patch.vertex_attrib_offset[k];
    }
    return out;
}

}  // namespace

gurdo::zmd_scene zmd_plainscene(const qxxglscene_impexp& scene) {
    gurdo::zmd_scene out;
    for (const qxxglmaterial_impexp* material : scene.material_list) out.materials.push_back(plainmaterial(material));
    for (const qxxglgeometry_impexp& geometry : scene.geometry_list) {
        gurdo::zmd_geometry g;
        g.id = geometry.id;
        g.name = zmd_storedbytes(geometry.name);
        g.matrix = plainmatrix(geometry.matrix);
        g.localmatrix = plainmatrix(geometry.matrix_local);
        for (const qxxglpatch_impexp& patch : geometry.patch_list) g.patches.push_back(plainpatch(patch));
        out.geometries.push_back(static_cast<gurdo::zmd_geometry&&>(g));
    }
    for (const qxxglgeometry_reference_impexp& reference : scene.reference_geometry_list) {
        out.references.push_back({zmd_storedbytes(reference.name), plainmatrix(reference.matrix), reference.ref_id,
                                  zmd_storedbytes(reference.ref_name)});
    }
    for (const qxxglgeometry_virtual_impexp& marker : scene.virtual_geometry_list) {
        out.markers.push_back({zmd_storedbytes(marker.name), plainmatrix(marker.matrix)});
    }
    return out;
}
