// File names as the batch command keeps them: UTF-8 text. The standard
// library takes a plain string as the system's narrow encoding, which on
// Windows is not UTF-8, so paths are made and read through these.
#pragma once
#include <filesystem>
#include <string>

#include "foundation/qxstring.h"

// The path the UTF-8 text names; on POSIX the bytes as they are.
std::filesystem::path zmd_path(const std::string& utf8);

// The path as UTF-8 text; on POSIX its bytes as they are.
std::string zmd_text(const std::filesystem::path& path);

// The path as the file layer's name, naming the same file.
qxstring zmd_qxname(const std::filesystem::path& path);
