#include "tools/zmd_gltftexture.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/zmd_load.h"

namespace {

struct candidate {
    const char* extension;
    const char* refusal;  // null for a kind glTF takes
};

constexpr candidate candidates[] = {
    {".png", nullptr},
    {".jpg", nullptr},
    {".jpeg", nullptr},
    {".bmp", "a BMP texture is left out: glTF takes PNG and JPEG images only"},
    {".tif", "a TIFF texture is left out: glTF takes PNG and JPEG images only"},
    {".tiff", "a TIFF texture is left out: glTF takes PNG and JPEG images only"},
    {".zmt", "a .zmt texture is left out: glTF takes PNG and JPEG images only"},
};

bool isfile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The file's path from the output's folder (both with their links
// resolved): just its name when the two folders are the same one.
std::string fromoutput(const std::string& scenefolder, const std::string& outputfolder, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path from = fs::path(outputfolder.empty() ? "." : outputfolder);
    const fs::path to = fs::path(scenefolder.empty() ? "." : scenefolder);
    const fs::path relative = fs::relative(to, from, error);
    if (error || relative.empty()) return joined(fs::absolute(to, error).generic_string(), name);
    if (relative == ".") return name;
    return joined(relative.generic_string(), name);
}

}  // namespace

bool zmd_findtexture(const qxxglmaterial_impexp& material, const std::string& scenefolder,
                     const std::string& outputfolder, zmd_gltfimage& image) {
    for (const qx_qxtexture_index_pair_impexp& binding : material.texture_list) {
        if (zmd_storedbytes(binding.channel) != "diffuse") continue;
        const std::string name = zmd_storedbytes(binding.name);
        // A name with a folder in it is not one the converter makes.
        if (name.empty() || name.find_first_of("/\\") != std::string::npos) return false;
        for (const candidate& c : candidates) {
            const std::string file = name + c.extension;
            if (!isfile(joined(scenefolder, file))) continue;
            image = zmd_gltfimage{};
            image.repeats = binding.repeat_s;
            image.repeatt = binding.repeat_t;
            if (c.refusal) {
                image.note = std::string(c.refusal) + " (" + file + ")";
            } else {
                image.uri = zmd_gltfuri(fromoutput(scenefolder, outputfolder, file));
            }
            return true;
        }
        return false;
    }
    return false;
}

std::string zmd_gltfuri(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : path) {
        const unsigned char b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                           b == '.' || b == '_' || b == '~' || b == '/';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}
