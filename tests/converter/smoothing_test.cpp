// Normal smoothing: corner angles, the rule on small meshes, and big groups,
// where the values within reach are found through the index on directions:
// the index never drops a normal the rule's test accepts, and the clusters
// and their sums stay those of the literal walk.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "converter/normalindex.h"
#include "converter/smoothing.h"
#include "literalsmooth.h"
#include "meshfaces.h"

namespace {

using namespace meshfaces;

using normal3 = std::array<double, 3>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double degree = std::numbers::pi / 180;

// The smoothing angles that stress the index: zero and tiny caps, the right
// angle where the cap turns into a half sphere, caps beyond it, the whole
// sphere, a negative angle and NaN.
const double edgeangles[] = {0.0,         1e-12,        1e-7,         45 * degree, 89.9 * degree,
                             90 * degree, 179 * degree, 180 * degree, -0.5,        nan};

normal3 unitnormal(double x, double y, double z) {
    const double l = std::sqrt(x * x + y * y + z * z);
    return {x / l, y / l, z / l};
}

// Points on the great circle at right angles to axis, s radians apart.
std::vector<normal3> circle(normal3 axis, double spacing, int count) {
    normal3 a = unitnormal(axis[0], axis[1], axis[2]);
    normal3 helper = std::fabs(a[0]) < 0.9 ? normal3{1, 0, 0} : normal3{0, 1, 0};
    auto cross = [](normal3 p, normal3 q) {
        return normal3{p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
    };
    normal3 e1 = cross(a, helper);
    e1 = unitnormal(e1[0], e1[1], e1[2]);
    const normal3 e2 = cross(a, e1);
    std::vector<normal3> out;
    for (int k = 0; k < count; ++k) {
        const double t = k * spacing;
        out.push_back({std::cos(t) * e1[0] + std::sin(t) * e2[0], std::cos(t) * e1[1] + std::sin(t) * e2[1],
                       std::cos(t) * e1[2] + std::sin(t) * e2[2]});
    }
    return out;
}

// Zero, NaN, infinite, too long, signed-zero and slightly unnormalised
// normals, which must all behave as in the plain walk.
const normal3 degeneratenormals[] = {{0, 0, 0},
                                     {-0.0, 0, -0.0},
                                     {nan, 0, 0},
                                     {0, inf, 0},
                                     {-inf, inf, 0},
                                     {3, 0, 0},
                                     {0, 0, -2.5},
                                     {1e300, 1e300, 0},
                                     {0, 0, 1 + 1e-15},
                                     {2, 0, 0},
                                     {-0.0, -1, 0},
                                     {-nan, 1, 0},
                                     {0, 0, std::bit_cast<double>(0x7ff8000000000123ull)}};

void mixdegenerates(std::vector<normal3>& normals, std::mt19937& random, int count) {
    for (int k = 0; k < count; ++k)
        normals[random() % normals.size()] = degeneratenormals[random() % std::size(degeneratenormals)];
}

// ---- the index alone ---------------------------------------------------

TEST(smoothing, CornerAngle) {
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

TEST(smoothing, CubeStaysFlatBelowNinetyDegrees) {
    mesh m = cube();
    std::vector<exportvertex> before(m.corners.begin(), m.corners.end());
    smoothnormals(m.corners, 59.5f * 0.017453292f);
    for (uint64_t i = 0; i < m.corners.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(nrm(m.corners[i])[k], nrm(before[i])[k], 1e-15) << i;
}

TEST(smoothing, CubeCornersShareTheDiagonalAtHundredDegrees) {
    mesh m = cube();
    smoothnormals(m.corners, 100.0f * 0.017453292f);
    for (uint64_t i = 0; i < m.corners.size(); ++i) {
        const double* p = pos(m.corners[i]);
        const double* n = nrm(m.corners[i]);
        // the faces' normals point out of the cube, so does the diagonal
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[k], (p[k] - 0.5) * 2 / std::sqrt(3.0), 1e-6) << i;
    }
}

TEST(smoothing, PositionsOneBitApartAreNotSmoothedTogether) {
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

TEST(smoothing, ZeroNormalJoinsOnlyBeyondNinetyDegreesAndAddsNothing) {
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

TEST(smoothing, SmallGroupsMatchTheLiteralWalkBitForBit) {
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

TEST(normalindex, QueriesMissNoNormalTheTestAccepts) {
    std::mt19937 random(7);
    std::normal_distribution<double> gauss;
    const std::vector<std::vector<normal3>> sets = {
        [&] {  // the whole sphere
            std::vector<normal3> s;
            for (int k = 0; k < 600; ++k) s.push_back(unitnormal(gauss(random), gauss(random), gauss(random)));
            return s;
        }(),
        [&] {  // huddled at the poles and along the axes, both signs
            std::vector<normal3> s;
            for (int k = 0; k < 600; ++k) {
                normal3 n{1e-9 * gauss(random), 1e-9 * gauss(random), 1e-9 * gauss(random)};
                n[k % 3] = k % 2 ? 1.0 : -1.0;
                s.push_back(unitnormal(n[0], n[1], n[2]));
            }
            return s;
        }(),
        circle({0.3, -1, 0.2}, 0.01 * degree, 600),
        circle({1, 1, 1}, 1.7, 600),  // wraps many times round
        [&] {                         // zero and unnormalised normals up to the index's limit
            std::vector<normal3> s;
            for (int k = 0; k < 600; ++k) {
                const double l = (k % 5) * 0.5;
                const normal3 n = unitnormal(gauss(random), gauss(random), gauss(random));
                s.push_back({l * n[0], l * n[1], l * n[2]});
            }
            return s;
        }(),
    };
    std::vector<double> thresholds = {1.0, -1.0, 1.0 - 1e-16, std::nextafter(1.0, 2.0), 0.0, -0.0, 4.0, -4.0};
    for (double angle : edgeangles) thresholds.push_back(std::cos(angle));
    for (size_t s = 0; s < sets.size(); ++s) {
        normalindex index;
        for (uint32_t id = 0; id < sets[s].size(); ++id) {
            normalindexpoint p{{sets[s][id][0], sets[s][id][1], sets[s][id][2]}, id};
            index.points.push(p);
        }
        const uint32_t count = static_cast<uint32_t>(sets[s].size());
        normalindexbuild(index, count);
        for (uint32_t id = 0; id < count; id += 3) normalindextakeout(index, id);
        for (uint32_t id = 0; id < count; id += 6) normalindexputback(index, id);
        for (double c : thresholds) {
            for (uint32_t q = 0; q < count; q += 7) {
                const normal3& u = sets[s][q];
                std::vector<int> seen(count);
                normalindexquery(index, u.data(), c, [&](uint32_t id) { ++seen[id]; });
                for (uint32_t id = 0; id < count; ++id) {
                    const normal3& w = sets[s][id];
                    const bool inside = id % 3 != 0 || id % 6 == 0;
                    ASSERT_LE(seen[id], inside ? 1 : 0) << "set " << s << " c " << c << " entry " << id;
                    if (inside && (w[0] * u[0] + w[1] * u[1]) + w[2] * u[2] > c) {
                        ASSERT_EQ(seen[id], 1) << "set " << s << " c " << c << " query " << q << " entry " << id;
                    }
                }
            }
        }
    }
}

// ---- smoothing against the literal walk ---------------------------------

// Corners whose normals are given, three per triangle. Positions are drawn
// from `sharedpositions` for the first corner of each triangle (a fan around
// each shared point); the other two are the triangle's own, of random shape
// so the corner weights differ.
qxslist<exportvertex> cornersaround(const std::vector<normal3>& normals, int sharedpositions, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    qxslist<exportvertex> corners;
    for (size_t t = 0; t < normals.size(); ++t) {
        const double shared = double(random() % sharedpositions);
        const double own[2][3] = {{unit(random), unit(random), 1000.0 + double(t)},
                                  {unit(random), unit(random), -1000.0 - double(t)}};
        for (int k = 0; k < 3; ++k) {
            exportvertex& c = corners.add();
            for (int q = 0; q < 3; ++q) {
                c.position[q] = k == 0 ? (q == 0 ? shared : 0.0) : own[k - 1][q];
                c.normal[q] = normals[t][q];
            }
        }
    }
    return corners;
}

void expectsameasliteralwalk(qxslist<exportvertex>& corners, double angle, const char* what) {
    std::vector<exportvertex> expected(corners.begin(), corners.end());
    literalsmooth(expected, angle);
    smoothnormals(corners, angle);
    for (uint64_t i = 0; i < corners.size(); ++i)
        ASSERT_EQ(std::memcmp(&corners[i], &expected[i], sizeof(exportvertex)), 0)
            << what << ", angle " << angle << ", corner " << i;
}

TEST(smoothing, FansMatchTheLiteralWalkBitForBit) {
    std::mt19937 random(2024);
    struct fan {
        const char* what;
        normal3 axis;
        double spacing;  // radians between neighbouring faces
        int faces;
        bool shuffled;
        int degenerates;
    };
    const fan fans[] = {
        {"0.01 degrees apart", {0, 0, 1}, 0.01 * degree, 900, false, 0},
        {"0.01 degrees apart through the poles", {1, 0, 0}, 0.01 * degree, 900, true, 0},
        {"one degree apart, tilted", {0.2, 0.7, -0.4}, 1 * degree, 700, false, 12},
        {"wrapping round several times", {1, -2, 3}, 2.9 * degree, 700, true, 12},
        {"far apart, many clusters", {0.5, 0.5, 0}, 37 * degree, 500, false, 30},
    };
    for (const fan& f : fans) {
        std::vector<normal3> normals = circle(f.axis, f.spacing, f.faces);
        for (int k = 0; k < f.faces / 10; ++k) normals[random() % normals.size()] = normals[random() % normals.size()];
        if (f.shuffled) std::shuffle(normals.begin(), normals.end(), random);
        mixdegenerates(normals, random, f.degenerates);
        for (double angle : edgeangles) {
            qxslist<exportvertex> corners = cornersaround(normals, 1, random);
            expectsameasliteralwalk(corners, angle, f.what);
        }
        // Angles at the fan's own spacing, where neighbours sit on the edge
        // of each other's cap.
        for (double angle : {f.spacing, std::nextafter(f.spacing, 0.0), f.spacing * 3}) {
            qxslist<exportvertex> corners = cornersaround(normals, 1, random);
            expectsameasliteralwalk(corners, angle, f.what);
        }
    }
}

TEST(smoothing, RandomMeshesMatchTheLiteralWalkBitForBit) {
    std::mt19937 random(99);
    std::normal_distribution<double> gauss;
    for (int round = 0; round < 24; ++round) {
        // A few hundred distinct normals over a few positions: big groups
        // with repeated values, some of them degenerate.
        std::vector<normal3> pool;
        const int distinct = 80 + int(random() % 300);
        const double spread = round % 2 ? 1.0 : 0.05;  // the whole sphere, or a cap
        for (int k = 0; k < distinct; ++k)
            pool.push_back(
                unitnormal(spread * gauss(random), spread * gauss(random), 1.0 + gauss(random) * (1 - spread)));
        mixdegenerates(pool, random, round % 3 == 0 ? 0 : 6);
        std::vector<normal3> normals;
        const int triangles = 300 + int(random() % 700);
        for (int t = 0; t < triangles; ++t) normals.push_back(pool[random() % pool.size()]);
        const double angle = edgeangles[round % std::size(edgeangles)];
        qxslist<exportvertex> corners = cornersaround(normals, 1 + round % 3, random);
        expectsameasliteralwalk(corners, angle, "random mesh");
        qxslist<exportvertex> again = cornersaround(normals, 1 + round % 3, random);
        expectsameasliteralwalk(again, 0.3 + 0.1 * round, "random mesh");
    }
}

}  // namespace
