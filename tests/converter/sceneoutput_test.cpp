// Scene assembly: materials from their lines, an object's geometries and
// what it loses, geometry names, the patch and its vertex format, the
// geometry's log line, saving with material ids, and the checked contracts.
#include "converter/sceneoutput.h"
#include "converter/scenesave.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/qxlog.h"
#include "tests/converter/converterrun.h"

namespace {

using namespace convertertest;

using qxtest::narrowed;

// Corners whose every value tells where it came from: corner i has
// position i00 i01 i02, normal i10 i11 i12, texture coordinates i40 i41.
qxslist<exportvertex> numberedcorners(uint64_t n) {
    qxslist<exportvertex> corners;
    for (uint64_t i = 0; i < n; ++i) {
        exportvertex& c = corners.add();
        // Corner 0 starts with position 0, which looks the same as a field left at zero, so checks
        // on single values are more telling on a later corner, such as corner 5 with 500 501 502.
        for (int k = 0; k < 3; ++k) c.position[k] = double(i * 100 + k);
        for (int k = 0; k < 3; ++k) c.normal[k] = double(i * 100 + 10 + k);
        for (int k = 0; k < 2; ++k) c.texcoord[k] = double(i * 100 + 40 + k);
    }
    return corners;
}

// The set points into the list and copies nothing, so the list must outlive it and must not grow
// while the set is in use. The division drops an incomplete last triangle: 36 corners give 12
// triangles, 37 would too.
cornerset all(const qxslist<exportvertex>& corners) {
    cornerset set;
    set.corners = corners.begin();
    set.numtriangles = corners.size() / 3;
    return set;
}

// What f logs, starting on a line of its own.
std::string loggedby(const std::function<void()>& f) {
    const qxstring history = qxlog::historycopy();
    // An unfinished line left by earlier logging would run into the first line of f. The newline
    // closes it and is logged before the mark is taken, so it is not part of the returned text.
    // The test for an empty history comes first because last() needs a character to read.
    if (!history.empty() && history.last() != '\n') qxlogf(qxht("test"), qxht("\n"));
    const uint64_t before = qxtest::logmark();
    f();
    return qxtest::loggedsince(before);
}

// Number 0 leaves the name bare, so an object with a single geometry keeps its own name. Two
// digits are a minimum width and not a limit: 1 is padded to 01, while 123 is written in full.
TEST(sceneoutput, GeometryNamesGetTwoDigitNumbers) {
    const qxstring name("obj");
    EXPECT_EQ(narrowed(geometryname(name, 0)), "obj");
    EXPECT_EQ(narrowed(geometryname(name, 1)), "obj01");
    EXPECT_EQ(narrowed(geometryname(name, 2)), "obj02");
    EXPECT_EQ(narrowed(geometryname(name, 10)), "obj10");
    EXPECT_EQ(narrowed(geometryname(name, 123)), "obj123");
}

TEST(sceneoutput, PatchWithAndWithoutTextureCoordinates) {
    const qxslist<exportvertex> corners = numberedcorners(36);
    const qxxglmaterial_impexp material;
    for (uint32_t mask : {1u, 0u}) {
        // Each pass needs a fresh patch, since buildpatch checks that the one it fills is empty.
        qxxglpatch_impexp patch;
        // The two counters are running totals that buildpatch adds to. Starting them at 5 and 7
        // tells adding from overwriting: 5 + 12 faces is 17, and 7 + 36 vertices is 43.
        uint64_t faces = 5, vertices = 7;
        buildpatch(all(corners), qxslist<uint32_t>(), &material, true, mask, 0, 0, faces, vertices, patch);
        EXPECT_EQ(patch.num_vertices, 36u);
        EXPECT_EQ(patch.num_faces, 12u);
        EXPECT_EQ(faces, 17u);
        EXPECT_EQ(vertices, 43u);
        ASSERT_EQ(patch.index_list.size(), 36u);
        // Corners are not merged into shared vertices, so the index list simply counts up from 0
        // to 35.
        for (uint32_t i = 0; i < 36; ++i) EXPECT_EQ(patch.index_list[i], i);
        EXPECT_EQ(patch.material_ref, &material);
        // buildpatch records the material as a pointer; the id that belongs to it is worked out
        // later, by savescene.
        EXPECT_EQ(patch.material_id, 0);
        // Position and normal take 3 doubles each and the first texture set 2 more, which gives 8
        // with the mask's lowest bit set and 6 without.
        const int32_t stride = mask ? 8 : 6;
        EXPECT_EQ(patch.vertex_format_size, stride);
        // Slot 0 is the position, 1 the normal, 2 and 3 the extras, and 4 to 7 the texture sets.
        // An absent attribute has size 0 and offset -1, because 0 is a real offset, that of the
        // position.
        const qxarray<int32_t, 8> sizes =
            mask ? qxarray<int32_t, 8>{3, 3, 0, 0, 2, 0, 0, 0} : qxarray<int32_t, 8>{3, 3, 0, 0, 0, 0, 0, 0};
        const qxarray<int32_t, 8> offsets =
            mask ? qxarray<int32_t, 8>{0, 3, -1, -1, 6, -1, -1, -1} : qxarray<int32_t, 8>{0, 3, -1, -1, -1, -1, -1, -1};
        for (int a = 0; a < 8; ++a) {
            EXPECT_EQ(patch.vertex_attrib_size[a], sizes[a]);
            EXPECT_EQ(patch.vertex_attrib_offset[a], offsets[a]);
        }
        ASSERT_EQ(patch.vertex_list.size(), 36u * stride);  // 288 and 216
        // corner 5: position 500 501 502, normal 510 511 512, then u v 540 541
        const double* v = patch.vertex_list.begin() + 5 * stride;
        EXPECT_EQ(v[0], 500);
        EXPECT_EQ(v[2], 502);
        EXPECT_EQ(v[3], 510);
        EXPECT_EQ(v[5], 512);
        if (mask) {
            EXPECT_EQ(v[6], 540);
            EXPECT_EQ(v[7], 541);
        }
    }
}

TEST(sceneoutput, EveryAttributeOfTheFormatInItsPlace) {
    const qxslist<exportvertex> corners = numberedcorners(3);
    qxxglpatch_impexp patch;
    uint64_t faces = 0, vertices = 0;
    qxslist<uint32_t> attributes;
    attributes.push(9);
    // The mask 0b1010 picks texture sets 1 and 3 and leaves out set 0. Normals are switched off,
    // and the two extras are 4 and 2 values wide. A null material is accepted here.
    const std::string log =
        loggedby([&] { buildpatch(all(corners), attributes, nullptr, false, 0b1010, 4, 2, faces, vertices, patch); });
    EXPECT_NE(log.find("gurdo-exporter"), std::string::npos);
    EXPECT_NE(log.find(" (nonormals)"), std::string::npos);
    // Any texture set in the mask is enough to keep the note away, even though set 0 is missing.
    EXPECT_EQ(log.find(" (notex)"), std::string::npos);
    // position 0-2, texture sets 1 and 3, extra 0 of 4 values, extra 1 of 2
    const qxarray<int32_t, 8> offsets{0, -1, 7, 11, -1, 3, -1, 5};
    for (int a = 0; a < 8; ++a) EXPECT_EQ(patch.vertex_attrib_offset[a], offsets[a]) << a;
    EXPECT_EQ(patch.vertex_format_size, 13);
    // Corners carry no extras and no texture sets but the first: those are
    // zero in every vertex.
    ASSERT_EQ(patch.vertex_list.size(), 3u * 13);
    // Corner 1 does have texture coordinates, 140 and 141, but they belong to set 0, which the
    // mask leaves out, so they must not turn up in sets 1 or 3.
    const double corner1[13] = {100, 101, 102, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 13; ++k) EXPECT_EQ(patch.vertex_list[13 + k], corner1[k]) << k;
    ASSERT_EQ(patch.face_attrib_list.size(), 1u);
    EXPECT_EQ(patch.face_attrib_list[0], 9u);
}

TEST(sceneoutput, ExportedGeometryAndItsLogLine) {
    qxxglscene_impexp scene;
    scene.addmaterial(qxstring("a"));
    scene.addmaterial(qxstring("b"));
    const qxslist<exportvertex> corners = numberedcorners(36);
    const std::string log = loggedby([&] {
        // The materials are given in the opposite order to the geometries, so that a geometry's
        // own number taken for its material index would be noticed at the end of the test.
        exportgeometry(qxstring("obj"), all(corners), false, 1, scene);
        exportgeometry(qxstring("obj01"), all(corners), true, 0, scene);
    });
    const std::string text = logtext(log);
    EXPECT_NE(text.find("object 00: (name=obj) (notex)  verts=36  faces=12\n"
                        "object 01: (name=obj01)  verts=36  faces=12\n"),
              std::string::npos)
        << log;
    ASSERT_EQ(scene.geometry_list.size(), 2u);
    const qxxglgeometry_impexp& g = scene.geometry_list[1];
    // The id is the geometry's place in the scene's list, the same number that its log line shows
    // as "object 01".
    EXPECT_EQ(g.id, 1);
    EXPECT_EQ(narrowed(g.name), "obj01");
    EXPECT_EQ(g.matrix, qxmatrix4d());
    EXPECT_EQ(g.matrix_local, qxmatrix4d());
    ASSERT_EQ(g.patch_list.size(), 1u);
    EXPECT_EQ(g.patch_list[0].vertex_list.size(), 288u);
    EXPECT_EQ(g.patch_list[0].material_ref, scene.material_list[0]);
    EXPECT_EQ(scene.geometry_list[0].patch_list[0].material_ref, scene.material_list[1]);
}

TEST(sceneoutput, MaterialLinesBecomeMaterialsWithTheirDiffuseTexture) {
    qxxglscene_impexp scene;
    mqomaterialline textured{qxstring("wood"), 1, 1, 1, 1, qxstring("wood_color")};
    mqomaterialline plain{qxstring("plain"), 1, 1, 1, 1, qxstring()};
    exportmaterial(textured, scene);
    exportmaterial(plain, scene);
    ASSERT_EQ(scene.material_list.size(), 2u);
    EXPECT_EQ(narrowed(scene.material_list[0]->name), "wood");
    ASSERT_EQ(scene.material_list[0]->texture_list.size(), 1u);
    EXPECT_EQ(narrowed(scene.material_list[0]->texture_list[0].channel), "diffuse");
    EXPECT_EQ(narrowed(scene.material_list[0]->texture_list[0].name), "wood_color");
    // A line with an empty texture name still becomes a material, but gets no texture entry at
    // all, not one with an empty name.
    EXPECT_TRUE(scene.material_list[1]->texture_list.empty());
}

// An object of one triangle per listed material index, on the unit square.
mqoobject objectwith(const char* name, std::initializer_list<int32_t> materials, uint32_t skippedfaces) {
    mqoobject object;
    object.name = qxstring(name);
    // The count is set by hand, as if faces had been dropped while reading; the object needs no
    // broken face for the loss to be reported.
    object.skippedfaces = skippedfaces;
    for (const meshposition& p : {meshposition{0, 0, 0}, meshposition{1, 0, 0}, meshposition{0, 1, 0}})
        object.vertices.push(p);
    const int32_t vertex[3] = {0, 1, 2};
    const float uv[6] = {};
    // addface extends the corners and the face materials together, which keeps the three corners
    // per material that exportobject checks. The index m is stored unchecked, so callers can pass
    // -1 or one past the scene's materials. All texture coordinates are zero, and geometries made
    // from these objects are logged with (notex).
    for (int32_t m : materials) addface(object.vertices, 3, vertex, m, uv, object.corners, object.facematerials);
    return object;
}

TEST(sceneoutput, ObjectReportsItsLossesThenOneGeometryPerMaterialInOrder) {
    qxxglscene_impexp scene;
    scene.addmaterial(qxstring("a"));
    scene.addmaterial(qxstring("b"));
    // With two materials in the scene, -1 and 2 match none, which makes the 2 lost triangles.
    // Material 0 has one triangle and material 1 has two, hence 3 and 6 vertices. The first
    // triangle uses material 1, yet material 0 is exported first and gets the bare name: the order
    // is that of the material indices, not of first use.
    mqoobject object = objectwith("o", {1, -1, 0, 1, 2}, 4);
    const std::string log = logtext(loggedby([&] { exportobject(object, scene); }));
    EXPECT_EQ(log,
              "ERROR:  (object 'o': 4 faces refer to missing vertices and were skipped)\n"
              "ERROR:  (object 'o': 2 triangles have no material and were not exported)\n"
              "object 00: (name=o) (notex)  verts=3  faces=1\n"
              "object 01: (name=o01) (notex)  verts=6  faces=2\n");
    ASSERT_EQ(scene.geometry_list.size(), 2u);
    EXPECT_EQ(scene.geometry_list[0].patch_list[0].material_ref, scene.material_list[0]);
    EXPECT_EQ(scene.geometry_list[1].patch_list[0].material_ref, scene.material_list[1]);

    // Without triangles only the losses are told.
    mqoobject empty = objectwith("e", {}, 2);
    // A loss with a count of zero is not mentioned, so there is no line about triangles without a
    // material.
    EXPECT_EQ(logtext(loggedby([&] { exportobject(empty, scene); })),
              "ERROR:  (object 'e': 2 faces refer to missing vertices and were skipped)\n");
    EXPECT_EQ(scene.geometry_list.size(), 2u);
}

TEST(sceneoutput, SaveResolvesMaterialIdsAndWritesBothFiles) {
    const fs::path folder = scratch("sceneoutput_save");
    qxxglscene_impexp scene;
    scene.addmaterial(qxstring("a"));
    scene.addmaterial(qxstring("unused"));
    scene.addmaterial(qxstring("c"));
    const qxslist<exportvertex> corners = numberedcorners(3);
    exportgeometry(qxstring("g"), all(corners), false, 2, scene);
    exportgeometry(qxstring("h"), all(corners), false, 0, scene);
    qxxglmaterial_impexp stranger;  // not in the scene's list
    exportgeometry(qxstring("k"), all(corners), false, 0, scene);
    // exportgeometry accepts only an index within the scene's list, so the patch is first exported
    // with a valid one and its pointer is redirected afterwards.
    scene.geometry_list[2].patch_list[0].material_ref = &stranger;

    const qxstring binary(fs::path(folder / "s.zmd").c_str());
    const qxstring text(fs::path(folder / "s.zmd.txt").c_str());
    EXPECT_TRUE(savescene(scene, binary, text));
    // Saving changes the scene: each patch's pointer is looked up in the material list and its
    // position stored as the id. The unused material in the middle keeps its place, so "c" is 2
    // and not 1. A pointer that is not found gives -1 and does not make the save fail.
    EXPECT_EQ(scene.geometry_list[0].patch_list[0].material_id, 2);
    EXPECT_EQ(scene.geometry_list[1].patch_list[0].material_id, 0);
    EXPECT_EQ(scene.geometry_list[2].patch_list[0].material_id, -1);
    const std::string dump = readfile(folder / "s.zmd.txt");
    EXPECT_NE(dump.find("<[int32][material_id][-1]>"), std::string::npos);
    // The three materials of the list are written, the unused one included; the stranger is not
    // added to them.
    EXPECT_EQ(countof(dump, "<[qxxglmaterial_impexp][element]"), 3u);
    EXPECT_GT(fs::file_size(folder / "s.zmd"), 0u);

    // no text name: only the binary file
    const qxstring other(fs::path(folder / "t.zmd").c_str());
    EXPECT_TRUE(savescene(scene, other, qxstring()));
    EXPECT_TRUE(fs::exists(folder / "t.zmd"));

    // a folder in the way of both: each failure is logged, the result false
    fs::create_directory(folder / "x.zmd");
    fs::create_directory(folder / "x.zmd.txt");
    const qxstring xb(fs::path(folder / "x.zmd").c_str()), xt(fs::path(folder / "x.zmd.txt").c_str());
    // Starting from true shows that the false checked below came from savescene.
    bool saved = true;
    const std::string log = loggedby([&] { saved = savescene(scene, xb, xt); });
    EXPECT_FALSE(saved);
    EXPECT_NE(log.find("ERROR:  (could not write '" + (folder / "x.zmd.txt").string() + "')\n"), std::string::npos);
    EXPECT_NE(log.find("ERROR:  (could not write '" + (folder / "x.zmd").string() + "')\n"), std::string::npos);
}

#if defined(QX_ASSERTS)
// EXPECT_DEATH runs its statement in a child process, so the scene and the counters here are
// unchanged from one check to the next.
TEST(sceneoutputDeathTest, BrokenContractsAreCaught) {
    qxxglscene_impexp scene;
    scene.addmaterial(qxstring("only"));
    const qxslist<exportvertex> corners = numberedcorners(3);
    // Index 1 is the first one out of range for a single material. exportobject sorts such
    // triangles out beforehand, whereas a direct call must pass a valid index.
    EXPECT_DEATH(exportgeometry(qxstring("g"), all(corners), false, 1, scene), "material < scene.material_list");

    qxxglpatch_impexp used;
    // Filling the index list alone is enough to break the contract, although the text of the check
    // begins with the vertex list.
    used.index_list.push(0);
    uint64_t faces = 0, vertices = 0;
    EXPECT_DEATH(buildpatch(all(corners), qxslist<uint32_t>(), nullptr, true, 1, 0, 0, faces, vertices, used),
                 "check failed: patch.vertex_list.empty");

    mqoobject object = objectwith("o", {0}, 0);
    // Now two materials stand against three corners, which are one triangle.
    object.facematerials.push(0);  // a material without its triangle
    EXPECT_DEATH(exportobject(object, scene), "check failed: object.corners.size");
}
#endif

}  // namespace
