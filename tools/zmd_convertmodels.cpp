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

// A batch's scratch folders, which hold links to models, are never walked.
bool isscratch(const fs::path& p) { return zmd_text(p.filename()).rfind(".qxconvert-", 0) == 0; }

// A folder's models in name order, so that runs agree whatever the order
// of the folder's entries; its subfolders' too when recursive (links to
// folders are not followed, so no loop is walked). Without recursive, the
// subfolders are gathered in subfolders.
void addfolder(const fs::path& folder, bool recursive, std::vector<zmd_model>& models,
               std::vector<std::string>& subfolders) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        if (e.is_directory(ec) && !isscratch(e.path())) {
            if (recursive)
                files.push_back(e.path());
            else
                subfolders.push_back(zmd_text(e.path().filename()));
        } else if (ismodelfile(e.path()) && e.is_regular_file(ec)) {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        if (!recursive || !fs::is_directory(f, ec)) {
            models.push_back(modelat(f, false));
            continue;
        }
        std::vector<zmd_model> below;
        addfolder(f, true, below, subfolders);
        const std::string here = zmd_text(f.filename());
        for (zmd_model& m : below) {
            m.subfolder = m.subfolder.empty() ? here : zmd_text(zmd_path(here) / zmd_path(m.subfolder));
            models.push_back(std::move(m));
        }
    }
}

// The same file named twice counts once; two files for one output are an
// error.
bool checknames(std::vector<zmd_model>& models, std::string& error) {
    std::map<std::string, std::string> seen;
    std::vector<zmd_model> unique;
    for (zmd_model& m : models) {
        std::error_code ec;
        const std::string where = zmd_text(fs::weakly_canonical(zmd_path(m.source), ec));
        const auto found = seen.find(m.label());
        if (found == seen.end()) {
            seen.emplace(m.label(), where);
            unique.push_back(std::move(m));
        } else if (found->second != where) {
            error = "two models named " + m.label() + ": " + found->second + " and " + where;
            return false;
        }
    }
    models = std::move(unique);
    return true;
}

}  // namespace

bool zmd_gathermodels(const std::vector<const char*>& paths, bool recursive, std::vector<zmd_model>& models,
                      std::string& error) {
    models.clear();
    for (const char* text : paths) {
        const fs::path p = zmd_path(text);
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            const size_t before = models.size();
            std::vector<std::string> subfolders;
            addfolder(p, recursive, models, subfolders);
            if (models.size() == before && !subfolders.empty()) {
                // Converting nothing and passing would hide a wrong path.
                std::sort(subfolders.begin(), subfolders.end());
                error = std::string("the folder ") + text + " holds no model, only subfolders (";
                for (size_t i = 0; i < subfolders.size() && i < 5; ++i) error += (i ? ", " : "") + subfolders[i];
                error += subfolders.size() > 5 ? ", ...)" : ")";
                error += "; -r converts them too";
                return false;
            }
        } else if (fs::exists(p, ec) && !ismodelfile(p)) {
            error = std::string("not a .mqo file or a folder: ") + text;
            return false;
        } else {
            models.push_back(modelat(p, !fs::exists(p, ec)));
        }
    }
    return checknames(models, error);
}
