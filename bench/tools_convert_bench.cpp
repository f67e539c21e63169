// gurdo_zmd convert on the corpus and 100 generated models: the whole batch
// at -j 1, 4 and the default (the processors this process may use), and the
// converter run directly on each model one after the other, whose
// difference to the one-processor batch is the batch command's own cost per
// model. The batch hands each converter its share of the processors; the
// runs "without the split" give every converter one helper per processor,
// as before, through a wrapper that drops the share.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/mqogen.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/shareddata.h"
#include "tests/support/testprocess.h"
#include "tests/support/wholefile.h"

namespace {

namespace fs = std::filesystem;

constexpr int generatedmodels = 100;

fs::path workfolder() {
    static const qxtest::scratchfolder folder("qx_convert_bench");
    return folder.path();
}

// Small models of a few thousand triangles, so that the cost of a process
// and its files shows beside the conversion.
fs::path generatedfolder() {
    static const fs::path dir = [] {
        const fs::path d = workfolder() / "generated";
        fs::create_directories(d);
        for (int i = 0; i < generatedmodels; ++i) {
            mqogenoptions options;
            options.triangles = 2000 + 100 * i;
            mqogeneratefile((d / std::string("g").append(std::to_string(i)).append(".mqo")).string(), options);
        }
        return d;
    }();
    return dir;
}

std::vector<fs::path> modelfolders() {
    std::vector<fs::path> folders{generatedfolder()};
    if (fs::is_directory(qxtest::mqocorpusdir())) folders.push_back(qxtest::mqocorpusdir());
    return folders;
}

std::vector<fs::path> models() {
    std::vector<fs::path> all;
    for (const fs::path& folder : modelfolders())
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".mqo") all.push_back(e.path());
    return all;
}

// The converter without the batch's helper count.
fs::path unsplitconverter() {
    static const fs::path wrapper = [] {
        const fs::path w = workfolder() / "unsplit.sh";
        qxtest::writefile(w.string(), "#!/bin/sh\nunset GURDO_MQO_HELPERS\nexec '" +
                                          qxtest::builtprogram("converter/gurdo_mqo_to_zmd").string() + "' \"$@\"\n");
        fs::permissions(w, fs::perms::owner_all);
        return w;
    }();
    return wrapper;
}

// jobs 0: the default.
qxtest::processresult runbatch(unsigned jobs, bool split, const fs::path& out) {
    qxtest::processrun run;
    run.program = qxtest::builtprogram("tools/gurdo_zmd");
    run.arguments = {"convert", "--quiet", "-o", out.string()};
    if (jobs) run.arguments.insert(run.arguments.end(), {"-j", std::to_string(jobs)});
    if (!split) run.arguments.insert(run.arguments.end(), {"--converter", unsplitconverter().string()});
    for (const fs::path& f : modelfolders()) run.arguments.push_back(f.string());
    run.limits = {3600, 0, 0};
    return qxtest::runprogram(run);
}

// Each model converted by the converter itself in a folder holding it, one
// after the other: what the one-processor batch does, minus the batch.
void BM_direct(benchmark::State& state) {
    const std::vector<fs::path> all = models();
    double total = 0;
    for (auto _ : state) {
        const fs::path out = qxtest::freshfolder(workfolder() / "direct");
        double seconds = 0;
        for (const fs::path& model : all) {
            fs::copy_file(model, out / model.filename());
            qxtest::processrun run;
            run.program = qxtest::builtprogram("converter/gurdo_mqo_to_zmd");
            run.arguments = {model.filename().string()};
            run.folder = out;
            run.limits = {3600, 0, 0};
            seconds += qxtest::runprogram(run).seconds;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["models"] = double(all.size());
    state.counters["ms_per_model"] = total * 1e3 / double(state.iterations()) / double(all.size());
}
BENCHMARK(BM_direct)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

// range(0): -j, 0 for the default; range(1): 1 with the helper split.
void BM_batch(benchmark::State& state) {
    const unsigned jobs = static_cast<unsigned>(state.range(0));
    const size_t n = models().size();
    double total = 0;
    for (auto _ : state) {
        const fs::path out = qxtest::freshfolder(workfolder() / "out");
        const qxtest::processresult r = runbatch(jobs, state.range(1) != 0, out);
        if (!r.started || r.exitcode < 0 || r.exitcode > 1) state.SkipWithError("the batch did not run");
        state.SetIterationTime(r.seconds);
        total += r.seconds;
    }
    state.counters["models"] = double(n);
    state.counters["ms_per_model"] = total * 1e3 / double(state.iterations()) / double(n);
}
// Right after the direct runs, so all see the same load; with and without
// the split side by side.
BENCHMARK(BM_batch)
    ->ArgNames({"j", "split"})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({4, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
