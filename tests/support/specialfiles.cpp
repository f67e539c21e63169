#include "tests/support/specialfiles.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qxtest {

const char* specialname(specialkind kind) {
    switch (kind) {
        case specialkind::fifo:
            return "fifo";
        case specialkind::device:
            return "device";
        case specialkind::folder:
            return "folder";
        case specialkind::linktofifo:
            return "link to a fifo";
        case specialkind::linktodevice:
            return "link to a device";
    }
    return "";
}

bool makespecial(specialkind kind, const std::filesystem::path& path) {
    const std::string real = path.string() + ".real";
    switch (kind) {
        case specialkind::fifo:
            return makefifo(path);
        case specialkind::device:
            return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        case specialkind::folder:
            return mkdir(path.c_str(), 0777) == 0;
        case specialkind::linktofifo:
            return makespecial(specialkind::fifo, real) && symlink(real.c_str(), path.c_str()) == 0;
        case specialkind::linktodevice:
            return makespecial(specialkind::device, real) && symlink(real.c_str(), path.c_str()) == 0;
    }
    return false;
}

bool makefifo(const std::filesystem::path& path) { return mkfifo(path.c_str(), 0666) == 0; }

bool makereadonly(const std::filesystem::path& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    return chmod(path.c_str(), S_ISDIR(st.st_mode) ? 0555 : 0444) == 0;
}

bool makeunreadable(const std::filesystem::path& path) { return chmod(path.c_str(), 0) == 0; }

bool permissionsignored() { return geteuid() == 0; }

}  // namespace qxtest
