// The glTF document of a scene, made in memory: stored values kept as
// they are, the index width chosen by the vertex count, whatever glTF
// cannot hold left out and counted, names as UTF-8 and textures found by
// the converter's naming.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/scratchfolder.h"
#include "tests/support/wholefile.h"
#include "tools/zmd_gltf.h"
#include "tools/zmd_gltfnormals.h"
#include "tools/zmd_gltftexture.h"
#include "tools/zmd_jsontext.h"

namespace {

// A patch in the converter's layout: position at 0, normal at 3, texture
// coordinates at 6; the vertices along a line, first used in turn.
qxxglpatch_impexp strip(uint32_t vertices, int32_t material = 0) {
    qxxglpatch_impexp p;
    for (uint32_t v = 0; v < vertices; ++v) {
        const double values[8] = {v * 0.25, 0.5 * (v % 3) - 1.0, 1.0 / 3.0, 0, 0, 1, 0.125 * (v % 2), 0.75};
        p.vertex_list.append(values, 8);
    }
    for (uint32_t v = 0; v + 3 <= vertices; v += 3) {
        const uint32_t corners[3] = {v, v + 1, v + 2};
        p.index_list.append(corners, 3);
    }
    // The vertices left over make one more triangle with the last ones.
    if (vertices % 3 && vertices >= 3) {
        const uint32_t corners[3] = {vertices - 3, vertices - 2, vertices - 1};
        p.index_list.append(corners, 3);
    }
    p.num_vertices = vertices;
    p.num_faces = vertices / 3;
    p.material_id = material;
    p.vertex_format_size = 8;
    for (int k = 0; k < 8; ++k) {
        p.vertex_attrib_size[k] = 0;
        p.vertex_attrib_offset[k] = -1;
    }
    const int placed[3][3] = {{0, 3, 0}, {1, 3, 3}, {4, 2, 6}};
    for (const auto& a : placed) {
        p.vertex_attrib_size[a[0]] = a[1];
        p.vertex_attrib_offset[a[0]] = a[2];
    }
    return p;
}

float floatat(const std::vector<uint8_t>& buffer, size_t offset) {
    float f = 0;
    std::memcpy(&f, buffer.data() + offset, 4);
    return f;
}

bool has(const std::string& json, const std::string& part) { return json.find(part) != std::string::npos; }

}  // namespace

TEST(GltfDocument, KeepsStoredValuesAndPicksTheIndexWidth) {
    const struct {
        uint32_t vertices;
        int component;  // of the indices
        size_t indexbytes;
    } cases[] = {{3, 5123, 2}, {65535, 5123, 2}, {65536, 5125, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertices);
        qxxglscene_impexp scene;
        scene.addmaterial(qxstring("m"));
        scene.geometry_list.add().patch_list.push(strip(c.vertices));
        const zmd_gltf doc = zmd_makegltf(scene, zmd_gltfsettings{});
        const uint64_t n = c.vertices, triangles = (n + 2) / 3;
        EXPECT_EQ(doc.counts.vertices, n);
        EXPECT_EQ(doc.counts.triangles, triangles);
        // Positions, normals and texture coordinates follow one another,
        // then the indices, each view at a four-byte boundary.
        const size_t normals = n * 12, texcoords = 2 * n * 12, indices = 2 * n * 12 + n * 8;
        ASSERT_EQ(doc.buffer.size(), (indices + 3 * triangles * c.indexbytes + 3) / 4 * 4);
        const qxxglpatch_impexp& patch = scene.geometry_list[0].patch_list[0];
        for (uint64_t v : {uint64_t{0}, uint64_t{1}, n / 3 * 3 - 1}) {
            const double* stored = patch.vertex_list.data + v * 8;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(floatat(doc.buffer, v * 12 + k * 4), static_cast<float>(stored[k]));
                EXPECT_EQ(floatat(doc.buffer, normals + v * 12 + k * 4), static_cast<float>(stored[3 + k]));
            }
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(floatat(doc.buffer, texcoords + v * 8 + k * 4), static_cast<float>(stored[6 + k]));
            uint32_t index = 0;
            std::memcpy(&index, doc.buffer.data() + indices + v * c.indexbytes, c.indexbytes);
            EXPECT_EQ(index, v);
        }
        EXPECT_TRUE(has(doc.json, "\"componentType\":" + std::to_string(c.component) +
                                      ",\"count\":" + std::to_string(3 * triangles) + ",\"type\":\"SCALAR\""));
        // Bounds as the floats written, so a reader's check of them holds.
        const std::string last = zmd_jsonfloat(static_cast<float>((n - 1) * 0.25));
        const std::string third = zmd_jsonfloat(1.0f / 3.0f);
        EXPECT_TRUE(has(doc.json, "\"min\":[0,-1," + third + "],\"max\":[" + last + ",0," + third + "]"))
            << doc.json.substr(0, 600);
        // The turn to +Y up is the root's, never the mesh's.
        EXPECT_TRUE(has(doc.json, "\"rotation\":[-0.70710678118654752,0,0,0.70710678118654752],\"children\":[1]"));
        EXPECT_TRUE(has(doc.json, "\"buffers\":[{\"byteLength\":" + std::to_string(doc.buffer.size()) + "}]"));
    }
}

TEST(GltfDocument, LeavesOutWhatGltfCannotHold) {
    qxxglscene_impexp scene;
    scene.addmaterial(qxstring("only"));
    qxxglgeometry_impexp& geometry = scene.geometry_list.add();
    qxxglpatch_impexp nopositions = strip(3);
    nopositions.vertex_attrib_size[0] = 2;
    qxxglpatch_impexp pastend = strip(6, 7);  // a material past the list, too
    pastend.index_list[4] = 6;
    qxxglpatch_impexp notfinite = strip(3);
    notfinite.vertex_list[1] = NAN;
    notfinite.vertex_list[8] = INFINITY;
    qxxglpatch_impexp nothingleft = strip(3);
    nothingleft.index_list[0] = 99;
    geometry.patch_list.push(std::move(nopositions));
    geometry.patch_list.push(std::move(pastend));
    geometry.patch_list.push(std::move(notfinite));
    geometry.patch_list.push(std::move(nothingleft));
    scene.geometry_list.add();  // no patches: a node without a mesh

    const zmd_gltf doc = zmd_makegltf(scene, zmd_gltfsettings{});
    EXPECT_EQ(doc.counts.skippedpatches, 2u);
    EXPECT_EQ(doc.counts.skippedtriangles, 2u);
    EXPECT_EQ(doc.counts.zeroedvalues, 2u);
    EXPECT_EQ(doc.counts.primitives, 2u);
    EXPECT_EQ(doc.counts.meshes, 1u);
    // The patch with a triangle left writes only the vertices it uses.
    EXPECT_EQ(doc.counts.vertices, 6u);
    EXPECT_EQ(doc.counts.triangles, 2u);
    // The second primitive's positions follow the first's 3 vertices' views
    // (36 + 36 + 24 bytes) and its 6 bytes of indices, padded to 8.
    EXPECT_EQ(floatat(doc.buffer, 104 + 4), 0.0f);  // NaN and infinity as 0, in their places
    EXPECT_EQ(floatat(doc.buffer, 104 + 12), 0.0f);
    EXPECT_EQ(floatat(doc.buffer, 104 + 16), 0.5f - 1.0f);
    EXPECT_TRUE(has(doc.json, "\"indices\":3,\"mode\":4}")) << "a material past the list is not referred to";
    EXPECT_TRUE(has(doc.json, "\"indices\":7,\"material\":0,\"mode\":4}"));
    EXPECT_TRUE(has(doc.json, "\"children\":[1,2]"));
    EXPECT_TRUE(has(doc.json, ",{\"name\":\"\"}]"));

    qxxglscene_impexp empty;
    const zmd_gltf none = zmd_makegltf(empty, zmd_gltfsettings{});
    EXPECT_TRUE(none.buffer.empty());
    EXPECT_FALSE(has(none.json, "buffers")) << "glTF takes no empty buffer";
    EXPECT_FALSE(has(none.json, "\"meshes\"")) << "nor an empty list";
    EXPECT_TRUE(
        has(none.json, "\"nodes\":[{\"name\":\"scene\",\"rotation\":[-0.70710678118654752,0,0,0.70710678118654752]}]}"))
        << none.json;
}

TEST(GltfText, NamesAsUtf8AndJsonLiterals) {
    const struct {
        std::string stored;
        std::string utf8;
    } names[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},  // valid UTF-8 stays
        {"caf\xe9", "caf\xc3\xa9"},      // a Latin-1 byte
        {"\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"},
        {"\x93\xfa\x96\x7b", "\xc2\x93\xc3\xba\xc2\x96\x7b"},      // another code page's bytes, taken as Latin-1
        {"\xc0\x80", "\xc3\x80\xc2\x80"},                          // overlong
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},              // a surrogate
        {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},  // past U+10FFFF
        {"\xe6\x97", "\xc3\xa6\xc2\x97"},                          // cut short
    };
    for (const auto& n : names) EXPECT_EQ(zmd_utf8name(n.stored), n.utf8) << n.stored;
    EXPECT_EQ(zmd_jsonstring("a\"b\\c\n\x01\x7f"
                             "\xc3\xa9"),
              "\"a\\\"b\\\\c\\u000a\\u0001\\u007f\xc3\xa9\"");
    for (float f : {0.1f, 1.0f / 3.0f, -1e-30f, 3.4e38f, 16777217.0f, 0.0f}) {
        EXPECT_EQ(std::strtof(zmd_jsonfloat(f).c_str(), nullptr), f) << zmd_jsonfloat(f);
    }
    EXPECT_EQ(zmd_jsonfloat(0.5f), "0.5");
    EXPECT_EQ(zmd_gltfuri("a b/\xe9-._~%.png"), "a%20b/%E9-._~%25.png");
}

TEST(GltfTexture, FoundBesideTheSceneByTheConvertersNaming) {
    qxtest::scratchfolder dir("gltftexture");
    const std::string scene = dir.path() + "/scene/";
    std::filesystem::create_directories(scene);
    std::filesystem::create_directories(dir / "out/deeper");
    for (const char* file : {"wood.png", "wood.bmp", "stone.bmp", "paper.jpeg", "cloth.tif"})
        qxtest::writefile(scene + file, "x");

    const struct {
        const char* texture;
        const char* output;  // below dir
        bool found;
        const char* uri;
        const char* note;
    } cases[] = {
        {"wood", "scene/", true, "wood.png", ""},  // the PNG wins over the BMP
        {"paper", "scene/", true, "paper.jpeg", ""},
        {"stone", "scene/", true, "", "a BMP texture is left out: glTF takes PNG and JPEG images only (stone.bmp)"},
        {"cloth", "scene/", true, "", "a TIFF texture is left out: glTF takes PNG and JPEG images only (cloth.tif)"},
        {"missing", "scene/", false, "", ""},
        {"wood", "out/deeper/", true, "../../scene/wood.png", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.texture) + " to " + c.output);
        qxxglmaterial_impexp material(qxstring("m"));
        qx_qxtexture_index_pair_impexp& other = material.texture_list.add();
        other.channel = qxstring("bump");
        other.name = qxstring("stone");
        qx_qxtexture_index_pair_impexp& diffuse = material.texture_list.add();
        diffuse.channel = qxstring("diffuse");
        diffuse.name = qxstring(c.texture);
        diffuse.repeat_t = true;
        zmd_gltfimage image;
        ASSERT_EQ(zmd_findtexture(material, scene, dir / c.output, image), c.found);
        if (!c.found) continue;
        EXPECT_EQ(image.uri, c.uri);
        EXPECT_EQ(image.note, c.note);
        EXPECT_FALSE(image.repeats);
        EXPECT_TRUE(image.repeatt);
    }
}

TEST(GltfNormals, WrittenOfUnitLength) {
    // One triangle in the z = 0 plane, counter-clockwise seen from +Z, and
    // one without area.
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 2, 2, 0};
    const std::vector<uint32_t> indices = {0, 1, 2, 3, 4, 5};
    const struct {
        const char* what;
        uint32_t vertex;
        float stored[3];
        float written[3];
    } cases[] = {
        {"unit stays", 0, {0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}},
        {"short, same direction", 1, {0, 0.5f, 0}, {0, 1, 0}},
        {"long, same direction", 2, {0, 0, -3}, {0, 0, -1}},
        {"zero: its face's", 1, {0, 0, 0}, {0, 0, 1}},
        {"rounding noise: its face's", 2, {3e-11f, -2e-11f, 0}, {0, 0, 1}},
        {"zero on a face without area", 4, {0, 0, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> normals(positions.size(), 0.0f);
        for (size_t i = 0; i < normals.size(); i += 3) normals[i + 2] = 1;
        for (int k = 0; k < 3; ++k) normals[3 * c.vertex + k] = c.stored[k];
        const bool unit = std::string(c.what) == "unit stays";
        EXPECT_EQ(zmd_unitnormals(positions, indices, normals), unit ? 0u : 1u);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(normals[3 * c.vertex + k], c.written[k], 1e-6);
    }
}
