// The converter on generated models: whole runs of the program (time, peak
// memory against the size of the text dump, growth from 10^5 to 10^6
// triangles), and the grouping of triangles by material on its own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench/mqogen.h"
#include "converter/meshbuild.h"
#include "converter/smoothing.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/testprocess.h"

namespace {

namespace fs = std::filesystem;

// Generated models live in one temporary folder, removed at exit.
fs::path workfolder() {
    static const qxtest::scratchfolder folder("qx_converter_bench");
    return folder.path();
}

// A folder holding model.mqo of n triangles, made once per size.
fs::path modelfolder(uint64_t triangles) {
    static std::map<uint64_t, fs::path> made;
    auto it = made.find(triangles);
    if (it != made.end()) return it->second;
    const fs::path dir = workfolder() / std::string("n").append(std::to_string(triangles));
    fs::create_directories(dir);
    mqogenoptions options;
    options.triangles = triangles;
    options.materials = 4;
    mqogeneratefile((dir / "model.mqo").string(), options);
    return made[triangles] = dir;
}

struct runfigures {
    double seconds = 0;
    double maxrssbytes = 0;
    double dumpbytes = 0;
    bool ok = false;
};

// One run of the program in dir, uncapped, its console thrown away.
runfigures runconverter(const fs::path& dir) {
    qxtest::processrun run;
    run.program = qxtest::builtprogram("converter/gurdo_mqo_to_zmd");
    run.arguments = {"model", "100"};
    run.folder = dir;
    run.limits = {3600, 0, 0};
    const qxtest::processresult r = qxtest::runprogram(run);
    std::fputs(r.err.c_str(), stderr);
    runfigures f;
    f.seconds = r.seconds;
    f.maxrssbytes = r.peakrssbytes;
    std::error_code ignored;
    f.dumpbytes = double(fs::file_size(dir / "model.zmd.txt", ignored));
    f.ok = r.exitcode == 0;
    return f;
}

// A whole conversion; the counters give the peak memory of the process
// against the text dump it wrote (required: at most 4 for 10^6 triangles).
void BM_convert(benchmark::State& state) {
    const fs::path dir = modelfolder(static_cast<uint64_t>(state.range(0)));
    runfigures f;
    for (auto _ : state) {
        f = runconverter(dir);
        if (!f.ok) state.SkipWithError("conversion failed");
        state.SetIterationTime(f.seconds);
    }
    state.counters["triangles"] = double(state.range(0));
    state.counters["maxrss_MB"] = f.maxrssbytes / 1e6;
    state.counters["dump_MB"] = f.dumpbytes / 1e6;
    state.counters["rss_per_dump"] = f.dumpbytes > 0 ? f.maxrssbytes / f.dumpbytes : 0;
}
BENCHMARK(BM_convert)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

// Both sizes within one iteration (required: ratio at most 11).
void BM_convert_growth(benchmark::State& state) {
    const fs::path small = modelfolder(100000), large = modelfolder(1000000);
    double ratio = 0;
    for (auto _ : state) {
        const runfigures a = runconverter(small);
        const runfigures b = runconverter(large);
        if (!a.ok || !b.ok) state.SkipWithError("conversion failed");
        ratio = b.seconds / a.seconds;
        state.SetIterationTime(a.seconds + b.seconds);
    }
    state.counters["time_1e6_over_1e5"] = ratio;
}
BENCHMARK(BM_convert_growth)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

// Corners and material indices of t triangles spread over m materials.
struct trianglesoup {
    qxslist<exportvertex> corners;
    qxslist<int32_t> materials;
};

const trianglesoup& soup(uint64_t triangles, uint32_t materialcount) {
    static std::map<std::pair<uint64_t, uint32_t>, trianglesoup> made;
    auto key = std::make_pair(triangles, materialcount);
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    trianglesoup& s = made[key];
    s.corners.resize(triangles * 3);
    uint64_t state = 0x9e3779b97f4a7c15ull;
    for (uint64_t t = 0; t < triangles; ++t) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        s.materials.push(static_cast<int32_t>((state >> 33) % materialcount));
        s.corners[3 * t].texcoord[0] = double(t & 1);
    }
    return s;
}

// One pass whatever the number of materials: the time per triangle stays
// flat from 1 to 65536 materials.
void BM_bucketbymaterial(benchmark::State& state) {
    const uint64_t triangles = static_cast<uint64_t>(state.range(0));
    const uint32_t materialcount = static_cast<uint32_t>(state.range(1));
    const trianglesoup& s = soup(triangles, materialcount);
    materialbuckets buckets;
    for (auto _ : state) {
        bucketbymaterial(s.corners, s.materials, materialcount, buckets);
        benchmark::DoNotOptimize(buckets.runs.data);
    }
    state.counters["ns_per_triangle"] = benchmark::Counter(
        double(triangles) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_bucketbymaterial)->ArgsProduct({{100000, 1000000}, {1, 16, 1024, 65536}})->Unit(benchmark::kMillisecond);

// Smoothing the corners of a height field (about six corners per position).
void BM_smoothnormals(benchmark::State& state) {
    const uint64_t side = static_cast<uint64_t>(std::sqrt(double(state.range(0)) / 2));
    qxslist<meshposition> vertices;
    for (uint64_t r = 0; r <= side; ++r)
        for (uint64_t c = 0; c <= side; ++c)
            vertices.push(meshposition{double(c), std::sin(double(c) * 0.1) * std::cos(double(r) * 0.1), double(r)});
    qxslist<exportvertex> built;
    qxslist<int32_t> materials;
    const float uv[8] = {};
    for (uint64_t r = 0; r < side; ++r) {
        for (uint64_t c = 0; c < side; ++c) {
            const int32_t v0 = int32_t(r * (side + 1) + c);
            const int32_t quad[4] = {v0, v0 + int32_t(side) + 1, v0 + int32_t(side) + 2, v0 + 1};
            addface(vertices, 4, quad, 0, uv, built, materials);
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        qxslist<exportvertex> corners(built);
        state.ResumeTiming();
        smoothnormals(corners, 1.0);
        benchmark::DoNotOptimize(corners.data);
    }
    state.counters["corners"] = double(built.size());
}
BENCHMARK(BM_smoothnormals)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
