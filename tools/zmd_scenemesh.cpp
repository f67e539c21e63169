/*
 * Turns indexed patches into one flat list of triangles that carry their own corner positions and
 * normals, narrowed from double to float. Each patch first has its format checked, then each
 * triangle its indices, and the counts record what was kept or left out at both stages.
 */
#include "tools/zmd_scenemesh.h"

namespace {

enum : uint32_t { attribute_position = 0, attribute_normal = 1 };

// Offset of a three-value attribute inside a vertex, or -1 when the patch
// does not carry it in a usable form.
int64_t vec3offset(const qxxglpatch_impexp& patch, uint32_t attribute) {
    const int64_t size = patch.vertex_attrib_size[attribute];
    const int64_t offset = patch.vertex_attrib_offset[attribute];
    if (size < 3 || offset < 0 || offset + 3 > patch.vertex_format_size) return -1;
    return offset;
}

preview_vec3 readvec3(const double* v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

void gatherpatch(const qxxglpatch_impexp& patch, preview_mesh& mesh, zmd_scenecounts& counts) {
    ++counts.patches;
    const int64_t positions = patch.vertex_format_size > 0 ? vec3offset(patch, attribute_position) : -1;
    // Past this return the vertex holds at least three values, so the division by stride below
    // cannot be by zero.
    if (positions < 0) {
        ++counts.skippedpatches;
        return;
    }
    const int64_t normals = vec3offset(patch, attribute_normal);
    if (normals < 0) ++counts.flatpatches;

    const uint64_t stride = static_cast<uint64_t>(patch.vertex_format_size);
    const uint64_t vertices = patch.vertex_list.count / stride;
    const uint32_t* index = patch.index_list.data;
    // Only full groups of three are taken: 7 indices give two triangles and the last index is
    // ignored.
    for (uint64_t f = 0; f + 3 <= patch.index_list.count; f += 3) {
        // All three corners are checked before one is read. A patch without a whole vertex has
        // vertices at 0, so all its triangles are counted as skipped.
        if (index[f] >= vertices || index[f + 1] >= vertices || index[f + 2] >= vertices) {
            ++counts.skippedtriangles;
            continue;
        }
        preview_triangle t;
        t.material = patch.material_id;
        t.hasnormals = normals >= 0;
        for (int c = 0; c < 3; ++c) {
            // Vertices lie end to end: at a stride of 8, index 2 starts at value 16, and the
            // attribute offsets count from there.
            const double* vertex = patch.vertex_list.data + index[f + c] * stride;
            t.position[c] = readvec3(vertex + positions);
            if (t.hasnormals) t.normal[c] = readvec3(vertex + normals);
        }
        mesh.triangles.push_back(t);
        ++counts.triangles;
    }
}

}  // namespace

preview_mesh zmd_meshfromscene(const qxxglscene_impexp& scene, zmd_scenecounts& counts) {
    counts = {};
    preview_mesh mesh;
    for (const qxxglgeometry_impexp& geometry : scene.geometry_list) {
        ++counts.geometries;
        for (const qxxglpatch_impexp& patch : geometry.patch_list) gatherpatch(patch, mesh, counts);
    }
    return mesh;
}
