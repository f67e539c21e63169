// Reading a whole file with POSIX calls.
#include "tools/zmd_readfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

zmd_filefault faultof(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return zmd_filefault::nosuchfile;
        case EISDIR:
            return zmd_filefault::folder;
        case EACCES:
        case EPERM:
            return zmd_filefault::permissiondenied;
    }
    return zmd_filefault::ioerror;
}

zmd_filefault faultof(const struct stat& s) {
    if (S_ISREG(s.st_mode)) return zmd_filefault::none;
    if (S_ISDIR(s.st_mode)) return zmd_filefault::folder;
    if (S_ISFIFO(s.st_mode)) return zmd_filefault::fifo;
    if (S_ISSOCK(s.st_mode)) return zmd_filefault::socket;
    return zmd_filefault::device;
}

// Reads to the end, or one byte past maxbytes to tell that the file is
// longer; a file can grow between the size check and the read.
zmd_filefault readall(int fd, uint64_t maxbytes, qxslist<uint8_t>& bytes) {
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return faultof(errno);
        if (got == 0) return zmd_filefault::none;
        if (static_cast<uint64_t>(got) > maxbytes - bytes.count) return zmd_filefault::toolarge;
        bytes.append(chunk, static_cast<uint64_t>(got));
    }
}

zmd_filefault readopen(int fd, uint64_t maxbytes, qxslist<uint8_t>& bytes) {
    struct stat s;
    if (fstat(fd, &s) != 0) return faultof(errno);
    const zmd_filefault kind = faultof(s);
    if (kind != zmd_filefault::none) return kind;
    if (static_cast<uint64_t>(s.st_size) > maxbytes) return zmd_filefault::toolarge;
    return readall(fd, maxbytes, bytes);
}

}  // namespace

zmd_filefault zmd_readfile(const char* path, uint64_t maxbytes, qxslist<uint8_t>& bytes) {
    bytes.clear();
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return faultof(errno);
    const zmd_filefault fault = readopen(fd, maxbytes, bytes);
    close(fd);
    if (fault != zmd_filefault::none) bytes.destroy();
    return fault;
}

zmd_filefault zmd_readstdin(uint64_t maxbytes, qxslist<uint8_t>& bytes) {
    bytes.clear();
    // Whatever standard input is, a pipe, a FIFO or a file, it is read to
    // its end: the caller asked for it by name.
    const zmd_filefault fault = readall(STDIN_FILENO, maxbytes, bytes);
    if (fault != zmd_filefault::none) bytes.destroy();
    return fault;
}

bool zmd_binarystdout() { return true; }
