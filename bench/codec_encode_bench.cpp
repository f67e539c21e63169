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
//     codec_encode_bench --levels [--repeat N] [--only NAME,NAME]
//                                       prints, per input and level 0-4
//                                       (dict log2 21, rate 20), our bytes,
//                                       ours over our level 4, ours over the
//                                       reference where it is known, and the
//                                       time (fastest of N runs, default 3)
//                                       beside `xz -9 -T1`'s on the same
//                                       bytes; then the vectors at other
//                                       levels at their own settings
//
// The generic inputs of --levels are made afresh on every run: the same bytes
// on a machine with the same packages (text_docs: with the same checkout):
//   tar_linux  tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner
//              -cf - -C /usr/include linux                 (settings chosen on it)
//   tar_cxx    the same tar of c++/12/bits x86_64-linux-gnu/bits  (checked on it)
//   text_lic   the regular files of /usr/share/common-licenses, by name, one
//              after the other                              (settings chosen on it)
//   text_docs  this repository's README.md, CONTRIBUTING.md, codec/README.md
//              and docs/*.md, by name, one after the other  (checked on it)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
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

// --levels

struct levelinput {
    std::string name;
    bytes input;
    size_t referencesize = 0;  // of the level-4 reference stream at 21 / 20, 0 when unknown
};

bytes commandoutput(const std::string& command) {
    bytes out;
    FILE* f = popen(command.c_str(), "r");
    if (f == nullptr) {
        return out;
    }
    uint8_t buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out.insert(out.end(), buf, buf + n);
    }
    if (pclose(f) != 0) {
        out.clear();
    }
    return out;
}

bytes filebytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bytes concatenated(std::vector<std::filesystem::path> files) {
    std::sort(files.begin(), files.end());
    bytes out;
    for (const std::filesystem::path& f : files) {
        const bytes b = filebytes(f);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

std::vector<std::filesystem::path> regularfiles(const std::filesystem::path& dir, const std::string& ext) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.is_regular_file() && !e.is_symlink() && (ext.empty() || e.path().extension() == ext)) {
            out.push_back(e.path());
        }
    }
    return out;
}

const char* const tarcommand = "tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -cf - -C /usr/include ";

std::vector<levelinput> generic_inputs() {
    std::vector<levelinput> out;
    out.push_back({"tar_linux", commandoutput(std::string(tarcommand) + "linux 2>/dev/null")});
    out.push_back(
        {"tar_cxx", commandoutput(std::string(tarcommand) + "c++/12/bits x86_64-linux-gnu/bits 2>/dev/null")});
    out.push_back({"text_lic", concatenated(regularfiles("/usr/share/common-licenses", ""))});
    const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path();
    std::vector<std::filesystem::path> docs = regularfiles(root / "docs", ".md");
    for (const char* f : {"README.md", "CONTRIBUTING.md", "codec/README.md"}) {
        docs.push_back(root / f);
    }
    out.push_back({"text_docs", concatenated(docs)});
    return out;
}

double secondssince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Fastest of `repeat` runs of `xz -9 -T1` over the input, its output dropped.
double xzseconds(const bytes& input, int repeat) {
    double best = 0;
    for (int i = 0; i < repeat; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        FILE* f = popen("xz -9 -T1 -c >/dev/null", "w");
        if (f == nullptr) {
            return 0;
        }
        std::fwrite(input.data(), 1, input.size(), f);
        if (pclose(f) != 0) {
            return 0;
        }
        const double t = secondssince(t0);
        best = (i == 0) ? t : std::min(best, t);
    }
    return best;
}

struct timedsize {
    size_t bytes = 0;
    double seconds = 0;
};

timedsize timedcompress(const mainsetvector& v, int repeat) {
    timedsize r;
    for (int i = 0; i < repeat; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        r.bytes = compressedsize(v);
        const double t = secondssince(t0);
        r.seconds = (i == 0) ? t : std::min(r.seconds, t);
    }
    return r;
}

bool selected(const std::string& only, const std::string& name) {
    if (only.empty()) {
        return true;
    }
    std::stringstream list(only);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item == name) {
            return true;
        }
    }
    return false;
}

double loadaverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

int printleveltable(int repeat, const std::string& only) {
    std::vector<levelinput> inputs;
    for (const mainsetvector& v : mainset()) {
        if (istree(v) || v.name == "scene_2m" || v.name == "mixed_1m" || v.name == "text_64k") {
            inputs.push_back({v.name, v.input, v.referencesize});
        }
    }
    for (levelinput& g : generic_inputs()) {
        if (!g.input.empty()) {
            inputs.push_back(std::move(g));
        }
    }
    std::printf("load average %.2f at the start; times are the fastest of %d runs, one helper thread\n\n",
                loadaverage(), repeat);
    std::printf(
        "| input | bytes in | level | bytes | ours / our level 4 | ours / reference | seconds | ours / xz -9 -T1 |\n"
        "|---|--:|:-:|--:|--:|--:|--:|--:|\n");
    constexpr int levels = 5;
    sizesum total[levels];
    double totalseconds[levels] = {};
    double totalxz = 0;
    for (const levelinput& in : inputs) {
        if (!selected(only, in.name)) {
            continue;
        }
        mainsetvector v;
        v.name = in.name;
        v.input = in.input;
        timedsize r[levels];
        for (int level = 0; level < levels; ++level) {
            v.level = static_cast<uint32_t>(level);
            r[level] = timedcompress(v, repeat);
        }
        const double xz = xzseconds(in.input, repeat);
        totalxz += xz;
        for (int level = 0; level < levels; ++level) {
            total[level].add(r[level].bytes, r[levels - 1].bytes);
            totalseconds[level] += r[level].seconds;
            char ref[32] = "";
            if (level == levels - 1 && in.referencesize != 0) {
                std::snprintf(ref, sizeof ref, "%.4f",
                              static_cast<double>(r[level].bytes) / static_cast<double>(in.referencesize));
            }
            std::printf("| %s | %zu | %d | %zu | %.4f | %s | %.3f | %.3f |\n", in.name.c_str(), in.input.size(), level,
                        r[level].bytes, static_cast<double>(r[level].bytes) / static_cast<double>(r[levels - 1].bytes),
                        ref, r[level].seconds, xz > 0 ? r[level].seconds / xz : 0.0);
        }
        std::printf("| %s | | xz -9 -T1 | | | | %.3f | |\n", in.name.c_str(), xz);
        std::fflush(stdout);
    }
    for (int level = 0; level < levels; ++level) {
        std::printf("| **total** | | %d | %zu | %.4f | | %.3f | %.3f |\n", level, total[level].ours,
                    total[level].ratio(), totalseconds[level], totalxz > 0 ? totalseconds[level] / totalxz : 0.0);
    }
    std::printf(
        "\n| vector | dict log2 / level / rate | reference bytes | our bytes | ours / reference | seconds |\n"
        "|---|:-:|--:|--:|--:|--:|\n");
    for (const mainsetvector& v : allvectors()) {
        if (ismainsetting(v) || !selected(only, v.name)) {
            continue;
        }
        const timedsize r = timedcompress(v, repeat);
        std::printf("| %s | %u / %u / %u | %zu | %zu | %.4f | %.3f |\n", v.name.c_str(), v.dictlog2, v.level, v.rate,
                    v.referencesize, r.bytes, static_cast<double>(r.bytes) / static_cast<double>(v.referencesize),
                    r.seconds);
    }
    std::printf("\nload average %.2f at the end\n", loadaverage());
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
    if (argc == 2 && std::string(argv[1]) == "--size-table") {
        if (allvectors().empty()) {
            std::printf("(no codec vectors at %s)\n", qxtest::codecvectordir().string().c_str());
            return 0;
        }
        return printsizetable();
    }
    if (argc >= 2 && std::string(argv[1]) == "--levels") {
        int repeat = 3;
        std::string only;
        for (int i = 2; i + 1 < argc; i += 2) {
            const std::string flag = argv[i];
            if (flag == "--repeat") {
                repeat = std::max(1, std::atoi(argv[i + 1]));
            } else if (flag == "--only") {
                only = argv[i + 1];
            }
        }
        return printleveltable(repeat, only);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
