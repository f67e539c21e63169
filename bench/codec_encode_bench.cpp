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

#include "codec/lzham.h"
#include "tests/support/codecvectors.h"

namespace {

using bytes = std::vector<uint8_t>;

struct main_set_vector {
    std::string name;
    bytes input;
    bytes seed;
    size_t reference_size = 0;
    uint32_t dict_log2 = 21;
    uint32_t level = 4;
    uint32_t rate = 20;
};

bool is_main_setting(const main_set_vector& v)
{
    return v.dict_log2 == 21 && v.level == 4 && v.rate == 20;
}

bool is_tree(const main_set_vector& v)
{
    return v.name.rfind("tree_lsb_", 0) == 0;
}

// Every row of MANIFEST.tsv, with its input.
const std::vector<main_set_vector>& all_vectors()
{
    static const std::vector<main_set_vector> vectors = [] {
        std::vector<main_set_vector> out;
        for (const qxtest::codecvector& row : qxtest::readcodecmanifest()) {
            qxtest::codecvectorfiles files;
            if (!qxtest::loadcodecvector(row.name, files)) {
                continue;
            }
            main_set_vector v;
            v.name = row.name;
            v.input = std::move(files.input);
            v.seed = std::move(files.seed);
            v.reference_size = row.compressedsize;
            v.dict_log2 = row.dictlog2;
            v.level = row.level;
            v.rate = row.tableupdaterate;
            out.push_back(std::move(v));
        }
        return out;
    }();
    return vectors;
}

// The rows at the main settings.
const std::vector<main_set_vector>& main_set()
{
    static const std::vector<main_set_vector> vectors = [] {
        std::vector<main_set_vector> out;
        for (const main_set_vector& v : all_vectors()) {
            if (is_main_setting(v)) {
                out.push_back(v);
            }
        }
        return out;
    }();
    return vectors;
}

size_t compressed_size(const main_set_vector& v)
{
    lzham_compress_params p{};
    p.m_struct_size = sizeof(p);
    p.m_dict_size_log2 = v.dict_log2;
    p.m_level = static_cast<lzham_compress_level>(v.level);
    p.m_table_update_rate = v.rate;
    p.m_max_helper_threads = 1;
    p.m_compress_flags = 52;
    p.m_num_seed_bytes = static_cast<uint32_t>(v.seed.size());
    p.m_pSeed_bytes = v.seed.empty() ? nullptr : v.seed.data();
    lzham_compress_state_ptr state = lzham_compress_init(&p);
    if (state == nullptr) {
        return 0;
    }
    static thread_local bytes chunk(65536);
    size_t total = 0;
    size_t pos = 0;
    for (;;) {
        size_t in_size = v.input.size() - pos;
        size_t out_size = chunk.size();
        const lzham_compress_status_t st =
            lzham_compress2(state, v.input.data() + pos, &in_size, chunk.data(), &out_size, LZHAM_FINISH);
        pos += in_size;
        total += out_size;
        benchmark::DoNotOptimize(chunk.data());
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

double peak_rss_mib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void compress_one(benchmark::State& state, const main_set_vector* v)
{
    size_t size = 0;
    for (auto _ : state) {
        size = compressed_size(*v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * v->input.size()));
    state.counters["ours"] = static_cast<double>(size);
    state.counters["reference"] = static_cast<double>(v->reference_size);
    state.counters["ratio_to_ref"] = static_cast<double>(size) / static_cast<double>(v->reference_size);
    state.counters["peak_rss_mib"] = peak_rss_mib();
}

void compress_main_set(benchmark::State& state)
{
    size_t ours = 0;
    size_t reference = 0;
    size_t scene = 0;
    size_t scene_reference = 0;
    for (auto _ : state) {
        ours = reference = 0;
        for (const main_set_vector& v : main_set()) {
            const size_t size = compressed_size(v);
            ours += size;
            reference += v.reference_size;
            if (v.name == "scene_2m") {
                scene = size;
                scene_reference = v.reference_size;
            }
        }
    }
    state.counters["ours"] = static_cast<double>(ours);
    state.counters["reference"] = static_cast<double>(reference);
    state.counters["scene_ours"] = static_cast<double>(scene);
    state.counters["scene_reference"] = static_cast<double>(scene_reference);
    state.counters["within_ref"] = (ours <= reference && scene <= scene_reference) ? 1.0 : 0.0;
}

void compress_tree_set(benchmark::State& state)
{
    size_t ours = 0;
    size_t reference = 0;
    double worst = 0;
    for (auto _ : state) {
        ours = reference = 0;
        worst = 0;
        for (const main_set_vector& v : main_set()) {
            if (!is_tree(v)) {
                continue;
            }
            const size_t size = compressed_size(v);
            ours += size;
            reference += v.reference_size;
            worst = std::max(worst, static_cast<double>(size) / static_cast<double>(v.reference_size));
        }
    }
    state.counters["ours"] = static_cast<double>(ours);
    state.counters["reference"] = static_cast<double>(reference);
    state.counters["ratio_to_ref"] = reference ? static_cast<double>(ours) / static_cast<double>(reference) : 0.0;
    state.counters["worst_ratio"] = worst;
}

struct size_sum {
    size_t ours = 0;
    size_t reference = 0;
    void add(size_t o, size_t r)
    {
        ours += o;
        reference += r;
    }
    double ratio() const { return reference ? static_cast<double>(ours) / static_cast<double>(reference) : 0.0; }
};

// Our size of every vector at its own settings, next to the reference's.
int print_size_table()
{
    std::printf("| vector | dict log2 / level / rate | input bytes | reference bytes | our bytes | ours / reference |\n"
                "|---|:-:|--:|--:|--:|--:|\n");
    size_sum main_total;
    size_sum trees;
    double worst_tree = 0;
    for (const main_set_vector& v : all_vectors()) {
        const size_t ours = compressed_size(v);
        const double ratio = static_cast<double>(ours) / static_cast<double>(v.reference_size);
        std::printf("| %s | %u / %u / %u | %zu | %zu | %zu | %.4f |\n", v.name.c_str(), v.dict_log2, v.level, v.rate,
                    v.input.size(), v.reference_size, ours, ratio);
        if (is_main_setting(v)) {
            main_total.add(ours, v.reference_size);
        }
        if (is_tree(v)) {
            trees.add(ours, v.reference_size);
            worst_tree = std::max(worst_tree, ratio);
        }
    }
    std::printf("| **tree_lsb_* total** (worst tree %.4f) | 21 / 4 / 20 | | %zu | %zu | **%.4f** |\n", worst_tree,
                trees.reference, trees.ours, trees.ratio());
    std::printf("| **main-setting total** | 21 / 4 / 20 | | %zu | %zu | **%.4f** |\n", main_total.reference,
                main_total.ours, main_total.ratio());
    return 0;
}

const bool registered = [] {
    if (main_set().empty()) {
        benchmark::RegisterBenchmark("LzhamEncode/vectors_missing",
                                     [](benchmark::State& s) { s.SkipWithError("reference vectors not available"); });
        return true;
    }
    for (const main_set_vector& v : main_set()) {
        benchmark::RegisterBenchmark(("LzhamEncode/" + v.name).c_str(), compress_one, &v)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("LzhamEncode/MainSetTotal", compress_main_set)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LzhamEncode/TreeSetTotal", compress_tree_set)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--size-table") {
        if (all_vectors().empty()) {
            std::printf("(no codec vectors at %s)\n", qxtest::codecvectordir().string().c_str());
            return 0;
        }
        return print_size_table();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
