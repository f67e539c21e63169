// Decoding speed of our LZHAM-format decoder next to zlib's inflate on the
// same inputs compressed by zlib at level 9. Throughput is counted in
// uncompressed bytes.
//
// Inputs: the real scene trees, the larger reference vectors, and small
// heads of a scene tree (our encoder's streams), where per-stream costs
// show. Our decoder runs three ways: in one call (lzham_decompress_memory),
// straight into the caller's buffer as the converter's reader does (init and
// one unbuffered lzham_decompress), and streaming through its ring window in
// 64 KiB pieces.
//
// With --table (and no Google Benchmark run) it prints, per input, the best
// of alternating runs side by side: our decode and zlib's inflate in this
// process, then `gzip -d -c` and codec_decode_stdout (beside this program)
// as processes writing to /dev/null, with the ratios ours / theirs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/benchcompress.h"
#include "codec/lzham.h"
#include "tests/support/codecvectors.h"

extern char** environ;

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

bool zlibcompress(benchvector& v) {
    uLongf size = compressBound(static_cast<uLong>(v.input.size()));
    v.zlib.resize(size);
    if (compress2(v.zlib.data(), &size, v.input.data(), static_cast<uLong>(v.input.size()), 9) != Z_OK) {
        return false;
    }
    v.zlib.resize(size);
    return true;
}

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
        return zlibcompress(v);
    }
    return false;
}

// The first `size` bytes of a vector's input, through our encoder at the
// vectors' usual settings.
bool loadhead(const std::string& name, size_t size, benchvector& v) {
    benchvector whole;
    if (!load(name, whole) || whole.input.size() < size) {
        return false;
    }
    v.name = name + "_head" + std::to_string(size / 1024) + "k";
    v.dictlog2 = 21;
    v.tableupdaterate = 20;
    v.input.assign(whole.input.begin(), whole.input.begin() + static_cast<ptrdiff_t>(size));
    v.lzham = ourcompress(v.input, {}, codecsettings{});
    return !v.lzham.empty() && zlibcompress(v);
}

lzham_decompress_params paramsof(const benchvector& v) {
    lzham_decompress_params p{};
    p.m_struct_size = sizeof(p);
    p.m_dict_size_log2 = v.dictlog2;
    p.m_table_update_rate = v.tableupdaterate;
    p.m_decompress_flags = LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 | LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM;
    return p;
}

// Each decoder returns true when it reproduced the input into `out`.

bool decodememory(const benchvector& v, bytes& out) {
    const lzham_decompress_params p = paramsof(v);
    size_t len = out.size();
    uint32_t adler = 0;
    return lzham_decompress_memory(&p, out.data(), &len, v.lzham.data(), v.lzham.size(), &adler) ==
               LZHAM_DECOMP_STATUS_SUCCESS &&
           len == v.input.size();
}

bool decodeinplace(const benchvector& v, bytes& out) {
    lzham_decompress_params p = paramsof(v);
    p.m_decompress_flags |= LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED;
    lzham_decompress_state_ptr s = lzham_decompress_init(&p);
    if (s == nullptr) {
        return false;
    }
    size_t insize = v.lzham.size();
    size_t outsize = out.size();
    const lzham_decompress_status_t status = lzham_decompress(s, v.lzham.data(), &insize, out.data(), &outsize, true);
    lzham_decompress_deinit(s);
    return status == LZHAM_DECOMP_STATUS_SUCCESS && outsize == v.input.size();
}

bool decodestreaming(const benchvector& v, bytes& out) {
    const lzham_decompress_params p = paramsof(v);
    constexpr size_t piece = 65536;
    lzham_decompress_state_ptr s = lzham_decompress_init(&p);
    if (s == nullptr) {
        return false;
    }
    size_t inpos = 0;
    size_t outpos = 0;
    lzham_decompress_status_t status = LZHAM_DECOMP_STATUS_NOT_FINISHED;
    while (status < LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
        size_t insize = v.lzham.size() - inpos;
        size_t outsize = std::min(piece, out.size() - outpos);
        status = lzham_decompress(s, v.lzham.data() + inpos, &insize, out.data() + outpos, &outsize, true);
        inpos += insize;
        outpos += outsize;
    }
    lzham_decompress_deinit(s);
    return status == LZHAM_DECOMP_STATUS_SUCCESS && outpos == v.input.size();
}

bool decodezlib(const benchvector& v, bytes& out) {
    uLongf len = static_cast<uLongf>(out.size());
    return uncompress(out.data(), &len, v.zlib.data(), static_cast<uLong>(v.zlib.size())) == Z_OK &&
           len == v.input.size();
}

using decodefn = bool (*)(const benchvector&, bytes&);

void runbench(benchmark::State& state, const benchvector& v, decodefn decode, const bytes& stream) {
    bytes out(v.input.size());
    for (auto _ : state) {
        if (!decode(v, out)) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * v.input.size()));
    state.counters["ratio"] = static_cast<double>(stream.size()) / static_cast<double>(v.input.size());
}

const std::vector<benchvector>& benchvectors() {
    static const std::vector<benchvector> all = [] {
        std::vector<benchvector> out;
        for (size_t head : {size_t{2048}, size_t{8192}}) {
            benchvector v;
            if (loadhead("tree_lsb_golem", head, v)) {
                out.push_back(std::move(v));
            }
        }
        for (const char* name :
             {"empty", "text_64k", "tree_lsb_golem", "tree_lsb_griffin", "tree_lsb_phoenix", "tree_lsb_buta",
              "tree_lsb_cube", "mixed_1m", "scene_2m", "random_200k", "huge_match"}) {
            benchvector v;
            if (load(name, v)) {
                out.push_back(std::move(v));
            }
        }
        return out;
    }();
    return all;
}

void registerbenchmarks() {
    for (const benchvector& v : benchvectors()) {
        benchmark::RegisterBenchmark(("lzham_decode/" + v.name).c_str(),
                                     [&v](benchmark::State& s) { runbench(s, v, decodememory, v.lzham); });
        benchmark::RegisterBenchmark(("lzham_decode_inplace/" + v.name).c_str(),
                                     [&v](benchmark::State& s) { runbench(s, v, decodeinplace, v.lzham); });
        benchmark::RegisterBenchmark(("lzham_decode_streaming/" + v.name).c_str(),
                                     [&v](benchmark::State& s) { runbench(s, v, decodestreaming, v.lzham); });
        benchmark::RegisterBenchmark(("zlib_inflate/" + v.name).c_str(),
                                     [&v](benchmark::State& s) { runbench(s, v, decodezlib, v.zlib); });
    }
}

// ---- The side-by-side table ---------------------------------------------------

using clock_type = std::chrono::steady_clock;

double seconds(clock_type::duration d) { return std::chrono::duration<double>(d).count(); }

// Calls per timed batch so that one batch takes about 2 ms.
int batchsize(const std::function<void()>& call) {
    const clock_type::time_point start = clock_type::now();
    int n = 0;
    while (seconds(clock_type::now() - start) < 0.002) {
        call();
        ++n;
    }
    return n;
}

// Best per-call seconds of each contender over `rounds` rounds that take
// the contenders in turn.
std::vector<double> bestalternating(const std::vector<std::function<void()>>& calls, int rounds) {
    std::vector<int> batch(calls.size());
    for (int pass = 0; pass < 2; ++pass) {  // the first pass warms up
        for (size_t i = 0; i < calls.size(); ++i) {
            batch[i] = batchsize(calls[i]);
        }
    }
    std::vector<double> best(calls.size(), 1e30);
    for (int r = 0; r < rounds; ++r) {
        // Each round starts with another contender, so that none always
        // follows the same one.
        for (size_t j = 0; j < calls.size(); ++j) {
            const size_t i = (j + static_cast<size_t>(r)) % calls.size();
            // An untimed batch first: what the contender before left in the
            // caches and the heap slows the next one down for a while.
            for (int k = 0; k < batch[i]; ++k) {
                calls[i]();
            }
            const clock_type::time_point start = clock_type::now();
            for (int k = 0; k < batch[i]; ++k) {
                calls[i]();
            }
            best[i] = std::min(best[i], seconds(clock_type::now() - start) / batch[i]);
        }
    }
    return best;
}

// Runs a program with standard output to /dev/null; the wall time, or a
// negative number when it did not exit with 0.
double runprocess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const clock_type::time_point start = clock_type::now();
    pid_t pid = 0;
    int status = 0;
    const bool ran = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                     waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double elapsed = seconds(clock_type::now() - start);
    posix_spawn_file_actions_destroy(&actions);
    return ran ? elapsed : -1;
}

bool writefile(const std::filesystem::path& path, const bytes& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(f);
}

// The input as a gzip file at level 9.
bytes gzipcompress(const bytes& input) {
    z_stream z{};
    bytes out;
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        return out;
    }
    out.resize(deflateBound(&z, static_cast<uLong>(input.size())) + 64);
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(done ? z.total_out : 0);
    deflateEnd(&z);
    return out;
}

std::string loadaverage() {
    std::ifstream f("/proc/loadavg");
    std::string one, five, fifteen;
    f >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

int printtable(const char* argv0, int rounds) {
    const std::filesystem::path self = std::filesystem::absolute(argv0);
    const std::string ourprogram = (self.parent_path() / "codec_decode_stdout").string();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qx_decode_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    std::printf("load before: %s\n", loadaverage().c_str());
    std::printf(
        "in process, best of %d alternating rounds (us): ours in one call (memory), into the caller's buffer\n"
        "(inplace), streaming 64 KiB pieces (stream); zlib inflate of a level-9 stream; ratios to inflate.\n"
        "As processes to /dev/null, best of %d alternating runs (ms): gzip -d -c, codec_decode_stdout.\n\n",
        rounds, 2 * rounds);
    std::printf("%-22s %9s %9s %9s %9s %9s %6s %6s %6s %8s %8s %6s\n", "input", "bytes", "memory", "inplace", "stream",
                "inflate", "mem/i", "inpl/i", "strm/i", "gzip-d", "ours", "o/g");
    int failures = 0;
    for (const benchvector& v : benchvectors()) {
        bytes out(v.input.size());
        const bool ok = decodememory(v, out) && out == v.input && decodeinplace(v, out) && out == v.input &&
                        decodestreaming(v, out) && out == v.input && decodezlib(v, out) && out == v.input;
        if (!ok) {
            std::printf("%-22s decode failed\n", v.name.c_str());
            ++failures;
            continue;
        }
        const std::vector<double> t = bestalternating({[&] { decodememory(v, out); }, [&] { decodeinplace(v, out); },
                                                       [&] { decodestreaming(v, out); }, [&] { decodezlib(v, out); }},
                                                      rounds);

        const std::filesystem::path lz = dir / (v.name + ".lzham");
        const std::filesystem::path gz = dir / (v.name + ".gz");
        double gzipbest = 1e30;
        double oursbest = 1e30;
        if (writefile(lz, v.lzham) && writefile(gz, gzipcompress(v.input))) {
            const std::vector<std::string> gzipargs = {"gzip", "-d", "-c", gz.string()};
            const std::vector<std::string> ourargs = {ourprogram, std::to_string(v.dictlog2),
                                                      std::to_string(v.tableupdaterate), lz.string()};
            for (int r = 0; r < 2 * rounds; ++r) {
                const double g = runprocess(gzipargs);
                const double o = runprocess(ourargs);
                if (g < 0 || o < 0) {
                    gzipbest = oursbest = -1;
                    break;
                }
                gzipbest = std::min(gzipbest, g);
                oursbest = std::min(oursbest, o);
            }
        }
        std::printf("%-22s %9zu %9.1f %9.1f %9.1f %9.1f %6.2f %6.2f %6.2f", v.name.c_str(), v.input.size(), t[0] * 1e6,
                    t[1] * 1e6, t[2] * 1e6, t[3] * 1e6, t[0] / t[3], t[1] / t[3], t[2] / t[3]);
        if (gzipbest > 0) {
            std::printf(" %8.3f %8.3f %6.2f\n", gzipbest * 1e3, oursbest * 1e3, oursbest / gzipbest);
        } else {
            std::printf(" %8s %8s %6s\n", "-", "-", "-");
        }
        std::fflush(stdout);
    }
    std::filesystem::remove_all(dir);
    std::printf("\nload after: %s\n", loadaverage().c_str());
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--table", 7) == 0) {
            const int rounds = argv[i][7] == '=' ? std::max(1, std::atoi(argv[i] + 8)) : 15;
            return printtable(argv[0], rounds);
        }
    }
    registerbenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
