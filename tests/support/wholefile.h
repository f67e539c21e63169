// A file's bytes in one piece, in and out.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qxtest {

// Empty when the file cannot be read.
std::string readfile(const std::filesystem::path& path);

// False when the file cannot be read; out then holds nothing.
bool readbytes(const std::filesystem::path& path, std::vector<uint8_t>& out);

// Creates or truncates the file; false when not every byte was written.
bool writefile(const std::filesystem::path& path, std::string_view bytes);
bool writefile(const std::filesystem::path& path, const void* bytes, size_t size);

}  // namespace qxtest
