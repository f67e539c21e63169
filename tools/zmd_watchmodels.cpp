// convert --watch: the first batch, then a batch of the models whose
// files changed each time they have settled, until an interrupt.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "tools/zmd_commands.h"
#include "tools/zmd_convert.h"
#include "tools/zmd_convertprocess.h"
#include "tools/zmd_folderwatch.h"
#include "tools/zmd_pathtext.h"
#include "tools/zmd_watch.h"

namespace fs = std::filesystem;

namespace {

// After a model's last change, this long with no other before it is
// converted: well within a second, and longer than the gaps of a save.
constexpr double quietseconds = 0.3;
// The longest wait between looks at the interrupt.
constexpr double waitseconds = 0.1;

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    for (const std::string& s : list)
        if (s == item) return true;
    return false;
}

struct watched {
    zmd_model model;
    zmd_modelresult result;
};

// The models a change touches: the model file itself, or a texture file
// the model uses or the convention may find beside it.
void touched(const std::vector<watched>& models, const zmd_folderchange& c, std::vector<std::string>& keys,
             bool& newmodel) {
    const std::string path = zmd_text(zmd_path(c.folder) / zmd_path(c.name));
    const bool modelfile = zmd_path(c.name).extension() == ".mqo";
    const bool texture = zmd_isconventionfile(c.name);
    bool known = false;
    for (const watched& w : models) {
        if (w.model.folder != c.folder && zmd_text(zmd_path(w.model.source).parent_path()) != c.folder) continue;
        const bool itself = modelfile && zmd_text(zmd_path(w.model.source).filename()) == c.name;
        known = known || itself;
        const bool uses = contains(w.result.textures, path) || (texture && contains(w.result.depends, w.model.folder));
        if (itself || uses) keys.push_back(w.model.label());
    }
    if (modelfile && !known) newmodel = true;
}

std::vector<std::string> watchedfolders(const zmd_args& args, const std::vector<watched>& models) {
    std::set<std::string> folders;
    for (const watched& w : models) folders.insert(w.model.folder);
    std::error_code ec;
    for (const char* path : args.files)
        if (fs::is_directory(zmd_path(path), ec)) folders.insert(path);
    return {folders.begin(), folders.end()};
}

void watchall(zmd_folderwatch& watch, std::set<std::string>& done, const std::vector<std::string>& folders) {
    for (const std::string& f : folders) {
        if (done.count(f)) continue;
        if (zmd_watchfolder(watch, f))
            done.insert(f);
        else
            std::fprintf(stderr, "gurdo_zmd: cannot watch the folder %s\n", f.c_str());
    }
}

// The models of keys that still exist, converted as one batch; the gone
// ones said once and dropped.
void convertagain(const zmd_args& args, const std::string& outdir, std::vector<watched>& models,
                  const std::vector<std::string>& keys) {
    std::vector<zmd_model> batch;
    std::vector<size_t> which;
    std::error_code ec;
    for (size_t i = 0; i < models.size();) {
        if (!contains(keys, models[i].model.label())) {
            ++i;
            continue;
        }
        if (!fs::exists(zmd_path(models[i].model.source), ec)) {
            std::printf("%s: the model is gone; its outputs stay\n", models[i].model.label().c_str());
            models.erase(models.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        batch.push_back(models[i].model);
        which.push_back(i);
        ++i;
    }
    std::fflush(stdout);
    if (batch.empty()) return;
    std::string lead;
    for (const zmd_model& m : batch) lead += (lead.empty() ? "" : ", ") + m.label();
    std::vector<zmd_modelresult> results;
    zmd_convertbatch(batch, outdir, args.convert, results, lead + ": ");
    for (size_t k = 0; k < which.size() && k < results.size(); ++k) models[which[k]].result = std::move(results[k]);
}

// Models that appeared in a folder of the command line, to convert.
void addnew(const zmd_args& args, std::vector<watched>& models, zmd_settling& settling) {
    std::vector<zmd_model> now;
    std::string error;
    if (!zmd_gathermodels(args.files, args.convert.recursive, now, error)) return;
    for (zmd_model& m : now) {
        bool known = false;
        for (const watched& w : models) known = known || w.model.label() == m.label();
        if (known || m.missing) continue;
        zmd_settlenote(settling, m.label(), ::now());
        models.push_back({std::move(m), zmd_modelresult()});
    }
}

}  // namespace

void zmd_settlenote(zmd_settling& settling, const std::string& key, double at) { settling.last[key] = at; }

std::vector<std::string> zmd_settletake(zmd_settling& settling, double at, double quiet) {
    std::vector<std::string> ready;
    for (auto i = settling.last.begin(); i != settling.last.end();) {
        if (at - i->second >= quiet) {
            ready.push_back(i->first);
            i = settling.last.erase(i);
        } else {
            ++i;
        }
    }
    return ready;
}

int zmd_watchmodels(const zmd_args& args, std::vector<zmd_model> first, const std::string& outdir) {
    zmd_folderwatch watch;
    std::string reason;
    if (!zmd_watchopen(watch, reason)) {
        std::fprintf(stderr, "gurdo_zmd: --watch: %s\n", reason.c_str());
        return zmd_exitdamaged;
    }
    // Watched before the first batch, so that a save during it counts.
    std::vector<watched> models;
    for (zmd_model& m : first) models.push_back({std::move(m), zmd_modelresult()});
    std::set<std::string> folders;
    watchall(watch, folders, watchedfolders(args, models));
    {
        std::vector<zmd_model> batch;
        for (const watched& w : models) batch.push_back(w.model);
        std::vector<zmd_modelresult> results;
        zmd_convertbatch(batch, outdir, args.convert, results);
        for (size_t i = 0; i < results.size(); ++i) models[i].result = std::move(results[i]);
    }
    if (!zmd_batchinterrupt()) {
        std::printf("watching %zu models in %zu folders; Ctrl-C stops\n", models.size(), folders.size());
        std::fflush(stdout);
    }
    zmd_settling settling;
    while (!zmd_batchinterrupt()) {
        std::vector<zmd_folderchange> changes;
        zmd_watchwait(watch, waitseconds, changes);
        bool newmodel = false;
        for (const zmd_folderchange& c : changes) {
            std::vector<std::string> keys;
            touched(models, c, keys, newmodel);
            for (const std::string& k : keys) zmd_settlenote(settling, k, now());
        }
        if (newmodel) addnew(args, models, settling);
        const std::vector<std::string> ready = zmd_settletake(settling, now(), quietseconds);
        if (ready.empty()) continue;
        convertagain(args, outdir, models, ready);
        watchall(watch, folders, watchedfolders(args, models));
    }
    // The workers of an interrupted batch have stopped their converters
    // and removed their scratch folders and staged files by now.
    zmd_watchclose(watch);
    std::printf("stopped watching\n");
    return zmd_exitok;
}
