/*
 * Makes and clears the folders that tests write into. A scratchfolder takes a name no one else has
 * and deletes its tree in the destructor, while buildscratch goes through freshfolder, which
 * empties a fixed folder before use and leaves it afterwards. Errors while making or removing
 * folders are not thrown, so a caller sees them only by an empty path() or a folder that is not as
 * expected.
 */
#include "tests/support/scratchfolder.h"

#ifdef _WIN32
#include <random>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>

namespace qxtest {

namespace fs = std::filesystem;

scratchfolder::scratchfolder(const std::string& prefix) {
    std::error_code failed;
    const fs::path temporary = fs::temp_directory_path(failed);
    std::string pattern = ((failed ? fs::path("/tmp") : temporary) / (prefix + ".XXXXXX")).string();
#ifdef _WIN32
    // No mkdtemp: a random name, taken only if the folder was new.
    std::random_device entropy;
    // create_directory returns false for a folder that already exists, so a name in use costs one
    // try and is not shared.
    for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
        const std::string candidate = pattern.substr(0, pattern.size() - 6) + std::to_string(entropy());
        if (fs::create_directory(candidate, failed)) path_ = candidate;
    }
#else
    // mkdtemp replaces the six X in place, so pattern holds the real name only after it succeeds.
    if (mkdtemp(pattern.data())) path_ = pattern;
#endif
}

scratchfolder::~scratchfolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

fs::path freshfolder(const fs::path& dir) {
    std::error_code ignored;
    // Rights come first: without them remove_all could not list or empty the folder.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
    fs::create_directories(dir, ignored);
    return dir;
}

fs::path buildscratch(const std::string& area, const std::string& name) {
    return freshfolder(fs::path(QX_BINARY_DIR) / "tests" / area / "scratch" / name);
}

std::vector<std::string> namesin(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // The iterator's order is unspecified, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace qxtest
