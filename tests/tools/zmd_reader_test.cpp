// The reader library of include/gurdo/zmd.h against gurdo_zmd: the same
// scene as info lists, the same status lines as verify, keys given as
// bytes, roots that are not scenes, the memory budget, and no output; every
// member of the scene model handed out, and files read from memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <regex>
#include <span>
#include <vector>

#include "gurdo/zmd.h"
#include "gurdo_zmd_testing.h"
#include "reflection/qxblocklayout.h"
#include "reflection/qxproperties.h"
#include "scene/qxxglexport.h"
#include "scenerewrite.h"
#include "tests/converter/nativenamemodels.h"
#include "tests/support/shareddata.h"
#include "zmd_reader_testing.h"

using namespace gurdotest;
namespace fs = std::filesystem;

namespace {

// verify's line as the library gives it: the hint names the library's
// option, which its callers set, not the command line's.
std::string libraryline(std::string line) {
    const size_t hint = line.find("--key-file");
    return hint == std::string::npos ? line : line.replace(hint, 10, "zmd_options::key");
}

// Paths within the arguments must already be quoted by the caller.
runresult zmd(const std::string& arguments) { return run(quote(inspector) + " " + arguments); }

// What verify says of one file, without the "PATH: " before it.
std::string verifyline(const std::string& path) {
    // Drops one newline and then the path with its colon and space: "/t/a.zmd: whole" loses 8 + 2
    // characters and leaves "whole". The minimum keeps substr from throwing when the output is
    // shorter than that.
    std::string line = zmd("verify " + quote(path)).output;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line.substr(std::min(line.size(), path.size() + 2));
}

// The converter's bundled example: textures in three channels, two materials.
std::string convertexample(const std::string& dir) {
    // The model and its two pictures are copied into the scratch folder, and the converter runs
    // there, so the output lands beside them and the source tree stays untouched.
    for (const char* f : {"example.mqo", "crate_normal.png", "crate_specular.bmp"}) {
        fs::copy_file(fs::path(QX_SOURCE_DIR) / "examples" / f, fs::path(dir) / f);
    }
    run("cd " + quote(dir) + " && " + quote(converter) + " example 100");
    return dir + "/example.zmd";
}

class ZmdReader : public ::testing::Test {
protected:
    // A fixture object is built anew for each test, so naming the folder after the running test
    // keeps the tests' files apart.
    std::string dir =
        scratchdir(std::string("reader.") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

}  // namespace

// Material lines as info prints them, and its totals, from the library's
// plain data; the patches' data must be whole and its indices in range.
TEST_F(ZmdReader, ReadsWhatInfoLists) {
    const std::string path = convertexample(dir);
    const gurdo::zmd_result r = gurdo::zmd_read(path.c_str());
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.message, "whole");
    const std::string info = zmd("info " + quote(path)).output;

    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(r.scene.materials.empty());
    for (size_t m = 0; m < r.scene.materials.size(); ++m) {
        std::string line = "    " + std::to_string(m) + "  " + r.scene.materials[m].name;
        for (const auto& t : r.scene.materials[m].textures) line += "  " + t.channel + "=" + t.texture;
        if (r.scene.materials[m].textures.empty()) line += "  no textures";
        // The newline is part of the search, so a line of info that carries on with more text does
        // not count as a match.
        EXPECT_NE(info.find(line + "\n"), std::string::npos) << line << "\n" << info;
    }
    uint64_t patches = 0, vertices = 0, triangles = 0;
    for (const gurdo::zmd_geometry& g : r.scene.geometries) {
        EXPECT_NE(info.find("  " + g.name + "\n"), std::string::npos) << g.name;
        for (const gurdo::zmd_patch& p : g.patches) {
            ++patches;
            vertices += p.vertexcount;
            triangles += p.indices.size() / 3;
            // This stops the test before a stride of 0 could make the size check below pass on an
            // empty patch.
            ASSERT_GT(p.format.stride, 0u);
            // The stride counts floats, not bytes. Widening before the multiplication keeps the
            // product from wrapping at 32 bits.
            EXPECT_EQ(p.vertices.size(), uint64_t(p.vertexcount) * p.format.stride);
            EXPECT_EQ(p.indices.size() % 3, 0u);
            // Indices count from the patch's own first vertex, so the limit is this patch's vertex
            // count and not the running total.
            EXPECT_TRUE(std::all_of(p.indices.begin(), p.indices.end(), [&](uint32_t i) { return i < p.vertexcount; }));
            ASSERT_FALSE(p.format.attributes.empty());
            EXPECT_EQ(p.format.attributes[0].name, "position");
            EXPECT_EQ(p.format.attributes[0].size, 3u);
            // An attribute that ended past the stride would reach into the next vertex.
            for (const auto& a : p.format.attributes) EXPECT_LE(a.offset + a.size, p.format.stride) << a.name;
        }
    }
    const std::string totals = "  geometries  " + std::to_string(r.scene.geometries.size()) + ", " +
                               std::to_string(patches) + " patches, " + std::to_string(vertices) + " vertices, " +
                               std::to_string(triangles) + " faces\n";
    EXPECT_NE(info.find(totals), std::string::npos) << totals << info;
}

TEST_F(ZmdReader, StatusLinesAreVerifys) {
    const std::string good = convert(dir, "cube", cubemqo(30));
    ASSERT_FALSE(good.empty());
    const std::string bytes = readfile(good);
    const auto flipped = [&](size_t at) {
        std::string b = bytes;
        b[at] ^= 0x10;
        return b;
    };
    fs::create_directory(dir + "/folder.zmd");
    const struct {
        const char* name;
        const char* bytes;  // null: leave the path as it is
        std::string content;
        bool unreadable;
    } cases[] = {
        {"head.zmd", "", flipped(3), false}, {"payload.zmd", "", flipped(260), false},
        {"empty.zmd", "", "", false},        {"half.zmd", "", bytes.substr(0, bytes.size() / 2), false},
        {"missing.zmd", nullptr, "", true},  {"folder.zmd", nullptr, "", true},
    };
    for (const auto& c : cases) {
        const std::string path = dir + "/" + c.name;
        if (c.bytes) writefile(path, c.content);
        const gurdo::zmd_result r = gurdo::zmd_read(path.c_str());
        EXPECT_EQ(r.message, libraryline(verifyline(path))) << c.name;
        EXPECT_NE(r.status, gurdo::zmd_status::ok) << c.name;
        EXPECT_EQ(r.status == gurdo::zmd_status::unreadable, c.unreadable) << c.name;
        EXPECT_TRUE(r.scene.materials.empty() && r.scene.geometries.empty()) << c.name;
    }
    EXPECT_STREQ(gurdo::zmd_statusname(static_cast<gurdo::zmd_status>(99)), "unknown");
}

TEST_F(ZmdReader, KeyIsGivenAsBytes) {
    const std::string plain = convert(dir, "cube", cubemqo(30));
    ASSERT_FALSE(plain.empty());
    const std::string keyed = dir + "/keyed.zmd";
    rewritescene(plain, keyed, qxpropertymode_lzham, "sesame");
    const std::string expected = describe(gurdo::zmd_read(plain.c_str()));

    const gurdo::zmd_result nokey = gurdo::zmd_read(keyed.c_str());
    EXPECT_EQ(nokey.status, gurdo::zmd_status::keyneeded);
    EXPECT_NE(verifyline(keyed).find("--key-file"), std::string::npos);
    EXPECT_EQ(nokey.message, libraryline(verifyline(keyed)));

    gurdo::zmd_options options;
    options.key = "sesame";
    options.keylength = 6;
    EXPECT_EQ(describe(gurdo::zmd_read(keyed.c_str(), options)), expected);

    options.keylength = 5;  // "sesam"
    EXPECT_FALSE(gurdo::zmd_read(keyed.c_str(), options).ok());
}

TEST_F(ZmdReader, RootsThatAreNoScenesAndTheBudget) {
    const std::string cube = convert(dir, "cube", cubemqo(30));
    ASSERT_FALSE(cube.empty());
    gurdo::zmd_options tight;
    tight.maxmemory = 1000;
    const gurdo::zmd_result over = gurdo::zmd_read(cube.c_str(), tight);
    EXPECT_EQ(over.status, gurdo::zmd_status::overbudget);
    EXPECT_TRUE(over.message.starts_with("not read: reading it would take about ")) << over.message;
    EXPECT_TRUE(over.message.ends_with("(zmd_options::maxmemory raises it)")) << over.message;
    EXPECT_TRUE(over.scene.geometries.empty());

    qxxglmaterial_impexp material(qxstring("lonely"));
    const std::string lonely = dir + "/material.zmd";
    qxpropertywriter writer;
    ASSERT_TRUE(qxwriteproperties(writer, qxstring(lonely.c_str()), {qxtypeof<qxxglmaterial_impexp>(), &material},
                                  qxpropertymode_lzham, qxstring()));
    const gurdo::zmd_result r = gurdo::zmd_read(lonely.c_str());
    EXPECT_EQ(r.status, gurdo::zmd_status::notascene);
    EXPECT_EQ(r.message, "whole, but its root is a qxxglmaterial_impexp, not a scene");
}

// The first use, on a damaged file, from inside the caller's folder.
TEST_F(ZmdReader, PrintsNothingAndWritesNoLogFile) {
    writefile(dir + "/bad.zmd", "not a scene file");
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const gurdo::zmd_result r = gurdo::zmd_read("bad.zmd");
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    fs::current_path(before);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(out + err, "");
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"bad.zmd"});
    EXPECT_STREQ(gurdo::zmd_version(), QX_TEST_VERSION);
    EXPECT_STREQ(GURDO_ZMD_VERSION, gurdo::zmd_version());
    EXPECT_EQ(std::to_string(GURDO_ZMD_VERSION_MAJOR) + "." + std::to_string(GURDO_ZMD_VERSION_MINOR) + "." +
                  std::to_string(GURDO_ZMD_VERSION_PATCH),
              GURDO_ZMD_VERSION);
}

// Names in the modeller's own language: the library hands out the bytes
// the file stores, info prints them as they are, and dump writes the same
// bytes as the converter's .zmd.txt.
TEST_F(ZmdReader, NamesComeOutAsTheModelsBytes) {
    for (const convertertest::nativenames* n : {&convertertest::shiftjisnames, &convertertest::utf8names}) {
        SCOPED_TRACE(n->encoding);
        const std::string folder = dir + "/" + n->encoding;
        fs::create_directories(folder);
        writefile(folder + "/" + n->golem + "_normal.png", "normal");
        const std::string path = convert(folder, "model", convertertest::nativenamemodel(*n), "100");
        ASSERT_FALSE(path.empty());

        const gurdo::zmd_result r = gurdo::zmd_read(path.c_str());
        ASSERT_TRUE(r.ok()) << r.message;
        ASSERT_EQ(r.scene.materials.size(), 2u);
        EXPECT_EQ(r.scene.materials[0].name, n->tank);
        EXPECT_EQ(r.scene.materials[1].name, n->warship);
        ASSERT_EQ(r.scene.materials[0].textures.size(), 2u);
        EXPECT_EQ(r.scene.materials[0].textures[1].channel, "normal");
        EXPECT_EQ(r.scene.materials[0].textures[1].texture, n->golem + "_normal");
        ASSERT_EQ(r.scene.geometries.size(), 2u);
        EXPECT_EQ(r.scene.geometries[0].name, n->body);

        const std::string info = zmd("info " + quote(path)).output;
        for (const std::string& line :
             {"    0  " + n->tank + "  diffuse=" + n->golem + "_color  normal=" + n->golem + "_normal\n",
              "    1  " + n->warship + "  no textures\n", "  " + n->body + "\n"})
            EXPECT_NE(info.find(line), std::string::npos) << line << "\nin\n" << info;

        const std::string text = readfile(folder + "/model.zmd.txt");
        EXPECT_NE(text.find("[" + convertertest::unitsasutf8(n->tank) + "]"), std::string::npos);
        EXPECT_TRUE(zmd("dump " + quote(path)).output == text) << "dump differs from model.zmd.txt";
    }
}

// Every member of the scene model comes out, each in its own field: a
// scene with no member at its default, written and read back.
TEST_F(ZmdReader, HandsOutEveryStoredMember) {
    qxxglscene_impexp scene;
    qxxglmaterial_impexp* material = scene.addmaterial(qxstring("steel"));
    material->shader_hint = qxstring("metal");
    qx_qxtexture_index_pair_impexp binding;
    binding.channel = qxstring("bump");
    binding.name = qxstring("dents.bmp");
    binding.repeat_s = true;
    binding.uvscaling = 2.5f;
    material->texture_list.push(binding);
    binding.channel = qxstring("diffuse");
    binding.repeat_s = false;
    binding.repeat_t = true;
    material->texture_list.push(binding);
    qx_shader_fixed_uniform_impexp uniform;
    uniform.uniform_name = qxstring("tint");
    for (float v : {0.25f, 0.5f, -1.0f}) uniform.value_list.push(v);
    material->uniform_list.push(uniform);

    qxmatrix4d world, local;
    for (uint32_t i = 0; i < 16; ++i) {
        world[i] = 100.0 + i;
        local[i] = -0.5 * i;
    }
    qxxglgeometry_impexp geometry(7, qxstring("hull"), world, local);
    qxxglpatch_impexp patch;
    patch.num_vertices = 3;
    patch.num_faces = 1;
    patch.vertex_format_size = 4;
    patch.vertex_attrib_size[0] = 3;
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[4] = 2;  // does not fit in the vertex: not in format, but stored
    patch.vertex_attrib_offset[4] = 3;
    for (int i = 0; i < 12; ++i) patch.vertex_list.push(0.5 * i);
    for (uint32_t i : {0u, 2u, 1u}) patch.index_list.push(i);
    patch.face_attrib_list.push(42u);
    patch.material_id = 0;
    geometry.patch_list.push(patch);
    scene.geometry_list.push(geometry);

    qxxglgeometry_reference_impexp reference;
    reference.name = qxstring("hull again");
    reference.matrix = local;
    reference.ref_id = 7;
    reference.ref_name = qxstring("hull");
    scene.reference_geometry_list.push(reference);
    qxxglgeometry_virtual_impexp marker;
    marker.name = qxstring("camera");
    marker.matrix = world;
    scene.virtual_geometry_list.push(marker);

    const std::string path = dir + "/members.zmd";
    qxpropertywriter writer;
    ASSERT_TRUE(qxwriteproperties(writer, qxstring(path.c_str()), {qxtypeof<qxxglscene_impexp>(), &scene},
                                  qxpropertymode_lzham, qxstring()));
    const gurdo::zmd_result r = gurdo::zmd_read(path.c_str());
    ASSERT_TRUE(r.ok()) << r.message;

    ASSERT_EQ(r.scene.materials.size(), 1u);
    const gurdo::zmd_material& m = r.scene.materials[0];
    EXPECT_EQ(m.shaderhint, "metal");
    ASSERT_EQ(m.textures.size(), 2u);
    const struct {
        const char* channel;
        bool s, t;
    } bindings[] = {{"bump", true, false}, {"diffuse", false, true}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(m.textures[i].channel, bindings[i].channel);
        EXPECT_EQ(m.textures[i].texture, "dents.bmp");
        EXPECT_EQ(m.textures[i].repeat_s, bindings[i].s) << i;
        EXPECT_EQ(m.textures[i].repeat_t, bindings[i].t) << i;
        EXPECT_EQ(m.textures[i].uvscaling, 2.5f);
    }
    ASSERT_EQ(m.uniforms.size(), 1u);
    EXPECT_EQ(m.uniforms[0].name, "tint");
    EXPECT_EQ(m.uniforms[0].values, (std::vector<float>{0.25f, 0.5f, -1.0f}));

    ASSERT_EQ(r.scene.geometries.size(), 1u);
    const gurdo::zmd_geometry& g = r.scene.geometries[0];
    EXPECT_EQ(g.id, 7);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(g.matrix[i], world[i]) << i;
        EXPECT_EQ(g.localmatrix[i], local[i]) << i;
    }
    ASSERT_EQ(g.patches.size(), 1u);
    const gurdo::zmd_patch& p = g.patches[0];
    EXPECT_EQ(p.faceattributes, std::vector<uint32_t>{42u});
    EXPECT_EQ(p.stored.vertices, 3u);
    EXPECT_EQ(p.stored.faces, 1u);
    EXPECT_EQ(p.stored.stride, 4);
    EXPECT_EQ(p.stored.attributesize, (std::array<int32_t, 8>{3, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(p.stored.attributeoffset, (std::array<int32_t, 8>{0, 0, 0, 0, 3, 0, 0, 0}));
    ASSERT_EQ(p.format.attributes.size(), 1u);
    EXPECT_EQ(p.vertexcount, 3u);

    ASSERT_EQ(r.scene.references.size(), 1u);
    EXPECT_EQ(r.scene.references[0].name, "hull again");
    EXPECT_EQ(r.scene.references[0].geometryid, 7);
    EXPECT_EQ(r.scene.references[0].geometryname, "hull");
    EXPECT_EQ(r.scene.references[0].matrix, g.localmatrix);
    ASSERT_EQ(r.scene.markers.size(), 1u);
    EXPECT_EQ(r.scene.markers[0].name, "camera");
    EXPECT_EQ(r.scene.markers[0].matrix, g.matrix);

    // A converted model: its geometries placed where they are, at the identity.
    const gurdo::zmd_result converted = gurdo::zmd_read(convertexample(dir).c_str());
    ASSERT_TRUE(converted.ok()) << converted.message;
    for (const gurdo::zmd_geometry& c : converted.scene.geometries) {
        EXPECT_EQ(c.matrix, gurdo::zmd_identity) << c.name;
        EXPECT_EQ(c.localmatrix, gurdo::zmd_identity) << c.name;
    }
}

// A file's bytes in memory read as the file: whole, damaged, keyed, over
// the budget and empty, through the pointer and through a span.
TEST_F(ZmdReader, BytesInMemoryReadAsTheFile) {
    const std::string cube = convert(dir, "cube", cubemqo(30));
    ASSERT_FALSE(cube.empty());
    const std::string keyed = dir + "/keyed.zmd";
    rewritescene(cube, keyed, qxpropertymode_lzham, "sesame");
    const std::string bytes = readfile(cube);
    std::string flipped = bytes;
    flipped[260] ^= 0x10;
    writefile(dir + "/flipped.zmd", flipped);
    writefile(dir + "/half.zmd", bytes.substr(0, bytes.size() / 2));
    writefile(dir + "/empty.zmd", "");

    gurdo::zmd_options none, key, tight;
    key.key = "sesame";
    key.keylength = 6;
    tight.maxmemory = 1000;
    const struct {
        std::string path;
        const gurdo::zmd_options& options;
        gurdo::zmd_status status;
    } cases[] = {
        {cube, none, gurdo::zmd_status::ok},
        {dir + "/flipped.zmd", none, gurdo::zmd_status::badcompressedchecksum},
        {dir + "/half.zmd", none, gurdo::zmd_status::badfileblock},
        {dir + "/empty.zmd", none, gurdo::zmd_status::badfileblock},
        {keyed, none, gurdo::zmd_status::keyneeded},
        {keyed, key, gurdo::zmd_status::ok},
        {cube, tight, gurdo::zmd_status::overbudget},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string fromfile = describe(gurdo::zmd_read(c.path.c_str(), c.options));
        const std::string held = readfile(c.path);
        const gurdo::zmd_result frommemory = gurdo::zmd_read(held.data(), held.size(), c.options);
        EXPECT_EQ(frommemory.status, c.status) << frommemory.message;
        EXPECT_EQ(describe(frommemory), fromfile);
        const std::vector<std::byte> copy(reinterpret_cast<const std::byte*>(held.data()),
                                          reinterpret_cast<const std::byte*>(held.data()) + held.size());
        EXPECT_EQ(describe(gurdo::zmd_read(std::span<const std::byte>(copy), c.options)), fromfile);
    }
    EXPECT_EQ(describe(gurdo::zmd_read(nullptr, 0)), describe(gurdo::zmd_read((dir + "/empty.zmd").c_str())));
}
