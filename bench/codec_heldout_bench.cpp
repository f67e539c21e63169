// Our encoder on scene trees that no setting was chosen on: the held-out
// set of bench/heldoutscenes (generated models and the corpus models at
// three scales, converted by the converter), each tree compressed at the
// converter's settings with one helper thread, beside the bytes of the
// baseline build (bench/heldout_baseline.tsv) and, for the reference
// vectors, beside the reference's own streams; then the time of both
// directions side by side with xz -9 -T1 and gzip -d on the same inputs.
//
//     codec_heldout_bench                  the table (trees cached in
//                                          heldout-trees/ beside the program)
//     codec_heldout_bench --write-baseline PATH
//                                          writes this build's sizes as a
//                                          baseline file
//     codec_heldout_bench --sizes-only     no timing
//     codec_heldout_bench --helpers N      compress with N helper threads
//                                          (the bytes must not change)
//
// The baseline file holds the sizes of the encoder before the held-out set
// existed (main at d677d70), written by --write-baseline.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/benchcompress.h"
#include "bench/heldoutscenes.h"
#include "codec/lzham.h"
#include "foundation/qxfile.h"
#include "reflection/qxreadproperties.h"
#include "tests/support/codecvectors.h"
#include "tests/support/shareddata.h"
#include "tests/support/testprocess.h"
#include "tests/support/wholefile.h"

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;
using clock_type = std::chrono::steady_clock;

namespace {

int helperthreads = 1;  // as the converter's one-segment case

lzham_decompress_params converterdecodeparams() {
    lzham_decompress_params p;
    std::memset(&p, 0, sizeof p);
    p.m_struct_size = sizeof p;
    p.m_dict_size_log2 = 21;
    p.m_table_update_rate = 20;
    p.m_decompress_flags = LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM | LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED;
    return p;
}

bytes compress(const bytes& input) {
    const lzham_compress_params p = compressparams({21, 4, 20, helperthreads}, {});
    bytes out(input.size() + input.size() / 8 + 1024);
    size_t size = out.size();
    lzham_uint32 adler = 0;
    if (lzham_compress_memory(&p, out.data(), &size, input.data(), input.size(), &adler) != LZHAM_COMP_STATUS_SUCCESS)
        return {};
    out.resize(size);
    return out;
}

bool decodes(const bytes& stream, const bytes& input, bytes& back) {
    const lzham_decompress_params p = converterdecodeparams();
    back.assign(input.size(), 0);
    size_t size = back.size();
    lzham_uint32 adler = 0;
    const bool ok = lzham_decompress_memory(&p, back.data(), &size, stream.data(), stream.size(), &adler) ==
                    LZHAM_DECOMP_STATUS_SUCCESS;
    return ok && size == input.size() && back == input;
}

template <typename F>
double besttime(int runs, F&& f) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const auto start = clock_type::now();
        f();
        best = std::min(best, std::chrono::duration<double>(clock_type::now() - start).count());
    }
    return best;
}

bytes readbytes(const fs::path& path) {
    const std::string text = qxtest::readfile(path);
    return bytes(text.begin(), text.end());
}

// The scene tree the converter writes for the model: the uncompressed
// payload of its .zmd. Empty when the converter refuses the model.
bytes converttree(const heldoutmodel& model, const fs::path& work) {
    std::error_code ignored;
    fs::remove_all(work, ignored);
    fs::create_directories(work);
    if (model.mqopath.empty()) {
        if (!qxtest::writefile(work / "model.mqo", heldoutmqo(model))) return {};
    } else {
        fs::copy_file(model.mqopath, work / "model.mqo", ignored);
    }
    char scale[32];
    std::snprintf(scale, sizeof scale, "%g", model.scale);
    const std::string command = "cd '" + work.string() + "' && '" +
                                qxtest::builtprogram("converter/gurdo_mqo_to_zmd").string() + "' model " + scale +
                                " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    qxslist<uint8_t> file, payload;
    if (!qxfile::readall(qxstring((work / "model.zmd").c_str()), file)) return {};
    qxpropertyfileinfo info;
    if (qxinspectproperties(file, qxstring(), info, &payload) != qxreadstatus::ok) return {};
    return bytes(payload.data, payload.data + payload.size());
}

std::map<std::string, uint64_t> readbaseline(const fs::path& path) {
    std::map<std::string, uint64_t> sizes;
    std::ifstream in(path);
    std::string name;
    uint64_t input = 0, size = 0;
    while (in >> name >> input >> size) sizes[name] = size;
    return sizes;
}

struct treerow {
    std::string name;
    bool choose = false;
    bytes tree;
    uint64_t baseline = 0;  // 0: not in the baseline file
    uint64_t ours = 0;
    bool roundtrip = false;
};

struct total {
    uint64_t baseline = 0, ours = 0, input = 0;
    double worst = 0;
    std::string worstname;
    void add(const treerow& r) {
        input += r.tree.size();
        ours += r.ours;
        baseline += r.baseline;
        const double q = r.baseline ? double(r.ours) / double(r.baseline) : 0;
        if (q > worst) worst = q, worstname = r.name;
    }
};

double secondsof(const std::string& command) {
    const auto start = clock_type::now();
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

std::string loadaverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Ours and the stand-ins for the reference on one file, in turns, best of
// runs: compression against xz -9 -T1, decoding against gzip -d.
void timeside(const std::string& label, const fs::path& file, const fs::path& scratch) {
    const bytes input = readbytes(file);
    const bytes stream = compress(input);
    bytes back;
    const fs::path gz = scratch / "side.gz";
    std::system(("gzip -9 -c '" + file.string() + "' > '" + gz.string() + "'").c_str());
    double ourc = 1e30, ourd = 1e30, xz = 1e30, gzd = 1e30;
    for (int round = 0; round < 5; ++round) {
        ourc = std::min(ourc, besttime(1, [&] { compress(input); }));
        xz = std::min(xz, secondsof("xz -9 -T1 -c '" + file.string() + "' > /dev/null"));
        ourd = std::min(ourd, besttime(3, [&] { decodes(stream, input, back); }));
        gzd = std::min(gzd, secondsof("gzip -d -c '" + gz.string() + "' > /dev/null"));
    }
    std::printf("| %s | %zu | %.4f | %.4f | %.3f | %.5f | %.4f | %.3f |\n", label.c_str(), input.size(), ourc, xz,
                ourc / xz, ourd, gzd, ourd / gzd);
}

}  // namespace

int main(int argc, char** argv) {
    std::string writebaseline;
    bool timing = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--write-baseline" && i + 1 < argc) {
            writebaseline = argv[++i];
        } else if (arg == "--helpers" && i + 1 < argc) {
            helperthreads = std::atoi(argv[++i]);
        } else if (arg == "--sizes-only") {
            timing = false;
        } else {
            std::fprintf(stderr, "usage: codec_heldout_bench [--write-baseline PATH] [--sizes-only] [--helpers N]\n");
            return 2;
        }
    }
    const fs::path cache = qxtest::builtprogram("bench/heldout-trees");  // not a program: the folder beside them
    fs::create_directories(cache);
    const std::map<std::string, uint64_t> baseline =
        readbaseline(fs::path(QX_SOURCE_DIR) / "bench/heldout_baseline.tsv");

    std::vector<treerow> rows;
    bool alternate = true;
    for (const heldoutmodel& model : heldoutmodels(qxtest::mqocorpusdir().string())) {
        const fs::path cached = cache / (model.name + ".tree");
        treerow row;
        row.name = model.name;
        if (fs::exists(cached)) {
            row.tree = readbytes(cached);
        } else {
            row.tree = converttree(model, cache / "work");
            if (row.tree.empty()) continue;  // a model the converter refuses
            qxtest::writefile(cached, row.tree.data(), row.tree.size());
        }
        if (row.tree.empty()) continue;
        // Generated models come in their halves; corpus trees alternate among
        // those the converter takes.
        row.choose = model.mqopath.empty() ? model.choose : alternate;
        if (!model.mqopath.empty()) alternate = !alternate;
        rows.push_back(std::move(row));
    }

    bool allok = true;
    bytes back;
    for (treerow& row : rows) {
        const bytes stream = compress(row.tree);
        row.ours = stream.size();
        row.roundtrip = !stream.empty() && decodes(stream, row.tree, back);
        allok = allok && row.roundtrip;
        const auto it = baseline.find(row.name);
        row.baseline = it == baseline.end() ? 0 : it->second;
    }

    if (!writebaseline.empty()) {
        std::ofstream out(writebaseline);
        for (const treerow& row : rows) out << row.name << '\t' << row.tree.size() << '\t' << row.ours << '\n';
        std::printf("wrote %zu sizes to %s\n", rows.size(), writebaseline.c_str());
        return allok ? 0 : 1;
    }

    std::printf("## Held-out scene trees (level 4, 2^21, rate 20, flags 52, one helper), load %s\n\n",
                loadaverage().c_str());
    std::printf("| tree | half | input bytes | baseline bytes | our bytes | ours / baseline | round trip |\n");
    std::printf("|---|---|--:|--:|--:|--:|---|\n");
    total halves[2];
    for (const treerow& row : rows) {
        std::printf("| %s | %s | %zu | %" PRIu64 " | %" PRIu64 " | %.4f | %s |\n", row.name.c_str(),
                    row.choose ? "choose" : "report", row.tree.size(), row.baseline, row.ours,
                    row.baseline ? double(row.ours) / double(row.baseline) : 0.0, row.roundtrip ? "ok" : "**FAILED**");
        if (row.baseline) halves[row.choose ? 0 : 1].add(row);
    }
    std::printf("\n| half | trees | input bytes | baseline bytes | our bytes | ours / baseline | worst tree |\n");
    std::printf("|---|--:|--:|--:|--:|--:|---|\n");
    for (int h = 0; h < 2; ++h) {
        size_t count = 0;
        for (const treerow& row : rows) count += row.baseline && row.choose == (h == 0);
        const total& t = halves[h];
        std::printf("| %s | %zu | %" PRIu64 " | %" PRIu64 " | %" PRIu64 " | %.4f | %s %.4f |\n",
                    h == 0 ? "choose" : "report", count, t.input, t.baseline, t.ours,
                    t.baseline ? double(t.ours) / double(t.baseline) : 0.0, t.worstname.c_str(), t.worst);
    }

    std::printf("\n## The reference vectors (no setting chosen on them)\n\n");
    std::printf("| vector | input bytes | reference bytes | our bytes | ours / reference |\n|---|--:|--:|--:|--:|\n");
    uint64_t reftotal = 0, ourtotal = 0;
    for (const qxtest::codecvector& v : qxtest::readcodecmanifest()) {
        if (!v.mainsettings() || (v.name.rfind("tree_", 0) != 0 && v.name != "scene_2m")) continue;
        qxtest::codecvectorfiles files;
        if (!qxtest::loadcodecvector(v.name, files)) continue;
        const bytes stream = compress(files.input);
        const bool ok = decodes(stream, files.input, back);
        allok = allok && ok;
        std::printf("| %s | %zu | %" PRIu64 " | %zu | %.4f |%s\n", v.name.c_str(), files.input.size(), v.compressedsize,
                    stream.size(), double(stream.size()) / double(v.compressedsize), ok ? "" : " **FAILED**");
        if (v.name != "scene_2m") reftotal += v.compressedsize, ourtotal += stream.size();
    }
    if (reftotal)
        std::printf("| **tree_* total** | | %" PRIu64 " | %" PRIu64 " | **%.4f** |\n", reftotal, ourtotal,
                    double(ourtotal) / double(reftotal));

    if (timing) {
        std::printf("\n## Time, single-threaded, side by side (best of 5 rounds), load %s at the start\n\n",
                    loadaverage().c_str());
        std::printf(
            "| input | bytes | ours compress s | xz -9 -T1 s | ours / xz | ours decode s | gzip -d s | ours / "
            "gzip -d |\n|---|--:|--:|--:|--:|--:|--:|--:|\n");
        for (int h = 0; h < 2; ++h) {
            const fs::path joined = cache / (h == 0 ? "choose.cat" : "report.cat");
            std::ofstream out(joined, std::ios::binary);
            for (const treerow& row : rows)
                if (row.choose == (h == 0))
                    out.write(reinterpret_cast<const char*>(row.tree.data()), std::streamsize(row.tree.size()));
            out.close();
            timeside(h == 0 ? "choose half, trees joined" : "report half, trees joined", joined, cache);
        }
        const fs::path scene = qxtest::codecvectordir() / "scene_2m.in";
        if (fs::exists(scene)) timeside("scene_2m", scene, cache);
        std::printf("\nload %s at the end\n", loadaverage().c_str());
    }
    return allok ? 0 : 1;
}
