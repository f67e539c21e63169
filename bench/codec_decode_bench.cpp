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

// One reference input in three forms: the plain bytes, the stored LZHAM stream, and the same bytes
// packed by zlib. The two settings travel with the LZHAM stream because the decode functions below
// have to pass them to the decoder as parameters.
struct benchvector {
    std::string name;
    uint32_t dictlog2 = 0;
    uint32_t tableupdaterate = 0;
    bytes input;
    bytes lzham;
    bytes zlib;
};

// Looks the name up in the manifest and fills v. Returns false if no row has that name, its files
// do not load, or zlib fails. In the last case v is already partly filled, so it may be used only
// after a true result.
bool load(const std::string& name, benchvector& v) {
    for (const qxtest::codecvector& row : qxtest::readcodecmanifest()) {
        if (row.name != name) {
            continue;
        }
        qxtest::codecvectorfiles files;
        if (!qxtest::loadcodecvector(name, files)) {
            return false;
        }
        v.name = name;
        v.dictlog2 = row.dictlog2;
        v.tableupdaterate = row.tableupdaterate;
        v.input = std::move(files.input);
        v.lzham = std::move(files.stream);
        // compressBound gives the worst-case length, so the buffer is large enough for compress2.
        // The call replaces size with the length it wrote, and the second resize cuts the unused
        // tail, which would otherwise be counted in the ratio.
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

void decodelzham(benchmark::State& state, const benchvector& v) {
    lzham_decompress_params p{};
    p.m_struct_size = sizeof(p);
    p.m_dict_size_log2 = v.dictlog2;
    p.m_table_update_rate = v.tableupdaterate;
    // The flags announce a zlib-framed stream and ask for an Adler-32 of the output. zlib's
    // uncompress checks one too, so both timings include checksum work.
    p.m_decompress_flags = LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 | LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM;
    bytes out(v.input.size());
    for (auto _ : state) {
        // Going in, len is the room in out; coming back, it is the decoded length. It therefore
        // has to be set again for each iteration.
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
    // Compressed over uncompressed, so smaller is better: 250000 bytes for an input of 1000000
    // gives 0.25.
    state.counters["ratio"] = static_cast<double>(v.lzham.size()) / static_cast<double>(v.input.size());
}

// The streaming decoder with its own ring window, handing out 64 KiB pieces.
void decodelzhamstreaming(benchmark::State& state, const benchvector& v) {
    lzham_decompress_params p{};
    p.m_struct_size = sizeof(p);
    p.m_dict_size_log2 = v.dictlog2;
    p.m_table_update_rate = v.tableupdaterate;
    p.m_decompress_flags = LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 | LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM;
    bytes out(v.input.size());
    constexpr size_t piece = 65536;
    for (auto _ : state) {
        // A new state is made and released in each iteration, so the timing includes setup and
        // teardown as well as decoding.
        lzham_decompress_state_ptr s = lzham_decompress_init(&p);
        size_t inpos = 0;
        size_t outpos = 0;
        lzham_decompress_status_t status = LZHAM_DECOMP_STATUS_NOT_FINISHED;
        while (status < LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
            // All the input left is offered each turn, and the final true says that no more will
            // follow. The call changes insize and outsize to what it consumed and produced, which
            // moves both positions on.
            size_t insize = v.lzham.size() - inpos;
            // The last piece is cut to the room left. For 200000 bytes of output, three full
            // pieces make 196608 and the fourth may hold only 3392.
            size_t outsize = std::min(piece, out.size() - outpos);
            status = lzham_decompress(s, v.lzham.data() + inpos, &insize, out.data() + outpos, &outsize, true);
            inpos += insize;
            outpos += outsize;
        }
        lzham_decompress_deinit(s);
        if (status != LZHAM_DECOMP_STATUS_SUCCESS || outpos != v.input.size()) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * v.input.size()));
}

void decodezlib(benchmark::State& state, const benchvector& v) {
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

const std::vector<benchvector>& benchvectors() {
    static const std::vector<benchvector> all = [] {
        std::vector<benchvector> out;
        // A vector that fails to load is left out, so the others can still be measured.
        for (const char* name : {"mixed_1m", "scene_2m", "random_200k", "text_64k", "huge_match"}) {
            benchvector v;
            if (load(name, v)) {
                out.push_back(std::move(v));
            }
        }
        return out;
    }();
    return all;
}

// Runs during static initialisation, so the benchmarks are registered before main starts. The
// lambdas keep references to elements of the static vector in benchvectors(), which must therefore
// stay unchanged until the run ends.
const int registered = [] {
    for (const benchvector& v : benchvectors()) {
        benchmark::RegisterBenchmark(("lzham_decode/" + v.name).c_str(),
                                     [&v](benchmark::State& s) { decodelzham(s, v); });
        benchmark::RegisterBenchmark(("lzham_decode_streaming/" + v.name).c_str(),
                                     [&v](benchmark::State& s) { decodelzhamstreaming(s, v); });
        benchmark::RegisterBenchmark(("zlib_inflate/" + v.name).c_str(),
                                     [&v](benchmark::State& s) { decodezlib(s, v); });
    }
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
