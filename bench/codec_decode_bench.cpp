// Decoding speed of our LZHAM-format decoder on the largest reference
// vectors (in one call, and streaming through the ring window), next to
// zlib's inflate on the same inputs compressed by zlib at level 9.
// Throughput is counted in uncompressed bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/lzham.h"
#include "tests/support/codecvectors.h"

namespace {

using bytes = std::vector<uint8_t>;

struct bench_vector {
    std::string name;
    uint32_t dict_log2 = 0;
    uint32_t table_update_rate = 0;
    bytes input;
    bytes lzham;
    bytes zlib;
};

bool load(const std::string& name, bench_vector& v)
{
    for (const qxtest::codecvector& row : qxtest::readcodecmanifest()) {
        if (row.name != name) {
            continue;
        }
        qxtest::codecvectorfiles files;
        if (!qxtest::loadcodecvector(name, files)) {
            return false;
        }
        v.name = name;
        v.dict_log2 = row.dictlog2;
        v.table_update_rate = row.tableupdaterate;
        v.input = std::move(files.input);
        v.lzham = std::move(files.stream);
        uLongf size = compressBound(static_cast<uLong>(v.input.size()));
        v.zlib.resize(size);
        if (compress2(v.zlib.data(), &size, v.input.data(), static_cast<uLong>(v.input.size()), 9) != Z_OK) {
            return false;
        }
        v.zlib.resize(size);
        return true;
    }
    return false;
}

void decode_lzham(benchmark::State& state, const bench_vector& v)
{
    lzham_decompress_params p{};
    p.m_struct_size = sizeof(p);
    p.m_dict_size_log2 = v.dict_log2;
    p.m_table_update_rate = v.table_update_rate;
    p.m_decompress_flags = LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 | LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM;
    bytes out(v.input.size());
    for (auto _ : state) {
        size_t len = out.size();
        uint32_t adler = 0;
        if (lzham_decompress_memory(&p, out.data(), &len, v.lzham.data(), v.lzham.size(), &adler) !=
                LZHAM_DECOMP_STATUS_SUCCESS ||
            len != v.input.size()) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * v.input.size()));
    state.counters["ratio"] = static_cast<double>(v.lzham.size()) / static_cast<double>(v.input.size());
}

// The streaming decoder with its own ring window, handing out 64 KiB pieces.
void decode_lzham_streaming(benchmark::State& state, const bench_vector& v)
{
    lzham_decompress_params p{};
    p.m_struct_size = sizeof(p);
    p.m_dict_size_log2 = v.dict_log2;
    p.m_table_update_rate = v.table_update_rate;
    p.m_decompress_flags = LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 | LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM;
    bytes out(v.input.size());
    constexpr size_t piece = 65536;
    for (auto _ : state) {
        lzham_decompress_state_ptr s = lzham_decompress_init(&p);
        size_t in_pos = 0;
        size_t out_pos = 0;
        lzham_decompress_status_t status = LZHAM_DECOMP_STATUS_NOT_FINISHED;
        while (status < LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
            size_t in_size = v.lzham.size() - in_pos;
            size_t out_size = std::min(piece, out.size() - out_pos);
            status = lzham_decompress(s, v.lzham.data() + in_pos, &in_size, out.data() + out_pos, &out_size, true);
            in_pos += in_size;
            out_pos += out_size;
        }
        lzham_decompress_deinit(s);
        if (status != LZHAM_DECOMP_STATUS_SUCCESS || out_pos != v.input.size()) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * v.input.size()));
}

void decode_zlib(benchmark::State& state, const bench_vector& v)
{
    bytes out(v.input.size());
    for (auto _ : state) {
        uLongf len = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &len, v.zlib.data(), static_cast<uLong>(v.zlib.size())) != Z_OK ||
            len != v.input.size()) {
            state.SkipWithError("inflate failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * v.input.size()));
    state.counters["ratio"] = static_cast<double>(v.zlib.size()) / static_cast<double>(v.input.size());
}

const std::vector<bench_vector>& bench_vectors()
{
    static const std::vector<bench_vector> all = [] {
        std::vector<bench_vector> out;
        for (const char* name : {"mixed_1m", "scene_2m", "random_200k", "text_64k", "huge_match"}) {
            bench_vector v;
            if (load(name, v)) {
                out.push_back(std::move(v));
            }
        }
        return out;
    }();
    return all;
}

const int registered = [] {
    for (const bench_vector& v : bench_vectors()) {
        benchmark::RegisterBenchmark(("lzham_decode/" + v.name).c_str(),
                                     [&v](benchmark::State& s) { decode_lzham(s, v); });
        benchmark::RegisterBenchmark(("lzham_decode_streaming/" + v.name).c_str(),
                                     [&v](benchmark::State& s) { decode_lzham_streaming(s, v); });
        benchmark::RegisterBenchmark(("zlib_inflate/" + v.name).c_str(),
                                     [&v](benchmark::State& s) { decode_zlib(s, v); });
    }
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
