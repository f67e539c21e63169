// Compression by our LZHAM-format encoder over the reference vectors made
// with the main settings (dict log2 21, level 4, table update rate 20, flags
// 52): time per input, and our sizes next to the reference sizes.
//
// Counters: `ours` and `reference` are compressed bytes, `ratio_to_ref` their
// quotient; `peak_rss_mib` is the process's peak resident memory so far.
// The MainSetTotal case adds up every input and reports whether the total,
// and scene_2m alone, stay within the reference (`within_ref` = 1); the
// TreeSetTotal case does the same for the converter's scene trees
// (tree_lsb_*), with `worst_ratio` the largest single tree's quotient.
//
//     codec_encode_bench --size-table   prints, instead, the size of every
//                                       vector at its own settings next to
//                                       the reference's, as Markdown
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchcompress.h"
#include "codec/lzham.h"
#include "tests/support/codecvectors.h"

namespace {

using bytes = std::vector<uint8_t>;

// One manifest row with its input and seed in memory. The reference is kept only as a size, since
// these benchmarks compare lengths and never read its stream. The default settings are the main
// ones, but allvectors() overwrites them from the row.
struct mainsetvector {
    std::string name;
    bytes input;
    bytes seed;
    size_t referencesize = 0;
    uint32_t dictlog2 = 21;
    uint32_t level = 4;
    uint32_t rate = 20;
};

// Compares only the three settings that vary between rows; the flags and the helper thread count
// are fixed in compressparams().
bool ismainsetting(const mainsetvector& v) { return v.dictlog2 == 21 && v.level == 4 && v.rate == 20; }

// Searching backwards from position 0 can match only at the start, so this is a prefix test that
// does not scan the rest of the name.
bool istree(const mainsetvector& v) { return v.name.rfind("tree_lsb_", 0) == 0; }

// Every row of MANIFEST.tsv, with its input.
const std::vector<mainsetvector>& allvectors() {
    // Built on the first call and kept until exit, so the files are read once and pointers to the
    // elements stay valid.
    static const std::vector<mainsetvector> vectors = [] {
        std::vector<mainsetvector> out;
        for (const qxtest::codecvector& row : qxtest::readcodecmanifest()) {
            qxtest::codecvectorfiles files;
            // Rows whose files do not load are skipped, so the totals cover only the vectors
            // present.
            if (!qxtest::loadcodecvector(row.name, files)) {
                continue;
            }
            mainsetvector v;
            v.name = row.name;
            v.input = std::move(files.input);
            v.seed = std::move(files.seed);
            v.referencesize = row.compressedsize;
            v.dictlog2 = row.dictlog2;
            v.level = row.level;
            v.rate = row.tableupdaterate;
            out.push_back(std::move(v));
        }
        return out;
    }();
    return vectors;
}

// The rows at the main settings.
const std::vector<mainsetvector>& mainset() {
    // Holds copies, so each main-set input is in memory twice, which also counts towards the peak
    // memory reported below.
    static const std::vector<mainsetvector> vectors = [] {
        std::vector<mainsetvector> out;
        for (const mainsetvector& v : allvectors()) {
            if (ismainsetting(v)) {
                out.push_back(v);
            }
        }
        return out;
    }();
    return vectors;
}

// Runs the whole compression and returns the length of the stream, or 0 if the encoder cannot be
// set up or ends in failure. The output is counted and dropped, so the time does not include
// growing a result buffer, as ourcompress() has to do.
size_t compressedsize(const mainsetvector& v) {
    const lzham_compress_params p = compressparams({v.dictlog2, v.level, v.rate}, v.seed);
    lzham_compress_state_ptr state = lzham_compress_init(&p);
    if (state == nullptr) {
        return 0;
    }
    // Kept between calls, so the 64 KiB buffer is allocated once per thread and not inside each
    // timed run. Each turn of the loop overwrites it.
    static thread_local bytes chunk(65536);
    size_t total = 0;
    size_t pos = 0;
    for (;;) {
        // The rest of the input is offered each turn with LZHAM_FINISH. Both sizes are updated by
        // the call: a stream of 150000 bytes could arrive as 65536, 65536 and 18928, which total
        // adds up.
        size_t insize = v.input.size() - pos;
        size_t outsize = chunk.size();
        const lzham_compress_status_t st =
            lzham_compress2(state, v.input.data() + pos, &insize, chunk.data(), &outsize, LZHAM_FINISH);
        pos += insize;
        total += outsize;
        benchmark::DoNotOptimize(chunk.data());
        // Status codes below this mark mean that the encoder has more to do; from the mark on they
        // are final, and only SUCCESS keeps the total.
        if (st >= LZHAM_COMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
            if (st != LZHAM_COMP_STATUS_SUCCESS) {
                total = 0;
            }
            break;
        }
    }
    lzham_compress_deinit(state);
    return total;
}

// The division takes ru_maxrss as kilobytes, the unit Linux uses: 204800 becomes 200 MiB. The
// figure never falls during a process, so a small input run after a large one still shows the
// large one's peak.
double peakrssmib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void compressone(benchmark::State& state, const mainsetvector* v) {
    size_t size = 0;
    for (auto _ : state) {
        // The size from the last iteration is the one reported.
        size = compressedsize(*v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * v->input.size()));
    state.counters["ours"] = static_cast<double>(size);
    state.counters["reference"] = static_cast<double>(v->referencesize);
    state.counters["ratio_to_ref"] = static_cast<double>(size) / static_cast<double>(v->referencesize);
    state.counters["peak_rss_mib"] = peakrssmib();
}

void compressmainset(benchmark::State& state) {
    size_t ours = 0;
    size_t reference = 0;
    size_t scene = 0;
    size_t scenereference = 0;
    for (auto _ : state) {
        // The sums start again in each iteration, otherwise they would grow with the iteration
        // count. The scene sizes are assigned, not added, and need no reset.
        ours = reference = 0;
        for (const mainsetvector& v : mainset()) {
            const size_t size = compressedsize(v);
            ours += size;
            reference += v.referencesize;
            if (v.name == "scene_2m") {
                scene = size;
                scenereference = v.referencesize;
            }
        }
    }
    state.counters["ours"] = static_cast<double>(ours);
    state.counters["reference"] = static_cast<double>(reference);
    state.counters["scene_ours"] = static_cast<double>(scene);
    state.counters["scene_reference"] = static_cast<double>(scenereference);
    // Both conditions must hold. A total of 900 against 1000 with the scene at 510 against 500
    // gives 0.
    state.counters["within_ref"] = (ours <= reference && scene <= scenereference) ? 1.0 : 0.0;
}

// Takes its trees from mainset(), so a tree stored at other settings does not count here.
void compresstreeset(benchmark::State& state) {
    size_t ours = 0;
    size_t reference = 0;
    double worst = 0;
    for (auto _ : state) {
        ours = reference = 0;
        worst = 0;
        for (const mainsetvector& v : mainset()) {
            if (!istree(v)) {
                continue;
            }
            const size_t size = compressedsize(v);
            ours += size;
            reference += v.referencesize;
            // The worst quotient can exceed 1 while the total stays below it: trees of 90 against
            // 100 and 55 against 50 give 145/150, about 0.967, but a worst of 1.1.
            worst = std::max(worst, static_cast<double>(size) / static_cast<double>(v.referencesize));
        }
    }
    state.counters["ours"] = static_cast<double>(ours);
    state.counters["reference"] = static_cast<double>(reference);
    state.counters["ratio_to_ref"] = reference ? static_cast<double>(ours) / static_cast<double>(reference) : 0.0;
    state.counters["worst_ratio"] = worst;
}

// Adds up sizes and divides only at the end, so large vectors weigh more than small ones. With
// nothing added, the ratio is 0 and no division by zero takes place.
struct sizesum {
    size_t ours = 0;
    size_t reference = 0;
    void add(size_t o, size_t r) {
        ours += o;
        reference += r;
    }
    double ratio() const { return reference ? static_cast<double>(ours) / static_cast<double>(reference) : 0.0; }
};

// Our size of every vector at its own settings, next to the reference's.
int printsizetable() {
    std::printf(
        "| vector | dict log2 / level / rate | input bytes | reference bytes | our bytes | ours / reference |\n"
        "|---|:-:|--:|--:|--:|--:|\n");
    sizesum maintotal;
    sizesum trees;
    double worsttree = 0;
    for (const mainsetvector& v : allvectors()) {
        const size_t ours = compressedsize(v);
        const double ratio = static_cast<double>(ours) / static_cast<double>(v.referencesize);
        std::printf("| %s | %u / %u / %u | %zu | %zu | %zu | %.4f |\n", v.name.c_str(), v.dictlog2, v.level, v.rate,
                    v.input.size(), v.referencesize, ours, ratio);
        // The two tests are independent: a tree at the main settings goes into both totals.
        if (ismainsetting(v)) {
            maintotal.add(ours, v.referencesize);
        }
        if (istree(v)) {
            trees.add(ours, v.referencesize);
            worsttree = std::max(worsttree, ratio);
        }
    }
    std::printf("| **tree_lsb_* total** (worst tree %.4f) | 21 / 4 / 20 | | %zu | %zu | **%.4f** |\n", worsttree,
                trees.reference, trees.ours, trees.ratio());
    std::printf("| **main-setting total** | 21 / 4 / 20 | | %zu | %zu | **%.4f** |\n", maintotal.reference,
                maintotal.ours, maintotal.ratio());
    return 0;
}

// Registration happens during static initialisation, which also loads the vectors before main
// runs, even for the size table. With no main-set vectors, one placeholder benchmark reports the
// reason.
const bool registered = [] {
    if (mainset().empty()) {
        benchmark::RegisterBenchmark("LzhamEncode/vectors_missing",
                                     [](benchmark::State& s) { s.SkipWithError("reference vectors not available"); });
        return true;
    }
    for (const mainsetvector& v : mainset()) {
        // The benchmark keeps the pointer &v until it runs, which works because mainset() returns
        // a static vector that is never changed.
        benchmark::RegisterBenchmark(("LzhamEncode/" + v.name).c_str(), compressone, &v)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("LzhamEncode/MainSetTotal", compressmainset)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LzhamEncode/TreeSetTotal", compresstreeset)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    // The option is recognised only as the sole argument; any other command line goes to the
    // benchmark library.
    if (argc == 2 && std::string(argv[1]) == "--size-table") {
        if (allvectors().empty()) {
            std::printf("(no codec vectors at %s)\n", qxtest::codecvectordir().string().c_str());
            return 0;
        }
        return printsizetable();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
