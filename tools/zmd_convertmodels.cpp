/*
 * Turns the command line's paths into the list of models to convert. A folder gives the .mqo files
 * directly inside it, and another path gives one model, present or not. A final pass drops repeats
 * and rejects two different files of one name, since their outputs would land on the same names in
 * the output folder.
 */
#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "tools/zmd_convert.h"
#include "tools/zmd_pathtext.h"

namespace fs = std::filesystem;

namespace {

// The match is exact, so "tree.MQO" is not a model on any system.
bool ismodelfile(const fs::path& p) { return p.extension() == ".mqo"; }

std::string folderof(const fs::path& p) {
    const fs::path parent = p.parent_path();
    // A bare "tree.mqo" has an empty parent, which would not open as a folder; "." does.
    return parent.empty() ? std::string(".") : zmd_text(parent);
}

zmd_model modelat(const fs::path& p, bool missing) {
    zmd_model m;
    // "art/tree.mqo" gives the name "tree" and the folder "art"; a missing path with another
    // extension keeps its whole file name.
    m.name = zmd_text(ismodelfile(p) ? p.stem() : p.filename());
    m.source = zmd_text(p);
    m.folder = folderof(p);
    m.missing = missing;
    return m;
}

// A folder's models in name order, so that runs agree whatever the
// order of the folder's entries.
void addfolder(const fs::path& folder, std::vector<zmd_model>& models) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        if (ismodelfile(e.path()) && e.is_regular_file(ec)) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) models.push_back(modelat(f, false));
}

// The same file named twice counts once; two files of one name are an error.
bool checknames(std::vector<zmd_model>& models, std::string& error) {
    std::map<std::string, std::string> seen;
    std::vector<zmd_model> unique;
    for (zmd_model& m : models) {
        std::error_code ec;
        // Canonical paths make "tree.mqo" and "./tree.mqo" the same file; the weak form also
        // accepts paths that do not exist.
        const std::string where = zmd_text(fs::weakly_canonical(zmd_path(m.source), ec));
        const auto found = seen.find(m.name);
        if (found == seen.end()) {
            // The name is copied into the map before m is moved from.
            seen.emplace(m.name, where);
            unique.push_back(std::move(m));
        } else if (found->second != where) {
            error = "two models named " + m.name + ": " + found->second + " and " + where;
            return false;
        }
    }
    models = std::move(unique);
    return true;
}

}  // namespace

bool zmd_gathermodels(const std::vector<const char*>& paths, std::vector<zmd_model>& models, std::string& error) {
    models.clear();
    for (const char* text : paths) {
        const fs::path p = zmd_path(text);
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            addfolder(p, models);
        } else if (fs::exists(p, ec) && !ismodelfile(p)) {
            error = std::string("not a .mqo file or a folder: ") + text;
            return false;
        } else {
            // A missing file stays in the list and fails as its own model, so the rest of the
            // batch still runs.
            models.push_back(modelat(p, !fs::exists(p, ec)));
        }
    }
    return checknames(models, error);
}
