#include "tools/zmd_wildcards.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tools/zmd_pathtext.h"

namespace fs = std::filesystem;

namespace {

char folded(char c, bool foldcase) { return foldcase && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Matching with one position to go back to for the latest '*', which is
// enough: a later star only ever needs the earlier one to take more.
bool match(const std::string& p, const std::string& n, bool foldcase) {
    size_t pi = 0, ni = 0, star = std::string::npos, resume = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && folded(p[pi], foldcase) == folded(n[ni], foldcase)))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            resume = ni;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ni = ++resume;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

bool haswildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

}  // namespace

bool zmd_wildcardmatch(const std::string& pattern, const std::string& name, bool foldcase) {
    if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.')) return false;
    return match(pattern, name, foldcase);
}

std::vector<std::string> zmd_expandwildcards(const std::vector<std::string>& arguments, bool foldcase) {
    std::vector<std::string> out;
    for (const std::string& a : arguments) {
        const fs::path p = zmd_path(a);
        const std::string last = zmd_text(p.filename());
        std::error_code ec;
        if (!haswildcard(last) || haswildcard(zmd_text(p.parent_path())) || fs::exists(p, ec)) {
            out.push_back(a);
            continue;
        }
        // The matches keep the argument's own folder text, separators and all.
        const fs::path folder = p.parent_path();
        const std::string prefix = a.substr(0, a.size() - last.size());
        std::vector<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
            const std::string name = zmd_text(e.path().filename());
            if (zmd_wildcardmatch(last, name, foldcase)) found.push_back(prefix + name);
        }
        std::sort(found.begin(), found.end());
        if (found.empty()) found.push_back(a);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}
