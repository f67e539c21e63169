#include "tools/zmd_pathtext.h"

namespace fs = std::filesystem;

namespace {

// POSIX names are bytes, which the file layer gives back byte for byte;
// Windows names are UTF-16 and go over unit for unit.
[[maybe_unused]] qxstring fromnative(const std::string& bytes) { return qxstring(bytes.c_str()); }

[[maybe_unused]] qxstring fromnative(const std::wstring& units) {
    static_assert(sizeof(wchar_t) == 2 || sizeof(fs::path::value_type) == 1, "native names of 16-bit units");
    return qxstring(reinterpret_cast<const uint16_t*>(units.data()), units.size());
}

}  // namespace

fs::path zmd_path(const std::string& utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string zmd_text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

qxstring zmd_qxname(const fs::path& path) { return fromnative(path.native()); }
