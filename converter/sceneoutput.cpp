#include "converter/sceneoutput.h"

#include <cstdint>
#include <utility>

#include "converter/logsources.h"
#include "converter/materialchannels.h"
#include "converter/smoothing.h"
#include "foundation/qxassert.h"
#include "foundation/qxlog.h"

namespace {

// The attributes of the vertex format, in the order of its size and offset
// arrays.
enum patchattribute : uint32_t {
    attribute_position = 0,
    attribute_normal = 1,
    attribute_extra0 = 2,
    attribute_extra1 = 3,
    attribute_texcoord0 = 4,  // texture coordinate sets 1 to 3 follow
};

inline constexpr uint32_t patchattributecount = 8;

// Sizes and offsets of the attributes in the order they are laid out.
void buildvertexformat(bool normals, uint32_t texcoordmask, int32_t extrasize0, int32_t extrasize1,
                       qxxglpatch_impexp& patch) {
    for (uint32_t a = 0; a < patchattributecount; ++a) {
        patch.vertex_attrib_size[a] = 0;
        patch.vertex_attrib_offset[a] = -1;
    }
    patch.vertex_attrib_size[attribute_position] = 3;
    patch.vertex_attrib_offset[attribute_position] = 0;
    int32_t offset = 3;
    auto place = [&](uint32_t attribute, int32_t size) {
        patch.vertex_attrib_size[attribute] = size;
        patch.vertex_attrib_offset[attribute] = offset;
        offset += size;
    };
    if (normals) place(attribute_normal, 3);
    for (uint32_t set = 0; set < 4; ++set)
        if (texcoordmask & (1u << set)) place(attribute_texcoord0 + set, 2);
    if (extrasize0 > 0) place(attribute_extra0, extrasize0);
    if (extrasize1 > 0) place(attribute_extra1, extrasize1);
    patch.vertex_format_size = offset;
}

// Where, within one vertex, the format puts the values a corner carries;
// -1 for those it leaves out. Everything else in the format is zero.
struct cornerplaces {
    int32_t position;
    int32_t normal;
    int32_t texcoord;
};

cornerplaces placesof(const qxxglpatch_impexp& patch) {
    return {patch.vertex_attrib_offset[attribute_position], patch.vertex_attrib_offset[attribute_normal],
            patch.vertex_attrib_offset[attribute_texcoord0]};
}

// The attributes a corner does not carry (the extras and texture coordinate
// sets 1 to 3) are zero in every vertex.
void zerouncarried(const qxxglpatch_impexp& patch, double* vertex) {
    static constexpr uint32_t uncarried[] = {attribute_extra0, attribute_extra1, attribute_texcoord0 + 1,
                                             attribute_texcoord0 + 2, attribute_texcoord0 + 3};
    for (uint32_t a : uncarried) {
        const int32_t offset = patch.vertex_attrib_offset[a];
        for (int32_t k = 0; k < patch.vertex_attrib_size[a]; ++k) vertex[offset + k] = 0.0;
    }
}

void fillvertex(const exportvertex& corner, const cornerplaces& at, double* out) {
    for (int k = 0; k < 3; ++k) out[at.position + k] = corner.position[k];
    if (at.normal >= 0)
        for (int k = 0; k < 3; ++k) out[at.normal + k] = corner.normal[k];
    if (at.texcoord >= 0)
        for (int k = 0; k < 2; ++k) out[at.texcoord + k] = corner.texcoord[k];
}

void fillvertices(const cornerset& corners, qxxglpatch_impexp& patch) {
    const uint64_t stride = static_cast<uint64_t>(patch.vertex_format_size);
    patch.vertex_list.resize(corners.size() * stride);
    const cornerplaces at = placesof(patch);
    double* out = patch.vertex_list.begin();
    for (uint64_t i = 0; i < corners.size(); ++i, out += stride) {
        zerouncarried(patch, out);
        fillvertex(corners[i], at, out);
    }
}

// What the object loses, reported before any of its geometries.
void reportskippedfaces(const mqoobject& object) {
    if (object.skippedfaces == 0) return;
    qxlogerror(convertersource, qxht("(object '%s': %u faces refer to missing vertices and were skipped)\n"),
               object.name, object.skippedfaces);
}

void reportmanycornerfaces(const mqoobject& object) {
    if (object.manycornerfaces == 0) return;
    qxlogerror(convertersource, qxht("(object '%s': %u faces of 5 or more corners were not exported)\n"), object.name,
               object.manycornerfaces);
}

void reportunassigned(const mqoobject& object, const materialbuckets& buckets) {
    if (buckets.unassigned == 0) return;
    qxlogerror(convertersource, qxht("(object '%s': %u triangles have no material and were not exported)\n"),
               object.name, static_cast<uint32_t>(buckets.unassigned));
}

// The object's triangles without a material take the fallback's, which is
// appended when the first one needs it. A face at the fallback's own index
// had none when the model was read (the index was past the model's list).
void assignfallback(mqoobject& object, qxxglscene_impexp& scene, defaultmaterial& fallback) {
    uint32_t taken = 0;
    for (int32_t& m : object.facematerials) {
        const bool own = m >= 0 && static_cast<uint64_t>(m) < scene.material_list.size() && m != fallback.index;
        if (own) continue;
        if (fallback.index < 0) {
            fallback.index = static_cast<int32_t>(scene.material_list.size());
            scene.addmaterial(fallback.name);
        }
        m = fallback.index;
        ++taken;
    }
    if (taken == 0) return;
    fallback.triangles += taken;
    qxlogf(convertersource, qxht("(object '%s': %u triangles without a material took the default material '%s')\n"),
           object.name, taken, fallback.name);
}

}  // namespace

qxstring geometryname(const qxstring& objectname, uint32_t exportedbefore) {
    if (exportedbefore == 0) return objectname;
    return qxstring::concat(objectname, qxstring::fromuint(exportedbefore, 2));
}

void buildpatch(const cornerset& corners, const qxslist<uint32_t>& faceattributes, const qxxglmaterial_impexp* material,
                bool normals, uint32_t texcoordmask, int32_t extrasize0, int32_t extrasize1, uint64_t& faces,
                uint64_t& vertices, qxxglpatch_impexp& patch) {
    qxassert(patch.vertex_list.empty() && patch.index_list.empty() && patch.face_attrib_list.empty());
    qxassert(patch.vertex_format_size == 0);
    qxassert(texcoordmask < 16);
    qxassert(extrasize0 <= 4 && extrasize1 <= 4);
    const uint64_t n = corners.size();
    qxassert(n <= UINT32_MAX);
    patch.index_list.resize(n);
    for (uint64_t i = 0; i < n; ++i) patch.index_list[i] = static_cast<uint32_t>(i);
    patch.num_vertices = static_cast<uint32_t>(n);
    patch.num_faces = static_cast<uint32_t>(n / 3);

    buildvertexformat(normals, texcoordmask, extrasize0, extrasize1, patch);
    if (!normals) qxlogf(exportersource, qxht(" (nonormals)"));
    if (texcoordmask == 0) qxlogf(exportersource, qxht(" (notex)"));

    patch.material_ref = material;
    patch.material_id = 0;
    patch.face_attrib_list = faceattributes;
    fillvertices(corners, patch);
    faces += n / 3;
    vertices += n;
}

void exportgeometry(const qxstring& name, const cornerset& corners, bool hastexcoords, uint32_t material,
                    qxxglscene_impexp& scene) {
    qxassert(material < scene.material_list.size());
    const uint32_t id = static_cast<uint32_t>(scene.geometry_list.size());
    qxlogf(convertersource, qxht("object %02d: (name=%s)"), id, name);

    qxxglpatch_impexp patch;
    uint64_t faces = 0, vertices = 0;
    buildpatch(corners, qxslist<uint32_t>(), scene.material_list[material], true, hastexcoords ? 1 : 0, 0, 0, faces,
               vertices, patch);
    const uint32_t vertexcount = static_cast<uint32_t>(patch.vertex_list.size() / patch.vertex_format_size);
    const uint32_t facecount = patch.num_faces;
    if (!patch.vertex_list.empty() && !patch.index_list.empty()) {
        qxxglgeometry_impexp& geometry =
            scene.geometry_list.push(qxxglgeometry_impexp(static_cast<int32_t>(id), name, qxmatrix4d(), qxmatrix4d()));
        // The scene keeps the patch itself; nothing else holds it.
        geometry.patch_list.push(std::move(patch));
    }
    qxlogf(convertersource, qxht("  verts=%u  faces=%u\n"), vertexcount, facecount);
}

void exportmaterial(mqomaterialline& line, qxxglscene_impexp& scene) {
    qxxglmaterial_impexp* material = scene.addmaterial(std::move(line.name));
    if (!line.texture.empty()) bindtexturebyname(*material, qxstring("diffuse"), line.texture);
}

void exportobject(mqoobject& object, qxxglscene_impexp& scene, defaultmaterial* fallback) {
    qxassert(object.corners.size() == 3 * object.facematerials.size());
    reportskippedfaces(object);
    reportmanycornerfaces(object);
    if (fallback && !fallback->name.empty()) assignfallback(object, scene, *fallback);
    materialbuckets buckets;
    bucketbymaterial(object.corners, object.facematerials, static_cast<uint32_t>(scene.material_list.size()), buckets);
    reportunassigned(object, buckets);
    if (object.corners.empty()) return;

    smoothnormals(object.corners, object.facet);
    uint32_t exported = 0;
    for (const materialrun& run : buckets.runs) {
        object.geometryname = geometryname(object.name, exported++);
        exportgeometry(object.geometryname, materialcorners(object.corners, buckets, run), run.hastexcoords,
                       run.material, scene);
    }
}
