#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "foundation/qxplatform.h"
#include "tools/zmd_commands.h"
#include "tools/zmd_convert.h"
#include "tools/zmd_convertprocess.h"
#include "tools/zmd_help.h"
#include "tools/zmd_pathtext.h"
#include "tools/zmd_placefile.h"

namespace fs = std::filesystem;

namespace {

using clock_type = std::chrono::steady_clock;

// Beside gurdo_zmd where both are installed; the build tree keeps the
// converter in its own folder next to this one.
std::string defaultconverter() {
    const fs::path here = zmd_programfolder();
    const std::string file = zmd_programfile("gurdo_mqo_to_zmd");
    std::error_code ec;
    for (const fs::path& p : {here / file, here.parent_path() / "converter" / file})
        if (fs::exists(p, ec)) return zmd_text(p);
    // With neither file present the first choice is returned anyway, so a failed start has a path
    // to name.
    return zmd_text(here / file);
}

unsigned jobcount(unsigned asked, size_t models, uint32_t processors) {
    unsigned n = asked ? asked : processors;
    if (n == 0) n = 1;
    if (n > models) n = static_cast<unsigned>(models ? models : 1);
    return n;
}

// What the workers share: the next model to take, and the running ones
// for the progress line.
struct batch {
    batch(const std::vector<zmd_model>& m, std::vector<zmd_modelresult>& r, std::string out, std::string conv,
          const zmd_convertsettings& s)
        : models(m), results(r), outdir(std::move(out)), converter(std::move(conv)), settings(s), started(m.size()) {}
    // The references must outlive the workers; the caller joins them before its vectors go away.
    const std::vector<zmd_model>& models;
    std::vector<zmd_modelresult>& results;
    std::string outdir, converter;
    const zmd_convertsettings& settings;
    // Taken without the lock; the counters and start times below, and the results, are touched
    // under it while workers run.
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::condition_variable changed;
    size_t done = 0, failed = 0;
    std::vector<clock_type::time_point> started;  // per model; epoch when not running
};

void work(batch& b) {
    for (size_t i; !zmd_batchinterrupt() && (i = b.next.fetch_add(1)) < b.models.size();) {
        {
            std::lock_guard<std::mutex> g(b.lock);
            b.started[i] = clock_type::now();
        }
        zmd_modelresult r = zmd_convertmodel(b.models[i], b.outdir, b.converter, b.settings);
        std::lock_guard<std::mutex> g(b.lock);
        // A model's lines stay together, whatever finishes beside it.
        for (const std::string& line : r.messages) std::printf("%s: %s\n", b.models[i].label().c_str(), line.c_str());
        if (!r.messages.empty()) std::fflush(stdout);
        b.results[i] = std::move(r);
        b.started[i] = clock_type::time_point();
        ++b.done;
        if (b.results[i].status == zmd_modelstatus::failed) ++b.failed;
        b.changed.notify_all();
    }
}

void printprogress(const batch& b, bool& shown) {
    const auto now = clock_type::now();
    size_t slowest = b.models.size();
    for (size_t i = 0; i < b.started.size(); ++i) {
        if (b.started[i] == clock_type::time_point()) continue;
        if (slowest == b.models.size() || b.started[i] < b.started[slowest]) slowest = i;
    }
    char line[512];
    int n =
        std::snprintf(line, sizeof line, "converting: %zu of %zu done, %zu failed", b.done, b.models.size(), b.failed);
    if (slowest < b.models.size() && n > 0 && static_cast<size_t>(n) < sizeof line) {
        const double s = std::chrono::duration<double>(now - b.started[slowest]).count();
        std::snprintf(line + n, sizeof line - n, "; slowest running: %s %.1fs", b.models[slowest].label().c_str(), s);
    }
    std::fprintf(stderr, "\r%s\033[K", line);
    std::fflush(stderr);
    shown = true;
}

// Runs the models on jobs threads; the calling thread keeps the progress
// line fresh when there is one.
void runall(batch& b, unsigned jobs, bool progress) {
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < jobs; ++j) workers.emplace_back(work, std::ref(b));
    if (progress) {
        bool shown = false;
        std::unique_lock<std::mutex> g(b.lock);
        // Shown at least once, so a quick batch on a terminal still says what it did.
        for (printprogress(b, shown); b.done < b.models.size() && !zmd_batchinterrupt(); printprogress(b, shown))
            b.changed.wait_for(g, std::chrono::milliseconds(200));
        if (shown) std::fputs("\r\033[K", stderr);
    }
    for (std::thread& t : workers) t.join();
}

// The converter runs in its scratch folder, so a relative path to it is
// made absolute here, where it was meant.
std::string absoluteprogram(const std::string& program) {
    std::error_code ec;
    const fs::path p = fs::absolute(zmd_path(program), ec);
    return ec ? program : zmd_text(p);
}

}  // namespace

int zmd_convertbatch(const std::vector<zmd_model>& models, const std::string& outdir,
                     const zmd_convertsettings& settings, std::vector<zmd_modelresult>& results,
                     const std::string& lead) {
    const auto start = clock_type::now();
    std::error_code ec;
    std::set<std::string> subfolders;
    for (const zmd_model& m : models)
        if (!m.subfolder.empty()) subfolders.insert(m.subfolder);
    for (const std::string& sub : subfolders)
        if (fs::is_directory(zmd_path(outdir) / zmd_path(sub), ec))
            zmd_removebatchleftovers(zmd_path(outdir) / zmd_path(sub));
    results.assign(models.size(), zmd_modelresult());
    batch b(models, results, outdir, absoluteprogram(settings.converter ? settings.converter : defaultconverter()),
            settings);
    // The processors this process may use, not the machine's: under an
    // affinity mask or a container's quota the machine's count would run
    // too many converters, each with too many helpers.
    const uint32_t processors = qxplatform::usableprocessors();
    const unsigned jobs = jobcount(settings.jobs, models.size(), processors);
    const unsigned helpers = processors / jobs;
    // Set before any worker starts; every converter inherits them.
    qxplatform::setenvironment("GURDO_MQO_HELPERS", std::to_string(helpers).c_str());
    qxplatform::setenvironment("GURDO_MQO_DEFAULT_MATERIAL", settings.defaultmaterial ? settings.defaultmaterial : "");
    runall(b, jobs, !settings.quiet && qxplatform::erroristerminal());
    // Every worker has stopped its child and removed its scratch folder and
    // staged files by now; nothing is placed after an interrupt.
    if (zmd_batchinterrupt()) return zmd_exitdamaged;

    unsigned counts[3] = {0, 0, 0};
    for (size_t i = 0; i < models.size(); ++i) {
        ++counts[static_cast<int>(results[i].status)];
        if (results[i].status == zmd_modelstatus::failed)
            std::fprintf(stderr, "gurdo_zmd: %s failed: %s\n", models[i].label().c_str(), results[i].reason.c_str());
    }
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    if (!settings.quiet)
        std::printf("%sconverted %u, unchanged %u, failed %u, %.2f seconds\n", lead.c_str(), counts[0], counts[1],
                    counts[2], seconds);
    std::fflush(stdout);
    if (settings.json) {
        const std::string report = zmd_jsonreport(models, results, jobs, helpers, seconds);
        std::string reason;
        if (!zmd_placefile(settings.json, report.data(), report.size(), qxlinks::refuse, reason)) {
            std::fprintf(stderr, "gurdo_zmd: cannot write %s: %s\n", settings.json, reason.c_str());
            return zmd_exitdamaged;
        }
    }
    return counts[2] ? zmd_exitdamaged : zmd_exitok;
}

int zmd_convert(const zmd_args& args) {
    std::vector<zmd_model> models;
    std::string error;
    if (!zmd_gathermodels(args.files, args.convert.recursive, models, error)) {
        std::fprintf(stderr, "%s\n", zmd_usageerror(zmd_command::convert, error).c_str());
        return zmd_exitusage;
    }
    const std::string outdir = args.output ? args.output : ".";
    std::error_code ec;
    fs::create_directories(zmd_path(outdir), ec);
    if (!fs::is_directory(zmd_path(outdir), ec)) {
        std::fprintf(stderr, "gurdo_zmd: cannot make the folder %s\n", outdir.c_str());
        return zmd_exitdamaged;
    }
    zmd_catchbatchinterrupts();
    zmd_removebatchleftovers(zmd_path(outdir));
    if (args.convert.watch) return zmd_watchmodels(args, models, outdir);
    std::vector<zmd_modelresult> results;
    const int exitcode = zmd_convertbatch(models, outdir, args.convert, results);
    if (const int interrupt = zmd_batchinterrupt()) zmd_endinterrupted(interrupt);
    return exitcode;
}
