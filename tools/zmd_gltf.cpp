#include "tools/zmd_gltf.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/zmd_gltfnormals.h"
#include "tools/zmd_gltftexture.h"
#include "tools/zmd_jsontext.h"
#include "tools/zmd_load.h"

namespace {

// The attributes of the vertex format, in the order of its size and offset
// arrays, as the converter lays them out.
enum : uint32_t { attribute_position = 0, attribute_normal = 1, attribute_texcoord0 = 4 };

// glTF's numbers for what the accessors and views hold.
constexpr int component_float = 5126;
constexpr int component_ushort = 5123;
constexpr int component_uint = 5125;
constexpr int target_vertices = 34962;
constexpr int target_indices = 34963;

// An index of 65535 means "restart the strip" to some drivers even in a
// triangle list, so 16-bit indices serve up to 65535 vertices only.
constexpr uint64_t maxshortvertices = 65535;

// The offset of an attribute of at least size values inside a vertex, or
// -1 when the patch does not carry it in a usable form.
int64_t attributeoffset(const qxxglpatch_impexp& patch, uint32_t attribute, int32_t size) {
    const int64_t stored = patch.vertex_attrib_size[attribute];
    const int64_t offset = patch.vertex_attrib_offset[attribute];
    if (stored < size || offset < 0 || offset + size > patch.vertex_format_size) return -1;
    return offset;
}

struct document {
    const zmd_gltfsettings& settings;
    zmd_gltf& out;
    std::string accessors, views, meshes, nodes;

    static void append(std::string& list, const std::string& item) {
        if (!list.empty()) list += ',';
        list += item;
    }

    // A view of bytes appended to the buffer at a four-byte boundary.
    size_t addview(const void* bytes, size_t n, int target) {
        while (out.buffer.size() % 4) out.buffer.push_back(0);
        const size_t offset = out.buffer.size();
        const auto* p = static_cast<const uint8_t*>(bytes);
        out.buffer.insert(out.buffer.end(), p, p + n);
        char text[128];
        std::snprintf(text, sizeof text, "{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu,\"target\":%d}", offset,
                      n, target);
        append(views, text);
        return viewcount++;
    }
    size_t viewcount = 0;
    size_t accessorcount = 0;

    size_t addaccessor(size_t view, int component, size_t count, const char* type, const std::string& bounds) {
        char text[160];
        std::snprintf(text, sizeof text, "{\"bufferView\":%zu,\"componentType\":%d,\"count\":%zu,\"type\":\"%s\"", view,
                      component, count, type);
        append(accessors, std::string(text) + bounds + "}");
        return accessorcount++;
    }

    // The values of one attribute of the patch's used vertices, as floats;
    // a value that is not finite becomes 0.
    std::vector<float> gather(const qxxglpatch_impexp& patch, const std::vector<uint32_t>& used, int64_t offset,
                              int size) {
        const uint64_t stride = static_cast<uint64_t>(patch.vertex_format_size);
        std::vector<float> values;
        values.reserve(used.size() * static_cast<size_t>(size));
        for (uint32_t v : used) {
            const double* vertex = patch.vertex_list.data + v * stride + offset;
            for (int k = 0; k < size; ++k) {
                float f = static_cast<float>(vertex[k]);
                if (!std::isfinite(f)) {
                    f = 0;
                    ++out.counts.zeroedvalues;
                }
                values.push_back(f);
            }
        }
        return values;
    }

    size_t addfloats(const std::vector<float>& values, int size, bool bounds) {
        std::string text;
        if (bounds) {
            std::vector<float> low(static_cast<size_t>(size), INFINITY), high(static_cast<size_t>(size), -INFINITY);
            for (size_t i = 0; i < values.size(); ++i) {
                const size_t k = i % static_cast<size_t>(size);
                low[k] = std::fmin(low[k], values[i]);
                high[k] = std::fmax(high[k], values[i]);
            }
            std::string mins, maxs;
            for (size_t k = 0; k < low.size(); ++k) {
                append(mins, zmd_jsonfloat(low[k]));
                append(maxs, zmd_jsonfloat(high[k]));
            }
            text = ",\"min\":[" + mins + "],\"max\":[" + maxs + "]";
        }
        const size_t view = addview(values.data(), values.size() * sizeof(float), target_vertices);
        return addaccessor(view, component_float, values.size() / static_cast<size_t>(size),
                           size == 3 ? "VEC3" : "VEC2", text);
    }

    // The patch as a primitive, or "" when nothing of it is left. Only
    // the vertices its triangles use are written, so no accessor holds a
    // vertex nothing draws.
    std::string primitive(const qxxglpatch_impexp& patch, size_t materials) {
        const int64_t positions = patch.vertex_format_size > 0 ? attributeoffset(patch, attribute_position, 3) : -1;
        if (positions < 0) {
            ++out.counts.skippedpatches;
            return std::string();
        }
        const uint64_t stride = static_cast<uint64_t>(patch.vertex_format_size);
        const uint64_t vertices = patch.vertex_list.count / stride;
        std::vector<uint32_t> indices;
        const uint32_t* index = patch.index_list.data;
        for (uint64_t f = 0; f + 3 <= patch.index_list.count; f += 3) {
            if (index[f] >= vertices || index[f + 1] >= vertices || index[f + 2] >= vertices) {
                ++out.counts.skippedtriangles;
                continue;
            }
            indices.insert(indices.end(), index + f, index + f + 3);
        }
        if (indices.empty()) {
            ++out.counts.skippedpatches;
            return std::string();
        }
        // Renumbered in the order of first use; the patch's own order when
        // every vertex is used once in turn, as the converter writes them.
        std::vector<uint32_t> renumber(vertices, UINT32_MAX), used;
        for (uint32_t& i : indices) {
            if (renumber[i] == UINT32_MAX) {
                renumber[i] = static_cast<uint32_t>(used.size());
                used.push_back(i);
            }
            i = renumber[i];
        }
        const std::vector<float> places = gather(patch, used, positions, 3);
        std::string attributes = "\"POSITION\":" + std::to_string(addfloats(places, 3, true));
        const int64_t normals = attributeoffset(patch, attribute_normal, 3);
        if (normals >= 0) {
            std::vector<float> directions = gather(patch, used, normals, 3);
            out.counts.madeunit += zmd_unitnormals(places, indices, directions);
            attributes += ",\"NORMAL\":" + std::to_string(addfloats(directions, 3, false));
        }
        const int64_t texcoords = attributeoffset(patch, attribute_texcoord0, 2);
        if (texcoords >= 0)
            attributes += ",\"TEXCOORD_0\":" + std::to_string(addfloats(gather(patch, used, texcoords, 2), 2, false));

        size_t view = 0;
        int component = component_uint;
        if (used.size() <= maxshortvertices) {
            std::vector<uint16_t> shorts(indices.begin(), indices.end());
            view = addview(shorts.data(), shorts.size() * sizeof(uint16_t), target_indices);
            component = component_ushort;
        } else {
            view = addview(indices.data(), indices.size() * sizeof(uint32_t), target_indices);
        }
        const size_t accessor = addaccessor(view, component, indices.size(), "SCALAR", std::string());
        std::string text = "{\"attributes\":{" + attributes + "},\"indices\":" + std::to_string(accessor);
        if (patch.material_id >= 0 && static_cast<uint64_t>(patch.material_id) < materials)
            text += ",\"material\":" + std::to_string(patch.material_id);
        out.counts.vertices += used.size();
        out.counts.triangles += indices.size() / 3;
        ++out.counts.primitives;
        return text + ",\"mode\":4}";
    }

    void geometry(const qxxglgeometry_impexp& geometry, size_t materials) {
        std::string primitives;
        for (const qxxglpatch_impexp& patch : geometry.patch_list) {
            const std::string p = primitive(patch, materials);
            if (!p.empty()) append(primitives, p);
        }
        const std::string name = zmd_jsonstring(zmd_utf8name(zmd_storedbytes(geometry.name)));
        std::string node = "{\"name\":" + name;
        if (!primitives.empty()) {
            node += ",\"mesh\":" + std::to_string(out.counts.meshes++);
            append(meshes, "{\"name\":" + name + ",\"primitives\":[" + primitives + "]}");
        }
        append(nodes, node + "}");
    }
};

// Every material, with the textures that could be found beside the scene.
std::string materials(const qxxglscene_impexp& scene, const zmd_gltfsettings& settings, zmd_gltf& out,
                      std::string& textures, std::string& images, std::string& samplers) {
    std::string list;
    size_t texturecount = 0, count = 0;
    for (const qxxglmaterial_impexp* material : scene.material_list) {
        const std::string name = zmd_utf8name(zmd_storedbytes(material->name));
        std::string pbr = "\"metallicFactor\":0,\"roughnessFactor\":1";
        zmd_gltfimage image;
        if (settings.textures && zmd_findtexture(*material, settings.scenefolder, settings.outputfolder, image)) {
            if (!image.note.empty()) {
                out.notes.push_back("material " + name + ": " + image.note);
            } else {
                char sampler[96];
                std::snprintf(sampler, sizeof sampler, "{\"wrapS\":%d,\"wrapT\":%d}", image.repeats ? 10497 : 33071,
                              image.repeatt ? 10497 : 33071);
                document::append(samplers, sampler);
                document::append(images, "{\"uri\":" + zmd_jsonstring(image.uri) + "}");
                const std::string k = std::to_string(texturecount++);
                document::append(textures, "{\"sampler\":" + k + ",\"source\":" + k + "}");
                pbr += ",\"baseColorTexture\":{\"index\":" + k + "}";
            }
        }
        std::string extras;
        if (settings.indexed) extras = ",\"extras\":{\"material\":" + std::to_string(count) + "}";
        ++count;
        document::append(
            list, "{\"name\":" + zmd_jsonstring(name) + ",\"pbrMetallicRoughness\":{" + pbr + "}" + extras + "}");
    }
    return list;
}

// A list member of the document, left out when the list is empty: glTF
// wants every list it is given to hold something.
std::string member(const char* name, const std::string& list) {
    if (list.empty()) return std::string();
    return std::string(",\"") + name + "\":[" + list + "]";
}

}  // namespace

uint64_t zmd_gltfmemory(const qxxglscene_impexp& scene) {
    uint64_t bytes = 4096;
    for (const qxxglgeometry_impexp& geometry : scene.geometry_list) {
        bytes += 256;
        for (const qxxglpatch_impexp& patch : geometry.patch_list) {
            // Per vertex: its renumbering, its use and its floats, held
            // twice while a view is copied in; per index: the index, its
            // short form and its copy in the buffer.
            const uint64_t stride = patch.vertex_format_size > 0 ? static_cast<uint64_t>(patch.vertex_format_size) : 1;
            bytes += 1024 + (patch.vertex_list.count / stride) * (4 + 4 + 2 * 8 * 4) + patch.index_list.count * 10;
        }
    }
    // The container's copy of the buffer.
    return 2 * bytes;
}

zmd_gltf zmd_makegltf(const qxxglscene_impexp& scene, const zmd_gltfsettings& settings) {
    zmd_gltf out;
    std::string textures, images, samplers;
    const std::string materiallist = materials(scene, settings, out, textures, images, samplers);
    document doc{settings, out, {}, {}, {}, {}};
    for (const qxxglgeometry_impexp& geometry : scene.geometry_list) doc.geometry(geometry, scene.material_list.count);

    // The root turns +Z up into +Y up: a quarter turn about x, backwards.
    std::string children;
    for (uint64_t k = 0; k < scene.geometry_list.count; ++k) document::append(children, std::to_string(k + 1));
    std::string root = "{\"name\":\"scene\",\"rotation\":[-0.70710678118654752,0,0,0.70710678118654752]";
    if (!children.empty()) root += ",\"children\":[" + children + "]";
    root += "}";
    std::string nodes = root;
    if (!doc.nodes.empty()) document::append(nodes, doc.nodes);

    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"gurdo_zmd " QX_VERSION "\"}";
    json += ",\"scene\":0,\"scenes\":[{\"nodes\":[0]}]";
    json += ",\"nodes\":[" + nodes + "]";
    json += member("meshes", doc.meshes) + member("materials", materiallist) + member("textures", textures) +
            member("images", images) + member("samplers", samplers) + member("accessors", doc.accessors) +
            member("bufferViews", doc.views);
    if (!out.buffer.empty()) {
        while (out.buffer.size() % 4) out.buffer.push_back(0);
        json += ",\"buffers\":[{\"byteLength\":" + std::to_string(out.buffer.size());
        if (!settings.buffername.empty()) json += ",\"uri\":" + zmd_jsonstring(zmd_gltfuri(settings.buffername));
        json += "}]";
    }
    out.json = json + "}";
    return out;
}

std::vector<uint8_t> zmd_glb(const zmd_gltf& document) {
    std::string json = document.json;
    while (json.size() % 4) json += ' ';
    const uint64_t binchunk = document.buffer.empty() ? 0 : 8 + document.buffer.size();
    const uint64_t total = 12 + 8 + json.size() + binchunk;
    std::vector<uint8_t> out;
    if (total > UINT32_MAX) return out;
    out.reserve(total);
    const auto word = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    word(0x46546C67);  // "glTF"
    word(2);
    word(static_cast<uint32_t>(total));
    word(static_cast<uint32_t>(json.size()));
    word(0x4E4F534A);  // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    if (binchunk) {
        word(static_cast<uint32_t>(document.buffer.size()));
        word(0x004E4942);  // "BIN"
        out.insert(out.end(), document.buffer.begin(), document.buffer.end());
    }
    return out;
}
