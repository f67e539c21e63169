#include "tools/zmd_placefile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/zmd_pathtext.h"

namespace fs = std::filesystem;

std::string zmd_placefailure(const std::string& path, qxlinks links, int error) {
    std::error_code ec;
    const fs::path p = zmd_path(path);
    const fs::file_status own = fs::symlink_status(p, ec);
    if (!ec && fs::is_symlink(own) && links == qxlinks::refuse)
        return path + " is a symbolic link, which is not followed";
    const fs::file_status target = fs::status(p, ec);
    if (!ec && fs::exists(target)) {
        if (!fs::is_regular_file(target)) return path + " is not a regular file";
        if ((target.permissions() & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
            fs::perms::none)
            return path + " is read-only";
    }
    if (error == ENOSPC) return "no space left on the device for " + path;
    if (error != 0) return path + ": " + std::strerror(error);
    return "could not write " + path;
}

bool zmd_placefile(const std::string& path, const void* bytes, uint64_t n, qxlinks links, std::string& reason) {
    qxslist<uint8_t> list;
    list.append(static_cast<const uint8_t*>(bytes), n);
    qxstagedfiles files;
    errno = 0;
    if (files.stage(zmd_qxname(zmd_path(path)), list, links) && files.commit()) return true;
    reason = zmd_placefailure(path, links, errno);
    return false;
}
