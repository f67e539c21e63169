#include "tools/zmd_filejson.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include "reflection/qxblocklayout.h"
#include "tools/zmd_json.h"
#include "tools/zmd_statusline.h"

namespace {

constexpr const char* attributenames[8] = {"position",  "normal",    "extra0",    "extra1",
                                           "texcoord0", "texcoord1", "texcoord2", "texcoord3"};

std::string number(uint64_t n) { return std::to_string(n); }

// Shortest text that reads back as the same double; JSON has no NaN or
// infinity, so those are null.
std::string real(double v) {
    if (!std::isfinite(v)) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    for (int precision = 1; precision < 17; ++precision) {
        char shorter[32];
        std::snprintf(shorter, sizeof shorter, "%.*g", precision, v);
        if (std::strtod(shorter, nullptr) == v) return shorter;
    }
    return text;
}

const char* boolean(bool b) { return b ? "true" : "false"; }

bool countswhole(const zmd_loaded& loaded) { return loaded.whole() && !loaded.info.treeskipped; }

// "whole", "whole as far as can be told", "damaged", "unreadable", "not checked".
std::string stateof(const std::string& line) { return line.substr(0, line.find(':')); }

const char* modename(uint32_t mode) {
    switch (mode) {
        case qxpropertymode_uncompressed:
            return "uncompressed";
        case qxpropertymode_lzham:
            return "LZHAM";
        case qxpropertymode_deflate:
            return "deflate";
        case qxreadmode_unknown:
            return "not known";
    }
    return "other";
}

const char* checkstate(bool ok, bool failedhere) { return ok ? "ok" : failedhere ? "wrong" : "not checked"; }

std::string checksum(uint32_t value, bool ok, bool failedhere) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", value);
    return std::string("{\"value\": \"") + hex + "\", \"state\": \"" + checkstate(ok, failedhere) + "\"}";
}

// The box of the patch's positions, when its format has them and its
// vertex list holds what it states; empty otherwise (the data are the file's).
std::string bounds(const qxxglpatch_impexp& p) {
    const int64_t stride = p.vertex_format_size, size = p.vertex_attrib_size[0], offset = p.vertex_attrib_offset[0];
    if (stride <= 0 || size < 1 || size > 4 || offset < 0 || offset + size > stride) return "null";
    const uint64_t vertices = std::min<uint64_t>(p.num_vertices, p.vertex_list.count / static_cast<uint64_t>(stride));
    if (vertices == 0) return "null";
    double low[4], high[4];
    std::fill(low, low + 4, std::numeric_limits<double>::infinity());
    std::fill(high, high + 4, -std::numeric_limits<double>::infinity());
    for (uint64_t v = 0; v < vertices; ++v) {
        const double* position = p.vertex_list.data + v * stride + offset;
        for (int64_t k = 0; k < size; ++k) {
            low[k] = std::min(low[k], position[k]);
            high[k] = std::max(high[k], position[k]);
        }
    }
    std::string out = "{\"min\": [";
    for (int64_t k = 0; k < size; ++k) out += (k ? ", " : "") + real(low[k]);
    out += "], \"max\": [";
    for (int64_t k = 0; k < size; ++k) out += (k ? ", " : "") + real(high[k]);
    return out + "]}";
}

std::string vertexformat(const qxxglpatch_impexp& p) {
    std::string out = "{\"size\": " + std::to_string(p.vertex_format_size) + ", \"attributes\": {";
    bool first = true;
    for (int k = 0; k < 8; ++k) {
        if (p.vertex_attrib_size[k] <= 0) continue;
        out += std::string(first ? "" : ", ") + "\"" + attributenames[k] +
               "\": " + std::to_string(p.vertex_attrib_size[k]);
        first = false;
    }
    return out + "}}";
}

uint64_t triangles(const qxxglpatch_impexp& p) { return p.index_list.count / 3; }

std::string geometry(const qxxglgeometry_impexp& g) {
    std::string patches;
    std::set<int32_t> materials;
    uint64_t vertices = 0, tris = 0;
    for (uint64_t k = 0; k < g.patch_list.count; ++k) {
        const qxxglpatch_impexp& p = g.patch_list[k];
        materials.insert(p.material_id);
        vertices += p.num_vertices;
        tris += triangles(p);
        patches += std::string(k ? ",\n" : "") + "          {\"material\": " + std::to_string(p.material_id) +
                   ", \"vertices\": " + number(p.num_vertices) + ", \"triangles\": " + number(triangles(p)) +
                   ", \"vertex_format\": " + vertexformat(p) + ", \"bounds\": " + bounds(p) + "}";
    }
    return "        {\"id\": " + std::to_string(g.id) + ", " + zmd_jsonname("name", zmd_storedbytes(g.name)) +
           ", \"vertices\": " + number(vertices) + ", \"triangles\": " + number(tris) +
           ", \"materials\": " + number(materials.size()) + ", \"patches\": [\n" + patches + "]}";
}

std::string material(const qxxglmaterial_impexp* m) {
    if (!m) return "        null";
    std::string out = "        {" + zmd_jsonname("name", zmd_storedbytes(m->name)) + ", \"textures\": [";
    bool first = true;
    for (const qx_qxtexture_index_pair_impexp& binding : m->texture_list) {
        out += std::string(first ? "" : ", ") + "{" + zmd_jsonname("channel", zmd_storedbytes(binding.channel)) + ", " +
               zmd_jsonname("name", zmd_storedbytes(binding.name)) + "}";
        first = false;
    }
    return out + "]}";
}

std::string scene(const qxxglscene_impexp& s) {
    std::string out = ",\n     \"materials\": [\n";
    for (uint64_t m = 0; m < s.material_list.count; ++m) out += (m ? ",\n" : "") + material(s.material_list[m]);
    out += "],\n     \"geometries\": [\n";
    for (uint64_t k = 0; k < s.geometry_list.count; ++k) out += (k ? ",\n" : "") + geometry(s.geometry_list[k]);
    const zmd_scenetotals t = zmd_countscene(s);
    return out + "],\n     \"totals\": {\"geometries\": " + number(t.geometries) +
           ", \"patches\": " + number(t.patches) + ", \"vertices\": " + number(t.vertices) +
           ", \"triangles\": " + number(t.triangles) + ", \"references\": " + number(s.reference_geometry_list.count) +
           ", \"virtual_geometries\": " + number(s.virtual_geometry_list.count) + "}";
}

void add(zmd_scenetotals& to, const zmd_scenetotals& from) {
    to.geometries += from.geometries;
    to.patches += from.patches;
    to.vertices += from.vertices;
    to.triangles += from.triangles;
}

std::string head(const char* path, const zmd_loaded& loaded, zmd_filetotals& totals) {
    const std::string line = zmd_statusline(loaded);
    ++totals.files;
    totals.whole += countswhole(loaded);
    return "    {" + zmd_jsonname("path", path) + ", \"state\": " + zmd_jsonstring(stateof(line)) +
           ", \"whole\": " + boolean(countswhole(loaded)) + ",\n     \"status\": " + zmd_jsonstring(line);
}

}  // namespace

zmd_scenetotals zmd_countscene(const qxxglscene_impexp& scene) {
    zmd_scenetotals t;
    t.geometries = scene.geometry_list.count;
    for (const qxxglgeometry_impexp& g : scene.geometry_list) {
        for (const qxxglpatch_impexp& p : g.patch_list) {
            ++t.patches;
            t.vertices += p.num_vertices;
            t.triangles += triangles(p);
        }
    }
    return t;
}

std::string zmd_verifyjson(const char* path, const zmd_loaded& loaded, zmd_filetotals& totals) {
    return head(path, loaded, totals) + "}";
}

std::string zmd_infojson(const char* path, const zmd_loaded& loaded, zmd_filetotals& totals) {
    std::string out = head(path, loaded, totals);
    if (loaded.status == qxreadstatus::unreadable) return out + "}";
    const qxpropertyfileinfo& info = loaded.info;
    out += ",\n     \"file_bytes\": " + number(info.filesize) +
           ", \"mode\": " + (info.mode == qxreadmode_unknown ? std::string("null") : number(info.mode)) +
           ", \"mode_name\": \"" + modename(info.mode) + "\", \"encrypted\": " + boolean(info.encrypted);
    if (info.mode == qxpropertymode_uncompressed) out += ", \"tree_bytes\": " + number(info.sizeuncompressed);
    if (info.haschecksums) {
        out += ", \"tree_bytes\": " + number(info.sizeuncompressed) +
               ", \"compressed_bytes\": " + number(info.sizecompressed) + ",\n     \"checksums\": {\"compressed\": " +
               checksum(info.checksumcompressed, info.checksumcompressedok,
                        loaded.status == qxreadstatus::badcompressedchecksum) +
               ", \"tree\": " +
               checksum(info.checksumuncompressed, info.checksumuncompressedok,
                        loaded.status == qxreadstatus::baduncompressedchecksum) +
               "}";
    }
    if (info.roottypeid != 0) {
        char id[32];
        std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(info.roottypeid));
        out += ",\n     \"root_type_id\": \"" + std::string(id) + "\", \"root_type\": ";
        out += loaded.roottype ? zmd_jsonstring(std::string(loaded.roottype->name.text, loaded.roottype->name.length))
                               : std::string("null");
    }
    const bool listed = loaded.root && loaded.roottype == qxtypeof<qxxglscene_impexp>();
    out += ",\n     \"listed\": " + std::string(boolean(listed));
    if (listed) {
        const auto& s = *static_cast<const qxxglscene_impexp*>(loaded.root);
        out += scene(s);
        add(totals.scene, zmd_countscene(s));
    }
    return out + "}";
}

std::string zmd_filesjson(const std::string& records, const zmd_filetotals& totals, bool withscene) {
    std::string out = "{";
    out.append(zmd_jsonhead()).append(",\n  \"files\": [\n").append(records);
    out.append("\n  ],\n  \"totals\": {\"files\": ").append(number(totals.files));
    out.append(", \"whole\": ").append(number(totals.whole));
    if (withscene) {
        out += ", \"geometries\": " + number(totals.scene.geometries) +
               ", \"patches\": " + number(totals.scene.patches) + ", \"vertices\": " + number(totals.scene.vertices) +
               ", \"triangles\": " + number(totals.scene.triangles);
    }
    return out + "}\n}\n";
}
