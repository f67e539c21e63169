// The binary property writer and its checksum:
//   Crc32            CRC-32 of 100 MB (bytes per second)
//   Serialise*       a scene of 1,000,000 triangles to blocks (mode 0 file)
//   Memcpy*          copying the same number of bytes, the yardstick
// The "Warm" pair reuses its output storage, as a writer context reused from
// one file to the next does; the "Fresh" pair starts from new storage each
// time and so also pays for the first touch of every page.
//     reflection_binary_bench --benchmark_filter='Serialise|Memcpy'
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "reflection/qxcrc32.h"
#include "reflection/qxproperties.h"
#include "reflection/qxtyperegistration.h"

// Shaped like the export scene: geometries holding patches whose vertex data
// are 64-bit floats (position, normal, texture coordinates per vertex) with
// three indices per triangle.
struct benchpatch {
    int32_t num_vertices = 0;
    int32_t num_faces = 0;
    qxslist<double> vertex_list;
    qxslist<uint32_t> index_list;
    // fillpatch never fills this list, so it is serialised empty in each patch.
    qxslist<double> face_attrib_list;
    int32_t material_id = 0;
    // Counts doubles per vertex: 3 + 3 + 2 = 8, the sum of vertex_attrib_size. fillpatch sizes
    // vertex_list with a literal 8, so the two must change together.
    int32_t vertex_format_size = 8;
    qxarray<int32_t, 8> vertex_attrib_size{{3, 3, 0, 0, 2, 0, 0, 0}};
    // Start of each attribute within a vertex's 8 doubles, with -1 where the size is 0. Slot 4
    // starts at 6 because slots 0 and 1 take 3 each.
    qxarray<int32_t, 8> vertex_attrib_offset{{0, 3, -1, -1, 6, -1, -1, -1}};
};

struct benchgeometry {
    int32_t id = 0;
    qxstring name;
    qxmatrix4d matrix;
    qxmatrix4d matrix_local;
    qxslist<benchpatch> patch_list;
};

struct benchscene {
    qxstring name;
    qxslist<benchgeometry> geometry_list;
};

// An explicit specialisation must be declared before anything uses it; otherwise the primary
// template could be picked up where one type's registration refers to another.
template <>
const qxtypeinfo* qxtypeof<benchpatch>();
template <>
const qxtypeinfo* qxtypeof<benchgeometry>();
template <>
const qxtypeinfo* qxtypeof<benchscene>();

template <>
const qxtypeinfo* qxtypeof<benchpatch>() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned pointer. A field takes part in property handling only if it is registered here.
    static const qxtypedescriptor<benchpatch> type(qxht("benchpatch"), [](auto& r) {
        r.variable(qxht("num_vertices"), &benchpatch::num_vertices);
        r.variable(qxht("num_faces"), &benchpatch::num_faces);
        r.list(qxht("vertex_list"), &benchpatch::vertex_list);
        r.list(qxht("index_list"), &benchpatch::index_list);
        r.list(qxht("face_attrib_list"), &benchpatch::face_attrib_list);
        r.variable(qxht("material_id"), &benchpatch::material_id);
        r.variable(qxht("vertex_format_size"), &benchpatch::vertex_format_size);
        r.array(qxht("vertex_attrib_size"), &benchpatch::vertex_attrib_size);
        r.array(qxht("vertex_attrib_offset"), &benchpatch::vertex_attrib_offset);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<benchgeometry>() {
    static const qxtypedescriptor<benchgeometry> type(qxht("benchgeometry"), [](auto& r) {
        r.variable(qxht("id"), &benchgeometry::id);
        r.variable(qxht("name"), &benchgeometry::name);
        r.variable(qxht("matrix"), &benchgeometry::matrix);
        r.variable(qxht("matrix_local"), &benchgeometry::matrix_local);
        r.list(qxht("patch_list"), &benchgeometry::patch_list);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<benchscene>() {
    static const qxtypedescriptor<benchscene> type(qxht("benchscene"), [](auto& r) {
        r.variable(qxht("name"), &benchscene::name);
        r.list(qxht("geometry_list"), &benchscene::geometry_list);
    });
    return &type;
}

namespace {

constexpr uint64_t triangles = 1000000;
constexpr uint64_t geometries = 10;
constexpr uint64_t patchespergeometry = 10;
// 1000000 / (10 * 10) = 10000. The division is integral, so counts that do not divide evenly would
// give a scene with fewer triangles than the constant says.
constexpr uint64_t trianglesperpatch = triangles / (geometries * patchespergeometry);

// Every triangle has its own three corners, as the exporter writes them.
void fillpatch(benchpatch& patch, std::mt19937_64& random) {
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const uint64_t vertices = trianglesperpatch * 3;
    patch.num_vertices = int32_t(vertices);
    patch.num_faces = int32_t(trianglesperpatch);
    // 10000 triangles give 30000 vertices and 240000 doubles, or 1.92 MB per patch; over 100
    // patches that is 192 MB, against 12 MB of indices.
    patch.vertex_list.resize(vertices * 8);
    for (double& v : patch.vertex_list) v = value(random);
    patch.index_list.resize(vertices);
    // No vertex is shared, so the indices simply count up, starting again from 0 in each patch.
    for (uint64_t i = 0; i < vertices; ++i) patch.index_list[i] = uint32_t(i);
}

const benchscene& scene() {
    // Built once, on first use, and never freed, so the reference stays valid for every benchmark
    // and repeated calls cost nothing.
    static benchscene* s = [] {
        auto* made = new benchscene;
        made->name = qxstring("benchmark scene");
        // The fixed seed gives the same values on each run with the same standard library, which
        // keeps timings comparable.
        std::mt19937_64 random(7);
        for (uint64_t g = 0; g < geometries; ++g) {
            // This reference is finished with before the next add, so it does not matter if the
            // list moves its elements when it grows.
            benchgeometry& geometry = made->geometry_list.add();
            geometry.id = int32_t(g);
            geometry.name = qxstring("geometry");
            for (uint64_t p = 0; p < patchespergeometry; ++p) fillpatch(geometry.patch_list.add(), random);
        }
        return made;
    }();
    return *s;
}

// The cast only satisfies the pointer's type. All the serialising benchmarks share this one scene,
// so nothing may write through it.
qxtyped_pointer sceneroot() { return qxtyped_pointer{qxtypeof<benchscene>(), const_cast<benchscene*>(&scene())}; }

// Finds the size by serialising the scene once and caches it, so the memcpy benchmarks copy
// exactly as many bytes as the writer produces.
uint64_t serialisedsize() {
    static const uint64_t size = [] {
        qxpropertywriter writer;
        qxslist<uint8_t> file;
        qxserializeproperties(writer, sceneroot(), qxpropertymode_uncompressed, qxstring(), file);
        return file.size();
    }();
    return size;
}

void BM_Crc32(benchmark::State& state) {
    const uint64_t size = 100 * 1000 * 1000;
    std::vector<uint8_t> data(size);
    std::mt19937 random(1);
    // Filled before the loop, so generating the bytes is not timed.
    for (auto& b : data) b = uint8_t(random());
    for (auto _ : state) benchmark::DoNotOptimize(qxcrc32(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);

void BM_SerialiseWarm(benchmark::State& state) {
    qxpropertywriter writer;
    qxslist<uint8_t> file;
    // An untimed first run, so that the loop finds the storage of writer and file already grown.
    qxserializeproperties(writer, sceneroot(), qxpropertymode_uncompressed, qxstring(), file);
    for (auto _ : state) {
        qxserializeproperties(writer, sceneroot(), qxpropertymode_uncompressed, qxstring(), file);
        benchmark::DoNotOptimize(file.data);
    }
    // Takes the size left by the last run as the size of each one, which holds because every run
    // writes the same scene.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_SerialiseWarm)->Unit(benchmark::kMillisecond);

void BM_MemcpyWarm(benchmark::State& state) {
    const uint64_t size = serialisedsize();
    // Constructing both vectors writes every byte, so their pages have been touched before timing
    // starts.
    std::vector<uint8_t> from(size, 1), to(size, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as read; without it the repeated copies could
        // be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_MemcpyWarm)->Unit(benchmark::kMillisecond);

void BM_SerialiseFresh(benchmark::State& state) {
    // Called for its side effect: the scene gets built here, even when a filter runs this
    // benchmark alone, and not inside the first timed iteration.
    serialisedsize();
    uint64_t size = 0;
    for (auto _ : state) {
        // Declared inside the loop, so allocating and releasing their storage is part of the
        // measured time.
        qxpropertywriter writer;
        qxslist<uint8_t> file;
        qxserializeproperties(writer, sceneroot(), qxpropertymode_uncompressed, qxstring(), file);
        benchmark::DoNotOptimize(file.data);
        // Saved here because file is gone by the time the rate is computed.
        size = file.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_SerialiseFresh)->Unit(benchmark::kMillisecond);

void BM_MemcpyFresh(benchmark::State& state) {
    const uint64_t size = serialisedsize();
    std::vector<uint8_t> from(size, 1);
    for (auto _ : state) {
        // malloc leaves the block unwritten, so the copy itself makes the first touch; a vector
        // would fill the memory beforehand.
        uint8_t* to = static_cast<uint8_t*>(std::malloc(size));
        std::memcpy(to, from.data(), size);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
        // Freed within the timed loop, matching the release of file at the end of each fresh
        // serialising iteration.
        std::free(to);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_MemcpyFresh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
