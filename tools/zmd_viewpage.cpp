#include "tools/zmd_viewpage.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "tools/preview_shade.h"
#include "tools/zmd_jsontext.h"
#include "tools/zmd_load.h"

// Made at build time from three.js and this folder's zmd_view.js and
// zmd_view.css (cmake/embedtext.cmake).
extern const char zmd_three[], zmd_threeorbit[], zmd_threegltf[], zmd_viewscript[], zmd_viewstyle[];
extern const size_t zmd_three_size, zmd_threeorbit_size, zmd_threegltf_size, zmd_viewscript_size, zmd_viewstyle_size;

namespace {

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", std::isfinite(v) ? v : 0.0);
    return text;
}

// Appended piece by piece: "[" + text would insert before the text, which
// the mingw compiler takes for an overlapping copy (a false -Wrestrict).
std::string triple(double a, double b, double c) {
    std::string out = "[";
    out += number(a);
    out += ',';
    out += number(b);
    out += ',';
    out += number(c);
    out += ']';
    return out;
}

std::string vec(preview_vec3 v) { return triple(v.x, v.y, v.z); }

std::string colour(preview_colour c) { return triple(c.r, c.g, c.b); }

std::string name(const qxstring& stored) { return zmd_jsonstring(zmd_utf8name(zmd_storedbytes(stored))); }

std::string diffuse(const qxxglmaterial_impexp& material) {
    for (const qx_qxtexture_index_pair_impexp& t : material.texture_list)
        if (zmd_storedbytes(t.channel) == "diffuse") return zmd_storedbytes(t.name);
    return std::string();
}

std::string camera(const zmd_viewscene& view) {
    const preview_camera& c = view.camera;
    const preview_vec3 center = (view.bounds.min + view.bounds.max) * 0.5f;
    const float radius = view.bounds.empty ? 1.0f : preview_length(view.bounds.max - view.bounds.min) * 0.5f;
    const float fov = 2 * std::atan(0.5f * static_cast<float>(view.height) / c.focal);
    return "{\"fov\":" + number(fov) + ",\"eye\":" + vec(c.eye) + ",\"target\":" + vec(center) +
           ",\"up\":[0,0,1],\"radius\":" + number(radius) + ",\"width\":" + std::to_string(view.width) +
           ",\"height\":" + std::to_string(view.height) + ",\"focal\":" + number(c.focal) +
           ",\"centerx\":" + number(c.centerx) + ",\"centery\":" + number(c.centery) +
           ",\"near\":" + number(c.neardepth) + "}";
}

std::string scenedata(const zmd_viewscene& view) {
    const qxxglscene_impexp& scene = *view.scene;
    std::string materials;
    int32_t index = 0;
    for (const qxxglmaterial_impexp* m : scene.material_list) {
        if (!materials.empty()) materials += ',';
        materials += "{\"name\":" + name(m->name) + ",\"colour\":" + colour(preview_materialcolour(index++)) +
                     ",\"texture\":" + zmd_jsonstring(zmd_utf8name(diffuse(*m))) + "}";
    }
    std::string geometries;
    uint64_t patches = 0, vertices = 0, triangles = 0;
    for (const qxxglgeometry_impexp& g : scene.geometry_list) {
        std::string list;
        for (const qxxglpatch_impexp& p : g.patch_list) {
            const uint64_t v =
                p.vertex_format_size > 0 ? p.vertex_list.count / static_cast<uint64_t>(p.vertex_format_size) : 0;
            const uint64_t t = p.index_list.count / 3;
            ++patches;
            vertices += v;
            triangles += t;
            if (!list.empty()) list += ',';
            list += "{\"material\":" + std::to_string(p.material_id) + ",\"vertices\":" + std::to_string(v) +
                    ",\"triangles\":" + std::to_string(t) + "}";
        }
        if (!geometries.empty()) geometries += ',';
        geometries += "{\"name\":" + name(g.name) + ",\"patches\":[" + list + "]}";
    }
    std::string notes;
    for (const std::string& n : view.notes) {
        if (!notes.empty()) notes += ',';
        notes += zmd_jsonstring(n);
    }
    const preview_colour background{preview_background.r / 255.0f, preview_background.g / 255.0f,
                                    preview_background.b / 255.0f};
    return "{\"name\":" + zmd_jsonstring(view.name) + ",\"background\":" + colour(background) +
           ",\"nomaterial\":" + colour(preview_materialcolour(-1)) + ",\"camera\":" + camera(view) +
           ",\"counts\":{\"geometries\":" + std::to_string(scene.geometry_list.count) +
           ",\"patches\":" + std::to_string(patches) + ",\"vertices\":" + std::to_string(vertices) +
           ",\"triangles\":" + std::to_string(triangles) + "},\"notes\":[" + notes + "],\"materials\":[" + materials +
           "],\"geometries\":[" + geometries + "],\"glb\":\"" + zmd_base64(view.glb) + "\"}";
}

// Text inside a script element ends at the first "</": JSON may say "<\/"
// for "</" inside its strings, where alone it can occur.
std::string scriptsafe(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        out += json[i];
        if (json[i] == '<' && i + 1 < json.size() && json[i + 1] == '/') out += '\\';
    }
    return out;
}

std::string htmltext(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

}  // namespace

bool zmd_viewavailable() { return zmd_three_size > 0 && zmd_threeorbit_size > 0 && zmd_threegltf_size > 0; }

uint64_t zmd_viewscriptsize() {
    return zmd_three_size + zmd_threeorbit_size + zmd_threegltf_size + zmd_viewscript_size + zmd_viewstyle_size;
}

std::string zmd_viewpage(const zmd_viewscene& view) {
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>" + htmltext(view.name) + "</title>\n<style>\n";
    page.append(zmd_viewstyle, zmd_viewstyle_size);
    page += "</style></head>\n<body>\n<div id=\"panel\"></div><div id=\"tip\"></div>\n";
    page += "<script type=\"application/json\" id=\"scene-data\">" + scriptsafe(scenedata(view)) + "</script>\n";
    const struct {
        const char* text;
        size_t size;
    } scripts[] = {{zmd_three, zmd_three_size},
                   {zmd_threeorbit, zmd_threeorbit_size},
                   {zmd_threegltf, zmd_threegltf_size},
                   {zmd_viewscript, zmd_viewscript_size}};
    for (const auto& s : scripts) {
        page += "<script>\n";
        page.append(s.text, s.size);
        page += "\n</script>\n";
    }
    return page + "</body></html>\n";
}

std::string zmd_base64(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = (uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                           (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}
