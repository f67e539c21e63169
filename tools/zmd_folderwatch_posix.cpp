// The folder watch with inotify. Other POSIX systems get none: --watch
// says so and ends.
#include "tools/zmd_folderwatch.h"

#ifdef __linux__
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#endif

#ifdef __linux__

bool zmd_watchopen(zmd_folderwatch& watch, std::string& reason) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        reason = "inotify is not available";
        return false;
    }
    watch.system = fd;
    return true;
}

bool zmd_watchfolder(zmd_folderwatch& watch, const std::string& folder) {
    // IN_MODIFY too: a long save keeps the model's settling time running.
    const uint32_t events =
        IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR;
    const int id = inotify_add_watch(static_cast<int>(watch.system), folder.c_str(), events);
    if (id < 0) return false;
    watch.folders.push_back({id, folder});
    return true;
}

void zmd_watchwait(zmd_folderwatch& watch, double timeout, std::vector<zmd_folderchange>& changes) {
    pollfd p{static_cast<int>(watch.system), POLLIN, 0};
    const int ms = static_cast<int>(std::ceil(timeout * 1000));
    if (poll(&p, 1, ms) <= 0) return;  // a time out, or an interrupt (EINTR)
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = read(static_cast<int>(watch.system), buffer, sizeof buffer);
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->len == 0) continue;
            for (const zmd_folderwatch::folder& f : watch.folders)
                if (f.id == e->wd) changes.push_back({f.name, e->name});
        }
    }
}

void zmd_watchclose(zmd_folderwatch& watch) {
    if (watch.system >= 0) close(static_cast<int>(watch.system));
    watch.system = -1;
    watch.folders.clear();
}

#else

bool zmd_watchopen(zmd_folderwatch&, std::string& reason) {
    reason = "watching folders is built for Linux and Windows only";
    return false;
}
bool zmd_watchfolder(zmd_folderwatch&, const std::string&) { return false; }
void zmd_watchwait(zmd_folderwatch&, double, std::vector<zmd_folderchange>&) {}
void zmd_watchclose(zmd_folderwatch&) {}

#endif
