// Mesh building: triangles from faces, face normals, corner angles, the
// smoothing of normals and the grouping of triangles by material.
#include "converter/meshbuild.h"
#include "converter/smoothing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <random>
#include <tuple>
#include <vector>

#include "literalsmooth.h"

namespace {

qxslist<meshposition> positions(std::initializer_list<meshposition> list) {
    qxslist<meshposition> out;
    for (const meshposition& p : list) out.push(p);
    return out;
}

struct mesh {
    qxslist<exportvertex> corners;
    qxslist<int32_t> materials;
};

void face(const qxslist<meshposition>& vertices, mesh& m, std::initializer_list<int32_t> indices, int32_t material = 0,
          std::initializer_list<float> uv = {}) {
    int32_t v[4] = {};
    float t[8] = {};
    int n = 0;
    for (int32_t i : indices) v[n++] = i;
    int k = 0;
    for (float f : uv) t[k++] = f;
    addface(vertices, n, v, material, t, m.corners, m.materials);
}

const double* pos(const exportvertex& c) { return c.position; }
const double* nrm(const exportvertex& c) { return c.normal; }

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

TEST(meshbuild, CornerAngle) {
    const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 3, 0}, d[3] = {-1, 1, 0};
    EXPECT_EQ(cornerangle(a, b, c), std::numbers::pi / 2);  // s above 0.9999
    // the 0.000001 terms keep the others about 1e-6 off the true angle
    EXPECT_NEAR(cornerangle(a, b, d), 3 * std::numbers::pi / 4, 2e-6);  // obtuse: pi - asin
    const double e[3] = {1, 1, 0};
    EXPECT_NEAR(cornerangle(a, b, e), std::numbers::pi / 4, 2e-6);
    EXPECT_EQ(cornerangle(a, a, c), 0.0);  // a zero-length edge weighs nothing
    EXPECT_EQ(cornerangle(a, b, c), cornerangle(a, c, b));
}

// The cube of eight vertices and six outward quads.
mesh cube() {
    static const auto v =
        positions({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
    mesh m;
    for (auto q : std::initializer_list<std::initializer_list<int32_t>>{
             {0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}})
        face(v, m, q);
    return m;
}

TEST(meshbuild, CubeStaysFlatBelowNinetyDegrees) {
    mesh m = cube();
    std::vector<exportvertex> before(m.corners.begin(), m.corners.end());
    smoothnormals(m.corners, 59.5f * 0.017453292f);
    for (uint64_t i = 0; i < m.corners.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(nrm(m.corners[i])[k], nrm(before[i])[k], 1e-15) << i;
}

TEST(meshbuild, CubeCornersShareTheDiagonalAtHundredDegrees) {
    mesh m = cube();
    smoothnormals(m.corners, 100.0f * 0.017453292f);
    for (uint64_t i = 0; i < m.corners.size(); ++i) {
        const double* p = pos(m.corners[i]);
        const double* n = nrm(m.corners[i]);
        // the faces' normals point out of the cube, so does the diagonal
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[k], (p[k] - 0.5) * 2 / std::sqrt(3.0), 1e-6) << i;
    }
}

TEST(meshbuild, PositionsOneBitApartAreNotSmoothedTogether) {
    const double x = std::nextafter(1.0, 2.0);
    const auto v = positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {x, 0, 0}, {0, 0, 1}});
    mesh m;
    face(v, m, {0, 1, 2});
    face(v, m, {0, 4, 3});  // shares vertex 0 only; near V1 but not on it
    mesh smooth = m;
    smoothnormals(smooth.corners, std::numbers::pi);  // everything within reach
    // corner of V1 (index 1 of triangle 0) keeps its face normal
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(nrm(smooth.corners[1])[k], nrm(m.corners[1])[k], 1e-15);
    // the shared V0 corners got one common normal
    for (int k = 0; k < 3; ++k) EXPECT_EQ(nrm(smooth.corners[2])[k], nrm(smooth.corners[5])[k]);
}

TEST(meshbuild, ZeroNormalJoinsOnlyBeyondNinetyDegreesAndAddsNothing) {
    const auto v = positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}});
    for (double angle : {1.0, 2.0}) {
        mesh m;
        face(v, m, {0, 1, 3});  // degenerate, V0 corner has weight 0 anyway
        face(v, m, {0, 1, 2});
        smoothnormals(m.corners, angle);
        // the V0 corner of the real triangle keeps its own normal in both cases
        EXPECT_NEAR(nrm(m.corners[5])[2], -1.0, 1e-15);
        // the degenerate corner: alone it stays zero, in the cluster it takes -z
        EXPECT_EQ(nrm(m.corners[2])[2], angle > std::numbers::pi / 2 ? nrm(m.corners[5])[2] : 0.0);
    }
}

TEST(meshbuild, SmoothingMatchesTheLiteralWalkBitForBit) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int round = 0; round < 200; ++round) {
        // Few distinct positions and few distinct normals make big groups
        // with repeated values, zero normals and many clusters.
        const int positionsused = 1 + round % 7;
        const int normalsused = 1 + (round / 7) % 9;
        std::vector<std::array<double, 3>> normalset;
        for (int k = 0; k < normalsused; ++k) {
            double n[3] = {unit(random), unit(random), unit(random)};
            const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (k == 0 && round % 3 == 0) {
                normalset.push_back({0, 0, 0});
                continue;
            }
            normalset.push_back({n[0] / l, n[1] / l, n[2] / l});
        }
        const int triangles = 1 + int(random() % 120);
        qxslist<exportvertex> corners;
        for (int i = 0; i < 3 * triangles; ++i) {
            exportvertex& c = corners.add();
            const int p = int(random() % positionsused);
            c.position[0] = p % 2 ? -0.0 : 0.0;  // -0 and +0 are one position
            c.position[1] = p / 2;
            c.position[2] = 0.25 * (p % 3);
            const auto& n = normalset[random() % normalset.size()];
            for (int q = 0; q < 3; ++q) c.normal[q] = n[q];
        }
        const double angle = std::array<double, 6>{0.0, 0.5, 1.0, 1.6, 2.5, 3.2}[round % 6];
        std::vector<exportvertex> expected(corners.begin(), corners.end());
        literalsmooth(expected, angle);
        smoothnormals(corners, angle);
        for (int i = 0; i < 3 * triangles; ++i)
            for (int q = 0; q < 3; ++q)
                ASSERT_EQ(std::memcmp(&corners[i].normal[q], &expected[i].normal[q], 8), 0)
                    << "round " << round << " corner " << i;
    }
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
