// Mesh building: triangles from faces, face normals and the grouping of
// triangles by material.
#include "converter/meshbuild.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <random>
#include <tuple>
#include <vector>

#include "meshfaces.h"

namespace {

using namespace meshfaces;

TEST(meshbuild, QuadBecomesTwoTrianglesWithReversedCorners) {
    const auto v = positions({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    mesh m;
    face(v, m, {0, 1, 2, 3}, 7, {0, 0, 1.5f, 1.0f, 2.5f, 0.25f, 0, 1});
    ASSERT_EQ(m.corners.size(), 6u);
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_EQ(m.materials[0], 7);
    EXPECT_EQ(m.materials[1], 7);
    // (V3, V2, V1) and (V0, V3, V1)
    const int expected[6] = {3, 2, 1, 0, 3, 1};
    for (int i = 0; i < 6; ++i) {
        const meshposition& p = v[expected[i]];
        EXPECT_EQ(pos(m.corners[i])[0], p.x) << i;
        EXPECT_EQ(pos(m.corners[i])[1], p.y) << i;
        EXPECT_EQ(pos(m.corners[i])[2], p.z) << i;
        EXPECT_EQ(nrm(m.corners[i])[0], 0.0);
        EXPECT_EQ(nrm(m.corners[i])[1], 0.0);
        EXPECT_EQ(nrm(m.corners[i])[2], -1.0);
    }
    // Each corner keeps the pair written for its vertex, reduced once:
    // 1.5 -> 0.5, 1.0 stays, 2.5 -> 1.5.
    const double* uv1 = m.corners[2].texcoord;  // V1
    EXPECT_EQ(uv1[0], 0.5);
    EXPECT_EQ(uv1[1], 1.0);
    const double* uv2 = m.corners[1].texcoord;  // V2
    EXPECT_EQ(uv2[0], 1.5);
    EXPECT_EQ(uv2[1], double(0.25f));
    const double* uv3 = m.corners[0].texcoord;  // V3
    EXPECT_EQ(uv3[0], 0.0);
    EXPECT_EQ(uv3[1], 1.0);
}

TEST(meshbuild, TriangleCornersReversedAndDegenerateNormalIsZero) {
    const auto v = positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    mesh m;
    face(v, m, {0, 1, 2}, 1);
    EXPECT_EQ(pos(m.corners[0])[1], 1.0);  // V2 first
    EXPECT_EQ(nrm(m.corners[0])[2], -1.0);
    face(v, m, {0, 1, 3}, 1);  // V1 and V3 coincide
    for (int i = 3; i < 6; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(nrm(m.corners[i])[k], 0.0);
}

TEST(meshbuild, TrianglesGroupedByMaterial) {
    const auto v = positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    mesh m;
    face(v, m, {0, 1, 2}, 2, {0, 0, 0, 0, 0.5f, 0});                    // first corner (V2) has u: textured
    face(v, m, {0, 1, 2, 3}, 0, {0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0});  // first corners V3, V0 are (0, 0)
    face(v, m, {0, 1, 2}, -1);
    face(v, m, {0, 1, 2}, 5);  // past the three materials
    face(v, m, {1, 2, 3}, 2);
    for (uint32_t materials : {3u, 1000u}) {  // a bucket per material, and the sorted path
        materialbuckets b;
        bucketbymaterial(m.corners, m.materials, materials, b);
        if (materials == 3) {
            EXPECT_EQ(b.unassigned, 2u);
            ASSERT_EQ(b.runs.size(), 2u);
        } else {
            EXPECT_EQ(b.unassigned, 1u);
            ASSERT_EQ(b.runs.size(), 3u);
            EXPECT_EQ(b.runs[2].material, 5u);
        }
        EXPECT_EQ(b.runs[0].material, 0u);
        EXPECT_FALSE(b.runs[0].hastexcoords);
        EXPECT_EQ(b.runs[1].material, 2u);
        EXPECT_TRUE(b.runs[1].hastexcoords);
        const cornerset zero = materialcorners(m.corners, b, b.runs[0]);
        ASSERT_EQ(zero.size(), 6u);
        EXPECT_EQ(&zero[0], &m.corners[3]);
        EXPECT_EQ(&zero[5], &m.corners[8]);
        const cornerset two = materialcorners(m.corners, b, b.runs[1]);
        ASSERT_EQ(two.size(), 6u);
        EXPECT_EQ(&two[0], &m.corners[0]);
        EXPECT_EQ(&two[3], &m.corners[15]);
    }
}

#if defined(QX_ASSERTS)
TEST(meshbuildDeathTest, BrokenContractsAreCaught) {
    const auto v = positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh m;
    EXPECT_DEATH(face(v, m, {0, 1, 3}), "check failed: insidevertices");
    EXPECT_DEATH(face(v, m, {0, 1}), "check failed: n == 3 \\|\\| n == 4");
    face(v, m, {0, 1, 2});
    m.materials.push(0);  // one material more than triangles
    materialbuckets buckets;
    EXPECT_DEATH(bucketbymaterial(m.corners, m.materials, 1, buckets), "check failed: corners.size");
    const materialrun past{0, 0, 5, false};
    EXPECT_DEATH(materialcorners(m.corners, buckets, past), "check failed: run.begin <= run.end");
}
#endif

}  // namespace
