// gurdo_zmd preview: the 1920x1080 picture of the largest model of the MQO
// corpus (by triangles), and of lsb_Golem, drawn and drawn plus PNG-encoded.
// The models are converted by the converter program first and read back
// through the reader, so the triangles are those the preview command sees.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "reflection/qxreadproperties.h"
#include "scene/qxxglexport.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/shareddata.h"
#include "tests/support/testprocess.h"
#include "tools/preview_png.h"
#include "tools/preview_render.h"
#include "tools/zmd_scenemesh.h"

namespace {

namespace fs = std::filesystem;

// One converted corpus model; the name is the .mqo file's stem, which named() matches and the
// benchmark label shows.
struct model {
    std::string name;
    preview_mesh mesh;
};

// Runs the converter inside `dir` with the bare model name, so the .mqo file must already be
// there. Its error output is passed on to stderr, and only exit code 0 counts as success.
bool convert(const fs::path& dir, const std::string& name) {
    qxtest::processrun run;
    run.program = qxtest::builtprogram("converter/gurdo_mqo_to_zmd");
    run.arguments = {name, "1"};
    run.folder = dir;
    run.limits = {3600, 0, 0};
    const qxtest::processresult r = qxtest::runprogram(run);
    std::fputs(r.err.c_str(), stderr);
    return r.exitcode == 0;
}

// Copies, converts and reads back one model. `out` is assigned only after the last step succeeds,
// so a false return leaves it untouched.
bool loadmodel(const fs::path& mqo, const fs::path& work, model& out) {
    const std::string name = mqo.stem().string();
    fs::copy_file(mqo, work / mqo.filename(), fs::copy_options::overwrite_existing);
    if (!convert(work, name)) return false;
    qxxglscene_impexp scene;
    const std::string zmd = (work / (name + ".zmd")).string();
    if (qxreadproperties(qxstring(zmd.c_str()), {qxtypeof<qxxglscene_impexp>(), &scene}, qxstring()) !=
        qxreadstatus::ok) {
        return false;
    }
    zmd_scenecounts counts;
    out = {name, zmd_meshfromscene(scene, counts)};
    return true;
}

// Every corpus model once, converted in a scratch folder removed afterwards.
const std::vector<model>& corpus() {
    // Built on the first call and never changed afterwards, so the slow conversions happen once
    // and the pointers handed out by largest() and named() stay valid.
    static const std::vector<model> models = [] {
        std::vector<model> all;
        const fs::path dir = qxtest::mqocorpusdir();
        // Iterating a missing folder would throw; an empty list instead makes the benchmarks skip.
        if (!fs::exists(dir)) return all;
        const qxtest::scratchfolder work("qx_preview_bench");
        for (const auto& entry : fs::directory_iterator(dir)) {
            model m;
            // The extension is tested first, so other files are never copied. A model that fails
            // to convert or read is left out and the rest still load.
            if (entry.path().extension() == ".mqo" && loadmodel(entry.path(), work.path(), m))
                all.push_back(std::move(m));
        }
        return all;
    }();
    return models;
}

// Null when the corpus is empty. The strict comparison keeps the first of equals: with 500, 900
// and 900 triangles the second model wins.
const model* largest() {
    const model* best = nullptr;
    for (const model& m : corpus()) {
        if (!best || m.mesh.triangles.size() > best->mesh.triangles.size()) best = &m;
    }
    return best;
}

// Exact, case-sensitive match; null when no loaded model has that name.
const model* named(const char* name) {
    for (const model& m : corpus()) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

preview_settings fullhd() {
    preview_settings s;
    s.width = 1920;
    s.height = 1080;
    return s;
}

// Times the drawing, plus the PNG encoding when `encode` is set. A null model is reported as
// skipped, before anything dereferences it.
void render(benchmark::State& state, const model* m, bool encode) {
    if (!m) {
        state.SkipWithError("the MQO corpus or the converter is missing");
        return;
    }
    state.SetLabel(m->name + ", " + std::to_string(m->mesh.triangles.size()) + " triangles");
    const preview_settings settings = fullhd();
    std::vector<uint8_t> png;
    for (auto _ : state) {
        preview_image image = preview_render(m->mesh, settings, "caption");
        if (encode) preview_encodepng(image, png);
        // Marks the results as used, so the compiler can't drop work whose output nobody reads.
        // Without encoding `png` just stays empty.
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::DoNotOptimize(png.data());
    }
}

// The model is looked up while the arguments are evaluated, so any corpus conversion finishes
// before the timed loop starts.
void BM_Preview1080p_Largest(benchmark::State& state) { render(state, largest(), false); }
void BM_Preview1080p_LargestWithPng(benchmark::State& state) { render(state, largest(), true); }
void BM_Preview1080p_Golem(benchmark::State& state) { render(state, named("lsb_Golem"), false); }
void BM_Preview1080p_GolemWithPng(benchmark::State& state) { render(state, named("lsb_Golem"), true); }

BENCHMARK(BM_Preview1080p_Largest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview1080p_LargestWithPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview1080p_Golem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview1080p_GolemWithPng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
