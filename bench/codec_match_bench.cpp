// The match finder alone, at the uber settings of the main set (dict log2
// 21), over the main-set vectors in blocks as the compressor cuts them: its
// single-thread time per input, so that its cost can be weighed apart from
// the parse it runs beside. The finder has the whole input in view from the
// start (one window, no sliding), which for these inputs of at most a few
// dictionaries is what the compressor sees too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/compress/lzham_compress_levels.h"
#include "codec/compress/lzham_match.h"
#include "tests/support/codecvectors.h"

namespace {

constexpr uint32_t dictlog2 = 21;
constexpr uint32_t blocksize = 1u << (dictlog2 - 3);

struct vectorinput {
    std::string name;
    std::vector<uint8_t> input;
};

const std::vector<vectorinput>& inputs() {
    static const std::vector<vectorinput> all = [] {
        std::vector<vectorinput> out;
        for (const qxtest::codecvector& row : qxtest::readcodecmanifest()) {
            qxtest::codecvectorfiles files;
            if (row.mainsettings() && row.dictlog2 == dictlog2 && qxtest::loadcodecvector(row.name, files) &&
                files.input.size() >= blocksize / 4) {
                out.push_back({row.name, std::move(files.input)});
            }
        }
        return out;
    }();
    return all;
}

// Finds the matches of every position; returns how many it recorded.
size_t findall(const std::vector<uint8_t>& input, lzham::match_table& table) {
    const lzham::level_settings ls = lzham::level_settings_for(4, dictlog2);
    lzham::match_finder finder;
    lzham::match_finder_init(finder, ls.finder);
    lzham::match_finder_limit_hash(finder, input.size());
    const uint32_t size = static_cast<uint32_t>(input.size());
    size_t found = 0;
    for (uint32_t begin = 0; begin < size; begin += blocksize) {
        const uint32_t end = std::min(begin + blocksize, size);
        lzham::match_table_prepare(table, end - begin);
        lzham::match_finder_find_block(finder, input.data(), begin, end, table);
        for (const lzham::match_chunk& c : table.chunks) {
            found += c.items.size();
        }
    }
    return found;
}

void findmatches(benchmark::State& state, const vectorinput* v) {
    lzham::match_table table;
    size_t found = 0;
    for (auto _ : state) {
        found = findall(v->input, table);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * v->input.size()));
    state.counters["matches_per_byte"] = static_cast<double>(found) / static_cast<double>(v->input.size());
}

const bool registered = [] {
    if (inputs().empty()) {
        benchmark::RegisterBenchmark("LzhamMatchFinder/vectors_missing",
                                     [](benchmark::State& s) { s.SkipWithError("reference vectors not available"); });
        return true;
    }
    for (const vectorinput& v : inputs()) {
        benchmark::RegisterBenchmark(("LzhamMatchFinder/" + v.name).c_str(), findmatches, &v)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
