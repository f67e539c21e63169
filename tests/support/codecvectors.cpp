/*
 * Reads the codec's reference vectors: the manifest is split into lines, each line into
 * tab-separated fields, and the fields into numbers. A row that does not parse is dropped without
 * stopping the rest. The name of a row then selects its files through loadcodecvector.
 */
#include "tests/support/codecvectors.h"

#include <charconv>
#include <fstream>

#include "tests/support/wholefile.h"

namespace qxtest {

namespace {

// Empty fields are kept, so columns do not shift: a line with two adjacent tabs between a and b
// gives a, an empty field and b.
std::vector<std::string> tabfields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// The whole text must be a number: "12x" stops early and fails, and so does an empty field.
template <typename number>
bool parsed(const std::string& text, number& out, int base = 10) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out, base);
    return error == std::errc() && stop == end;
}

bool parserow(const std::string& line, codecvector& v) {
    const std::vector<std::string> f = tabfields(line);
    // Seven fields are required; the eighth, the description, may be absent.
    if (f.size() < 7 || f[0].empty()) return false;
    v.name = f[0];
    v.description = f.size() > 7 ? f[7] : std::string();
    return parsed(f[1], v.inputsize) && parsed(f[2], v.compressedsize) && parsed(f[3], v.dictlog2) &&
           parsed(f[4], v.level) && parsed(f[5], v.tableupdaterate) && parsed(f[6], v.adler32, 16);
}

}  // namespace

std::filesystem::path codecvectordir() { return shareddir() / "lzham-vectors"; }

std::vector<codecvector> readcodecmanifest() {
    std::vector<codecvector> rows;
    std::ifstream manifest(codecvectordir() / "MANIFEST.tsv");
    std::string line;
    if (!std::getline(manifest, line)) return rows;  // the heading
    while (std::getline(manifest, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        codecvector v;
        if (parserow(line, v)) rows.push_back(std::move(v));
    }
    return rows;
}

bool loadcodecvector(const std::string& name, codecvectorfiles& files) {
    const std::filesystem::path base = codecvectordir() / name;
    if (!readbytes(base.string() + ".in", files.input) || !readbytes(base.string() + ".lzham", files.stream))
        return false;
    // The result is ignored because a vector without a seed is still complete.
    readbytes(base.string() + ".seed", files.seed);
    return true;
}

}  // namespace qxtest
