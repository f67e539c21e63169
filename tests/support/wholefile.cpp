/*
 * Reads and writes whole files through C streams. Both readers share readinto, which collects
 * chunks and keeps them only if the file was read to its end; the text form of writefile hands its
 * bytes to the pointer form. Binary mode keeps newlines as they are on every platform.
 */
#include "tests/support/wholefile.h"

#include <cstdio>

namespace qxtest {

namespace {

// By the path's own units, so a name in any script opens on Windows too.
std::FILE* openpath(const std::filesystem::path& path, bool write) {
#ifdef _WIN32
    return _wfopen(path.c_str(), write ? L"wb" : L"rb");
#else
    return std::fopen(path.c_str(), write ? "wb" : "rb");
#endif
}

template <typename container>
bool readinto(const std::filesystem::path& path, container& out) {
    // Cleared before opening, so a failed open also leaves out empty.
    out.clear();
    std::FILE* f = openpath(path, false);
    if (!f) return false;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    // fread returns 0 at the end and on an error alike; only ferror tells them apart.
    const bool whole = !std::ferror(f);
    std::fclose(f);
    if (!whole) out.clear();
    return whole;
}

}  // namespace

std::string readfile(const std::filesystem::path& path) {
    std::string bytes;
    // The result is dropped, so an unreadable file and an empty one look the same here; readbytes
    // tells them apart.
    readinto(path, bytes);
    return bytes;
}

bool readbytes(const std::filesystem::path& path, std::vector<uint8_t>& out) { return readinto(path, out); }

bool writefile(const std::filesystem::path& path, const void* bytes, size_t size) {
    std::FILE* f = openpath(path, true);
    if (!f) return false;
    // With size 0 nothing is written and bytes may be null, yet opening has already emptied the
    // file.
    const bool whole = size == 0 || std::fwrite(bytes, 1, size, f) == size;
    // fclose comes first so that it runs even after a short write. It also flushes the buffer, so
    // a full disk may show only here.
    return std::fclose(f) == 0 && whole;
}

bool writefile(const std::filesystem::path& path, std::string_view bytes) {
    return writefile(path, bytes.data(), bytes.size());
}

}  // namespace qxtest
