// Gathering a scene's triangles for the preview: what the converter writes
// becomes triangles with corner normals; patches without normals are drawn
// flat; malformed patches from a file are left out, never read past.
#include <gtest/gtest.h>

#include "tools/zmd_scenemesh.h"

namespace {

// A patch in the converter's layout without texture coordinates:
// position at 0, normal at 3, six values per vertex.
qxxglpatch_impexp trianglepatch(int32_t material) {
    qxxglpatch_impexp p;
    // Three vertices of position then normal: (0,0,0), (1,0,0) and (0,1,0), all with the normal
    // (0,0,1).
    const double v[18] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1};
    p.vertex_list.append(v, 18);
    const uint32_t i[3] = {0, 1, 2};
    p.index_list.append(i, 3);
    p.num_vertices = 3;
    p.num_faces = 1;
    p.material_id = material;
    // Sizes and offsets count values, not bytes: vertex n starts at value 6n of the list.
    p.vertex_format_size = 6;
    // Size 0 with offset -1 marks an attribute as absent. All eight slots are set that way first,
    // then slot 0 becomes the position and slot 1 the normal.
    for (int k = 0; k < 8; ++k) {
        p.vertex_attrib_size[k] = 0;
        p.vertex_attrib_offset[k] = -1;
    }
    p.vertex_attrib_size[0] = 3;
    p.vertex_attrib_offset[0] = 0;
    p.vertex_attrib_size[1] = 3;
    p.vertex_attrib_offset[1] = 3;
    return p;
}

}  // namespace

TEST(SceneMesh, GathersEveryPatchOfEveryGeometry) {
    qxxglscene_impexp scene;
    scene.geometry_list.add().patch_list.push(trianglepatch(0));
    qxxglgeometry_impexp& second = scene.geometry_list.add();
    second.patch_list.push(trianglepatch(3));
    // A material of -1 has to come through unchanged, as checked below.
    second.patch_list.push(trianglepatch(-1));

    zmd_scenecounts counts;
    const preview_mesh mesh = zmd_meshfromscene(scene, counts);
    EXPECT_EQ(counts.geometries, 2u);
    EXPECT_EQ(counts.patches, 3u);
    EXPECT_EQ(counts.triangles, 3u);
    EXPECT_EQ(counts.flatpatches, 0u);
    ASSERT_EQ(mesh.triangles.size(), 3u);
    // Triangles keep the order of geometries and their patches, so index 1 is the first patch of
    // the second geometry.
    EXPECT_EQ(mesh.triangles[1].material, 3);
    EXPECT_EQ(mesh.triangles[2].material, -1);
    const preview_triangle& t = mesh.triangles[0];
    EXPECT_TRUE(t.hasnormals);
    // These values prove the stride: vertex 1 starts at value 6 and vertex 2 at value 12, so its y
    // is value 13 and its normal's z is value 17.
    EXPECT_EQ(t.position[1].x, 1.0f);
    EXPECT_EQ(t.position[2].y, 1.0f);
    EXPECT_EQ(t.normal[2].z, 1.0f);
}

TEST(SceneMesh, PatchWithoutNormalsIsDrawnFlat) {
    // No normal at all, too few components, a normal that would end at 4 + 3 = 7 in a vertex of
    // six values, and a negative offset. Each costs the patch its normals but not its triangle.
    for (auto [size, offset] : {std::pair{0, -1}, std::pair{2, 3}, std::pair{3, 4}, std::pair{3, -1}}) {
        qxxglscene_impexp scene;
        qxxglpatch_impexp p = trianglepatch(0);
        p.vertex_attrib_size[1] = size;
        p.vertex_attrib_offset[1] = offset;
        scene.geometry_list.add().patch_list.push(std::move(p));
        zmd_scenecounts counts;
        const preview_mesh mesh = zmd_meshfromscene(scene, counts);
        ASSERT_EQ(mesh.triangles.size(), 1u);
        EXPECT_FALSE(mesh.triangles[0].hasnormals);
        EXPECT_EQ(counts.flatpatches, 1u);
    }
}

TEST(SceneMesh, MalformedPatchesAreLeftOut) {
    struct damage {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*apply)(qxxglpatch_impexp&);
        uint64_t skippedpatches, skippedtriangles, triangles;
    };
    // A broken layout drops the whole patch and its triangle is not counted as skipped; a bad
    // index or missing vertex data drops just the triangle. With 17 values, vertex 2 lacks value
    // 17, the end of its normal. At nine values per vertex, the 18 present hold two vertices and
    // index 2 falls outside. A fourth index makes no whole face and is ignored.
    const damage cases[] = {
        {"format size 0", [](qxxglpatch_impexp& p) { p.vertex_format_size = 0; }, 1, 0, 0},
        {"negative format size", [](qxxglpatch_impexp& p) { p.vertex_format_size = -6; }, 1, 0, 0},
        {"no position", [](qxxglpatch_impexp& p) { p.vertex_attrib_size[0] = 0; }, 1, 0, 0},
        {"position past the vertex", [](qxxglpatch_impexp& p) { p.vertex_attrib_offset[0] = 4; }, 1, 0, 0},
        {"index past the vertices", [](qxxglpatch_impexp& p) { p.index_list[2] = 3; }, 0, 1, 0},
        {"huge index", [](qxxglpatch_impexp& p) { p.index_list[0] = 0xffffffffu; }, 0, 1, 0},
        {"vertex list cut short", [](qxxglpatch_impexp& p) { p.vertex_list.count = 17; }, 0, 1, 0},
        {"index list not whole faces", [](qxxglpatch_impexp& p) { p.index_list.push(0); }, 0, 0, 1},
        {"wide format", [](qxxglpatch_impexp& p) { p.vertex_format_size = 9; }, 0, 1, 0},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        qxxglscene_impexp scene;
        // Each case damages a fresh patch, so the faults cannot add up.
        qxxglpatch_impexp p = trianglepatch(0);
        d.apply(p);
        scene.geometry_list.add().patch_list.push(std::move(p));
        zmd_scenecounts counts;
        const preview_mesh mesh = zmd_meshfromscene(scene, counts);
        EXPECT_EQ(counts.skippedpatches, d.skippedpatches);
        EXPECT_EQ(counts.skippedtriangles, d.skippedtriangles);
        EXPECT_EQ(counts.triangles, d.triangles);
        EXPECT_EQ(mesh.triangles.size(), d.triangles);
    }
}
