// Smoothing when many faces share one vertex position: a fan of faces
// around one vertex whose normals turn by 0.01 degrees from face to face,
// against the same faces without a shared vertex; the fan squeezed so that
// all normals lie within the angle of one another; the fan at other angles;
// and normals spread over the whole sphere around one vertex.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "converter/meshbuild.h"
#include "converter/smoothing.h"

namespace {

constexpr double degree = std::numbers::pi / 180;
constexpr double facetangle = 59.5 * degree;  // the usual facet line of a model

enum class layout { fan, separate, sphere };

// Triangle k spans the z axis and the direction at k * spacing round it, so
// its normal lies in the xy plane at that angle. In a fan all triangles meet
// at the origin (their other corners are their own); separated, each
// triangle is moved to a place of its own. On the sphere the normals are
// spread evenly over all directions instead.
qxslist<exportvertex> faces(uint32_t count, double spacing, layout how) {
    qxslist<meshposition> vertices;
    qxslist<exportvertex> corners;
    qxslist<int32_t> materials;
    const float uv[6] = {};
    const double golden = std::numbers::pi * (3 - std::sqrt(5.0));
    for (uint32_t k = 0; k < count; ++k) {
        const double shift = how == layout::separate ? 4.0 * k : 0.0;
        const double h = 1.0 + k / 1048576.0;
        meshposition top{shift, 0, h}, rim{shift - std::sin(k * spacing), std::cos(k * spacing), 0};
        if (how == layout::sphere) {
            // Fibonacci points: the normal is the one at k; top and rim
            // span the plane at right angles to it.
            const double z = 1 - 2 * (k + 0.5) / count, r = std::sqrt(1 - z * z), a = golden * k;
            const double n[3] = {r * std::cos(a), r * std::sin(a), z};
            const double e[3] = {-n[1], n[0], 0};  // at right angles to n
            const double f[3] = {n[1] * e[2] - n[2] * e[1], n[2] * e[0] - n[0] * e[2], n[0] * e[1] - n[1] * e[0]};
            top = {h * e[0], h * e[1], h * e[2]};
            rim = {f[0], f[1], f[2]};
            if (std::fabs(z) > 0.999999) top = {h, 0, 0}, rim = {0, 1, 0};
        }
        const int32_t base = static_cast<int32_t>(vertices.size());
        vertices.push(meshposition{shift, 0, 0});
        vertices.push(top);
        vertices.push(rim);
        const int32_t triangle[3] = {base, base + 1, base + 2};
        addface(vertices, 3, triangle, 0, uv, corners, materials);
    }
    return corners;
}

double smoothseconds(const qxslist<exportvertex>& built, double angle) {
    qxslist<exportvertex> corners(built);
    const auto start = std::chrono::steady_clock::now();
    smoothnormals(corners, angle);
    benchmark::DoNotOptimize(corners.data);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(benchmark::State& state, const qxslist<exportvertex>& built, double angle) {
    for (auto _ : state) state.SetIterationTime(smoothseconds(built, angle));
    state.counters["faces"] = double(built.size() / 3);
}

void BM_fan(benchmark::State& state) {
    run(state, faces(static_cast<uint32_t>(state.range(0)), 0.01 * degree, layout::fan), facetangle);
}
BENCHMARK(BM_fan)->Arg(16384)->Arg(65536)->Arg(131072)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_control(benchmark::State& state) {
    run(state, faces(static_cast<uint32_t>(state.range(0)), 0.01 * degree, layout::separate), facetangle);
}
BENCHMARK(BM_control)->Arg(131072)->UseManualTime()->Unit(benchmark::kMillisecond);

// All normals within 25 degrees, smoothed at 59.5: one cluster.
void BM_fan_allwithin(benchmark::State& state) {
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    run(state, faces(count, 25 * degree / count, layout::fan), facetangle);
}
BENCHMARK(BM_fan_allwithin)->Arg(131072)->UseManualTime()->Unit(benchmark::kMillisecond);

// Normals all over the sphere: every cap's rim crosses a dense patch.
void BM_fan_sphere(benchmark::State& state) {
    run(state, faces(static_cast<uint32_t>(state.range(0)), 0, layout::sphere), facetangle);
}
BENCHMARK(BM_fan_sphere)->Arg(131072)->UseManualTime()->Unit(benchmark::kMillisecond);

// Other angles on the same fan: zero (every corner its own cluster, one
// walk each), and caps of 120 and 180 degrees that take in most of the fan.
void BM_fan_angle(benchmark::State& state) {
    run(state, faces(131072, 0.01 * degree, layout::fan), double(state.range(0)) * degree);
}
BENCHMARK(BM_fan_angle)->Arg(0)->Arg(120)->Arg(180)->UseManualTime()->Unit(benchmark::kMillisecond);

// The ratios to the control, each iteration timing all cases back to back
// on the same machine state (the goal: fan of 128k faces at most 2).
void BM_ratios(benchmark::State& state) {
    const uint32_t count = 131072;
    const qxslist<exportvertex> control = faces(count, 0.01 * degree, layout::separate);
    const qxslist<exportvertex> fan = faces(count, 0.01 * degree, layout::fan);
    const qxslist<exportvertex> within = faces(count, 25 * degree / count, layout::fan);
    const qxslist<exportvertex> sphere = faces(count, 0, layout::sphere);
    double sums[5] = {};
    for (auto _ : state) {
        const double times[5] = {smoothseconds(control, facetangle), smoothseconds(fan, facetangle),
                                 smoothseconds(within, facetangle), smoothseconds(sphere, facetangle),
                                 smoothseconds(fan, 0.0)};
        double total = 0;
        for (int k = 0; k < 5; ++k) total += times[k], sums[k] += times[k];
        state.SetIterationTime(total);
    }
    const double iterations = double(state.iterations());
    state.counters["control_ms"] = 1e3 * sums[0] / iterations;
    state.counters["fan_ms"] = 1e3 * sums[1] / iterations;
    state.counters["fan_over_control"] = sums[1] / sums[0];
    state.counters["allwithin_over_control"] = sums[2] / sums[0];
    state.counters["sphere_over_control"] = sums[3] / sums[0];
    state.counters["zeroangle_over_control"] = sums[4] / sums[0];
}
BENCHMARK(BM_ratios)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
