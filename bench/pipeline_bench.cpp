// The whole pipeline on generated models, and the codec on its own; prints
// Markdown tables (scripts/bench.sh gathers them with the other benchmarks).
//
//     pipeline_bench                      models of 10^4, 10^5, 10^6 triangles,
//                                         then the codec on the shared vectors
//     pipeline_bench --models N,N,...     only these models
//     pipeline_bench --vectors            only the codec on the shared vectors
//     pipeline_bench --scene-dump PATH    also writes the largest model's
//                                         uncompressed root block to PATH
//     pipeline_bench --codec-file PATH    one table row: our codec on a file
//     pipeline_bench --cores N,N,...      also converts the models of 10^5
//                                         triangles and more on the first N
//                                         processors only (taskset -c 0-(N-1))
//     pipeline_bench --baseline PROGRAM   also converts each model with another
//                                         build's pipeline_bench, runs taken in
//                                         turn with ours, rows side by side
//
// Beside every conversion the floor command (bench/floorcommand, from this
// program's folder) does the least work of the same model: it reads the
// file, parses every number with std::from_chars and writes two files of
// the sizes of the converter's outputs. "total / floor" is the conversion's
// process time over the floor's, both the wall time of a fresh process
// measured from outside (start and exit included).
//
// Each model is converted by a fresh process running this program again
// (--convert-child DIR), through mqoconverter with the log file and the
// console turned off. A fresh process per model means its peak resident set
// (wait4's ru_maxrss) is that of the conversion alone, not of the models
// converted before it or of this parent. The phases come from
// qxphasetimer; "other" is the conversion's wall time that no phase covers
// (opening the model, default channels, material ids, freeing the scene).
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/benchcompress.h"
#include "bench/mqogen.h"
#include "codec/lzham.h"
#include "converter/mqoconverter.h"
#include "converter/mqophases.h"
#include "foundation/qxfile.h"
#include "foundation/qxlog.h"
#include "foundation/qxphasetimer.h"
#include "reflection/qxcompress.h"
#include "reflection/qxreadproperties.h"
#include "scene/qxxglstartuporder.h"
#include "tests/support/codecvectors.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/testprocess.h"
#include "tests/support/wholefile.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

double secondssince(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// ---- one conversion, in the child process ----------------------------------

constexpr const char* phasefile = "phases.txt";

// Runs in dir, which holds model.mqo; leaves the seconds of each phase and
// the total in dir/phases.txt.
int convertchild(const char* dir) {
    qxstartuporder();
    if (chdir(dir) != 0) return 126;
    const qxstring model("model");
    mqoconverter converter(model);  // shows the banner (stdout is /dev/null)
    qxlog::setfilename(qxstring());
    qxlog::init(false);
    qxphasetimer::reset();
    const auto start = clock_type::now();
    const bool converted = converter.convert(model, 100.0);
    const double total = secondssince(start);
    std::FILE* out = std::fopen(phasefile, "w");
    if (!out) return 125;
    for (uint32_t p = 0; p < mqophasecount; ++p) std::fprintf(out, "%.6f\n", qxphasetimer::seconds(p));
    std::fprintf(out, "%.6f\n", total);
    std::fclose(out);
    return converted ? 0 : 1;
}

// ---- models, in the parent -------------------------------------------------

struct modelrun {
    uint64_t triangles = 0;
    std::string label;  // the build or the processors, when not the plain run
    double phase[mqophasecount] = {};
    double total = 0;
    double process = 0;         // the child's wall time from outside, start and exit included
    double floor = 0;           // the floor command's, measured the same way on the same model
    uint64_t outputdigest = 0;  // of both files written, to compare builds
    double peakrssbytes = 0;
    uint64_t mqobytes = 0, zmdbytes = 0, textbytes = 0;
    uint64_t serialisedbytes = 0, compressedbytes = 0;
    bool verified = false;
    bool ok = false;

    double other() const {
        double covered = 0;
        for (double s : phase) covered += s;
        return std::max(0.0, total - covered);
    }
};

fs::path thisprogram() { return fs::read_symlink("/proc/self/exe"); }

// How a child runs: which program converts, on how many processors (0: as
// many as this process may use).
struct childsettings {
    std::string program = thisprogram().string();
    uint32_t cores = 0;
};

// Keeps the calling process to processors 0 to cores - 1, as taskset does.
void keeptocores(uint32_t cores) {
    if (cores == 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (uint32_t c = 0; c < cores; ++c) CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Runs argv in a child with standard output to /dev/null; its exit status
// (-1 when it did not exit), peak resident bytes and wall seconds.
struct childresult {
    int status = -1;
    double peakrssbytes = 0;
    double seconds = 0;
};

childresult runprocess(const std::vector<std::string>& args, uint32_t cores) {
    childresult result;
    const auto start = clock_type::now();
    const pid_t child = fork();
    if (child == 0) {
        keeptocores(cores);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return result;
    result.seconds = secondssince(start);
    result.peakrssbytes = double(usage.ru_maxrss) * 1024.0;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

// One conversion in a child; false when the child failed.
bool runchild(const fs::path& dir, const childsettings& settings, modelrun& run) {
    const childresult child = runprocess({settings.program, "--convert-child", dir.string()}, settings.cores);
    run.peakrssbytes = child.peakrssbytes;
    run.process = child.seconds;
    if (child.status != 0) return false;
    std::ifstream in(dir / phasefile);
    for (double& s : run.phase) in >> s;
    in >> run.total;
    return bool(in);
}

// Reads the .zmd back: both sizes of its payload, whether every check
// passes, and (when asked) the uncompressed root block.
void inspectoutput(const fs::path& dir, modelrun& run, const std::string& dumppath) {
    std::error_code ignored;
    run.mqobytes = fs::file_size(dir / "model.mqo", ignored);
    run.zmdbytes = fs::file_size(dir / "model.zmd", ignored);
    run.textbytes = fs::file_size(dir / "model.zmd.txt", ignored);
    qxslist<uint8_t> file, payload;
    if (!qxfile::readall(qxstring((dir / "model.zmd").c_str()), file)) return;
    qxpropertyfileinfo info;
    run.verified = qxinspectproperties(file, qxstring(), info, &payload) == qxreadstatus::ok;
    run.serialisedbytes = info.sizeuncompressed;
    run.compressedbytes = info.sizecompressed;
    if (!dumppath.empty() && run.verified) qxtest::writefile(dumppath, payload.data, payload.size());
}

// Smaller models are converted a few times and the fastest run is kept,
// so the 10^6 against 10^5 ratio compares runs of settled timing; the
// largest model takes long enough that one run is steady.
int runsfor(uint64_t triangles) { return triangles >= 1000000 ? 1 : 3; }

// The floor command on the model in dir, writing files of the sizes the
// conversion wrote; the fastest of three runs, 0 when it failed.
double floorseconds(const fs::path& dir, const modelrun& converted, uint32_t cores) {
    const std::string program = (thisprogram().parent_path() / "floorcommand").string();
    double best = 0;
    for (int r = 0; r < 3; ++r) {
        const childresult floor =
            runprocess({program, (dir / "model.mqo").string(), std::to_string(converted.textbytes),
                        std::to_string(converted.zmdbytes), (dir / "floor").string()},
                       cores);
        if (floor.status != 0) return 0;
        if (best == 0 || floor.seconds < best) best = floor.seconds;
    }
    std::error_code ignored;
    fs::remove(dir / "floor.zmd.txt", ignored);
    fs::remove(dir / "floor.zmd", ignored);
    return best;
}

// A digest of both output files, so that builds can be told to write the
// same bytes or not.
uint64_t digestoutputs(const fs::path& dir) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (const char* name : {"model.zmd.txt", "model.zmd"}) {
        std::ifstream in(dir / name, std::ios::binary);
        std::vector<char> chunk(1 << 20);
        while (in.read(chunk.data(), std::streamsize(chunk.size())) || in.gcount() > 0) {
            const size_t n = size_t(in.gcount());
            for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(chunk[i])) * 0x100000001B3ull;
            h ^= n;
        }
    }
    return h;
}

// The fastest of the model's runs by each build, taken in turn so that a
// change of the machine's load falls on both alike. Each run's files are
// looked into before the next run replaces them (the first build's also
// dumped to `dumppath`, unless empty).
std::vector<modelrun> convertmodel(const fs::path& dir, uint64_t triangles, const std::vector<childsettings>& builds,
                                   const std::string& dumppath) {
    std::vector<modelrun> best(builds.size());
    for (modelrun& b : best) b.triangles = triangles;
    for (int r = 0; r < runsfor(triangles); ++r) {
        for (size_t b = 0; b < builds.size(); ++b) {
            modelrun run;
            run.triangles = triangles;
            run.ok = runchild(dir, builds[b], run);
            if (run.ok && builds.size() > 1) run.outputdigest = digestoutputs(dir);
            if (!run.ok) {
                best[b] = run;
                continue;
            }
            inspectoutput(dir, run, b == 0 ? dumppath : std::string());
            if (!best[b].ok || run.total < best[b].total) best[b] = run;
        }
    }
    return best;
}

struct benchoptions {
    std::string dumppath;
    std::string baseline;         // another build's pipeline_bench, or empty
    std::vector<uint32_t> cores;  // processor counts for the extra runs
};

// Every run of one model: ours (first), the baseline's, then ours on the
// given processor counts. Each row carries the floor measured with the
// processors of its own run; the builds' rows share one.
std::vector<modelrun> runmodel(const fs::path& work, uint64_t triangles, const benchoptions& options, bool largest) {
    const fs::path dir = work / std::string("t").append(std::to_string(triangles));
    fs::create_directories(dir);
    mqogenoptions generate;
    generate.triangles = triangles;
    generate.materials = 4;
    std::vector<childsettings> builds(1);
    if (!options.baseline.empty()) builds.push_back({options.baseline, 0});
    std::vector<modelrun> rows;
    if (!mqogeneratefile((dir / "model.mqo").string(), generate)) {
        rows.push_back(modelrun{});
        rows.back().triangles = triangles;
        return rows;
    }
    rows = convertmodel(dir, triangles, builds, largest ? options.dumppath : std::string());
    if (rows.size() > 1)
        rows[1].label =
            rows[1].outputdigest == rows[0].outputdigest ? "baseline, same bytes" : "baseline, **other bytes**";
    const double floor = floorseconds(dir, rows[0], 0);  // one floor for every build's row
    for (modelrun& row : rows) row.floor = floor;
    if (triangles >= 100000) {
        for (uint32_t n : options.cores) {
            modelrun row = convertmodel(dir, triangles, {childsettings{thisprogram().string(), n}}, std::string())[0];
            row.label = std::to_string(n) + (n == 1 ? " core" : " cores");
            row.floor = floorseconds(dir, rows[0], n);
            rows.push_back(row);
        }
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return rows;
}

double mb(double bytes) { return bytes / 1e6; }

void printmodeltable(const std::vector<modelrun>& runs) {
    std::printf("| triangles |");
    for (uint32_t p = 0; p < mqophasecount; ++p) std::printf(" %s s |", mqophasename(p));
    std::printf(
        " other s | total s | peak RSS MB | RSS / .zmd.txt | .mqo MB | .zmd.txt MB | .zmd MB | serialised MB |"
        " ratio | verified | process s | floor s | process / floor |\n|--:|");
    for (uint32_t p = 0; p < mqophasecount; ++p) std::printf("--:|");
    std::printf("--:|--:|--:|--:|--:|--:|--:|--:|--:|:-:|--:|--:|--:|\n");
    for (const modelrun& r : runs) {
        const std::string label = r.label.empty() ? std::string() : " (" + r.label + ")";
        if (!r.ok) {
            std::printf("| %llu%s | conversion failed |\n", static_cast<unsigned long long>(r.triangles),
                        label.c_str());
            continue;
        }
        std::printf("| %llu%s |", static_cast<unsigned long long>(r.triangles), label.c_str());
        for (double s : r.phase) std::printf(" %.3f |", s);
        std::printf(
            " %.3f | **%.3f** | %.1f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %s | %.3f | %.3f | **%.2f** |\n",
            r.other(), r.total, mb(r.peakrssbytes), r.textbytes ? r.peakrssbytes / double(r.textbytes) : 0.0,
            mb(double(r.mqobytes)), mb(double(r.textbytes)), mb(double(r.zmdbytes)), mb(double(r.serialisedbytes)),
            r.compressedbytes ? double(r.serialisedbytes) / double(r.compressedbytes) : 0.0,
            r.verified ? "yes" : "**no**", r.process, r.floor, r.floor > 0 ? r.process / r.floor : 0.0);
    }
}

const modelrun* findrun(const std::vector<modelrun>& runs, uint64_t triangles) {
    for (const modelrun& r : runs)
        if (r.triangles == triangles && r.ok && r.label.empty()) return &r;
    return nullptr;
}

// The growth from 10^5 to 10^6 triangles, ten times the work: a linear
// pipeline gives about 10 in every column.
void printscaling(const std::vector<modelrun>& runs) {
    const modelrun* a = findrun(runs, 100000);
    const modelrun* b = findrun(runs, 1000000);
    if (!a || !b) return;
    auto ratio = [](double x, double y) { return y > 0 ? x / y : 0.0; };
    std::printf("\n| 10^6 / 10^5 triangles |");
    for (uint32_t p = 0; p < mqophasecount; ++p) std::printf(" %s |", mqophasename(p));
    std::printf(" total time | peak RSS | .zmd.txt | .zmd |\n|---|");
    for (uint32_t p = 0; p < mqophasecount; ++p) std::printf("--:|");
    std::printf("--:|--:|--:|--:|\n| ratio |");
    for (uint32_t p = 0; p < mqophasecount; ++p) std::printf(" %.2f |", ratio(b->phase[p], a->phase[p]));
    std::printf(" **%.2f** | %.2f | %.2f | %.2f |\n", ratio(b->total, a->total),
                ratio(b->peakrssbytes, a->peakrssbytes), ratio(double(b->textbytes), double(a->textbytes)),
                ratio(double(b->zmdbytes), double(a->zmdbytes)));
}

// ---- the codec on its own --------------------------------------------------

using bytes = std::vector<uint8_t>;

bool ourdecompress(const bytes& stream, const bytes& seed, const codecsettings& s, bytes& out) {
    lzham_decompress_params p{};
    p.m_struct_size = sizeof p;
    p.m_dict_size_log2 = s.dictlog2;
    p.m_table_update_rate = s.rate;
    p.m_decompress_flags = LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 | LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM;
    p.m_num_seed_bytes = static_cast<uint32_t>(seed.size());
    p.m_pSeed_bytes = seed.empty() ? nullptr : seed.data();
    size_t length = out.size();
    uint32_t adler = 0;
    return lzham_decompress_memory(&p, out.data(), &length, stream.data(), stream.size(), &adler) ==
               LZHAM_DECOMP_STATUS_SUCCESS &&
           length == out.size();
}

// The fastest of repeated runs, repeated until about a quarter of a second
// has passed (at least once, at most 20 times).
template <typename F>
double besttime(F&& run) {
    double best = 1e30, spent = 0;
    for (int i = 0; i < 20 && (i == 0 || spent < 0.25); ++i) {
        const auto start = clock_type::now();
        run();
        const double t = secondssince(start);
        best = std::min(best, t);
        spent += t;
    }
    return best;
}

struct codecresult {
    size_t ours = 0;
    double compressseconds = 0, decompressseconds = 0;
    bool roundtrip = false;
};

codecresult measurecodec(const bytes& input, const bytes& seed, const codecsettings& s) {
    codecresult r;
    bytes stream;
    r.compressseconds = besttime([&] { stream = ourcompress(input, seed, s); });
    r.ours = stream.size();
    bytes back(input.size());
    r.roundtrip = !stream.empty() && ourdecompress(stream, seed, s, back) && back == input;
    if (r.roundtrip) r.decompressseconds = besttime([&] { ourdecompress(stream, seed, s, back); });
    return r;
}

double mbps(size_t n, double seconds) { return seconds > 0 ? double(n) / 1e6 / seconds : 0.0; }

struct manifestrow {
    std::string name;
    size_t inputsize = 0, referencesize = 0;
    codecsettings settings;
};

std::vector<manifestrow> readmanifest() {
    std::vector<manifestrow> rows;
    for (const qxtest::codecvector& v : qxtest::readcodecmanifest())
        rows.push_back(
            {v.name, size_t(v.inputsize), size_t(v.compressedsize), {v.dictlog2, v.level, v.tableupdaterate}});
    return rows;
}

bool mainsettings(const codecsettings& s) { return s.dictlog2 == 21 && s.level == 4 && s.rate == 20; }

void printvectortable(const fs::path& dir) {
    const std::vector<manifestrow> rows = readmanifest();
    if (rows.empty()) {
        std::printf("(no codec vectors at %s)\n", dir.c_str());
        return;
    }
    std::printf(
        "| vector | dict log2 / level / rate | input bytes | reference bytes | our bytes | ours / reference |"
        " compress MB/s | decompress MB/s | round trip |\n|---|:-:|--:|--:|--:|--:|--:|--:|:-:|\n");
    size_t mainours = 0, mainreference = 0, maininput = 0;
    double maincompress = 0, maindecompress = 0;
    for (const manifestrow& row : rows) {
        bytes input, seed;
        if (!qxtest::readbytes(dir / (row.name + ".in"), input)) continue;
        qxtest::readbytes(dir / (row.name + ".seed"), seed);
        const codecresult r = measurecodec(input, seed, row.settings);
        std::printf("| %s | %u / %u / %u | %zu | %zu | %zu | %.4f | %.2f | %.1f | %s |\n", row.name.c_str(),
                    row.settings.dictlog2, row.settings.level, row.settings.rate, input.size(), row.referencesize,
                    r.ours, double(r.ours) / double(row.referencesize), mbps(input.size(), r.compressseconds),
                    mbps(input.size(), r.decompressseconds), r.roundtrip ? "ok" : "**FAILED**");
        if (mainsettings(row.settings)) {
            mainours += r.ours;
            mainreference += row.referencesize;
            maininput += input.size();
            maincompress += r.compressseconds;
            maindecompress += r.decompressseconds;
        }
    }
    std::printf("| **main set (21 / 4 / 20) total** | | %zu | %zu | %zu | **%.4f** | %.2f | %.1f | |\n", maininput,
                mainreference, mainours, double(mainours) / double(mainreference), mbps(maininput, maincompress),
                mbps(maininput, maindecompress));
}

// One row for a file, compressed as the converter compresses a scene
// (qxcompress, LZHAM method, level 3, dictionary 2^21, framing header
// included), for the table next to the general-purpose compressors.
int printcodecfile(const char* path) {
    qxslist<uint8_t> input, packed, back;
    if (!qxfile::readall(qxstring(path), input)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    bool ok = true;
    const double compress =
        besttime([&] { ok = ok && qxcompress::compress(input, packed, qxcompress::method_lzham, 3, 21); });
    ok = ok && qxcompress::decompress(packed, back, qxcompress::method_lzham, input.size());
    const double decompress =
        besttime([&] { qxcompress::decompress(packed, back, qxcompress::method_lzham, input.size()); });
    ok = ok && back.size() == input.size() && std::memcmp(back.data, input.data, input.size()) == 0;
    std::printf("| ours (LZHAM format, uber, 2^21) | %llu | %.4f | %.3f | %.3f | %s |\n",
                static_cast<unsigned long long>(packed.size()), double(input.size()) / double(packed.size()), compress,
                decompress, ok ? "ok" : "**FAILED**");
    return ok ? 0 : 1;
}

std::vector<uint64_t> parsesizes(const char* list) {
    std::vector<uint64_t> sizes;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) sizes.push_back(std::stoull(item));
    return sizes;
}

std::vector<uint32_t> parsecounts(const char* list) {
    std::vector<uint32_t> counts;
    for (uint64_t n : parsesizes(list))
        if (n > 0) counts.push_back(static_cast<uint32_t>(n));
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<uint64_t> sizes = {10000, 100000, 1000000};
    bool models = true, vectors = true;
    benchoptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasvalue = i + 1 < argc;
        if (arg == "--convert-child" && hasvalue) return convertchild(argv[i + 1]);
        if (arg == "--codec-file" && hasvalue) return printcodecfile(argv[i + 1]);
        if (arg == "--models" && hasvalue) {
            sizes = parsesizes(argv[++i]);
            vectors = false;
        } else if (arg == "--vectors") {
            models = false;
        } else if (arg == "--scene-dump" && hasvalue) {
            options.dumppath = argv[++i];
        } else if (arg == "--cores" && hasvalue) {
            options.cores = parsecounts(argv[++i]);
        } else if (arg == "--baseline" && hasvalue) {
            options.baseline = fs::absolute(argv[++i]).string();
        } else {
            std::fprintf(stderr,
                         "usage: pipeline_bench [--models N,N,...] [--vectors] [--scene-dump PATH] [--cores N,N,...]"
                         " [--baseline PROGRAM] | --codec-file PATH\n");
            return 2;
        }
    }
    int status = 0;
    if (models) {
        const qxtest::scratchfolder work("qx_pipeline_bench");
        std::vector<modelrun> runs;
        const uint64_t largest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
        for (uint64_t n : sizes) {
            const std::vector<modelrun> rows = runmodel(fs::path(work.path()), n, options, n == largest);
            for (const modelrun& row : rows)
                if (!row.ok || !row.verified) status = 1;
            runs.insert(runs.end(), rows.begin(), rows.end());
        }
        printmodeltable(runs);
        printscaling(runs);
        std::fflush(stdout);
    }
    if (vectors) {
        if (models) std::printf("\n");
        printvectortable(qxtest::codecvectordir());
    }
    return status;
}
