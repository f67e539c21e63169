// What a fault of reading a whole file is called, on every system, and
// bytes in memory as a source; the reading itself is in
// zmd_readfile_posix.cpp and zmd_readfile_windows.cpp.
#include "tools/zmd_readfile.h"

const char* zmd_filefaulttext(zmd_filefault fault) {
    switch (fault) {
        case zmd_filefault::none:
            return "read";
        case zmd_filefault::nosuchfile:
            return "no such file";
        case zmd_filefault::folder:
            return "a folder";
        case zmd_filefault::permissiondenied:
            return "permission denied";
        case zmd_filefault::fifo:
            return "a FIFO, not a regular file";
        case zmd_filefault::device:
            return "a device, not a regular file";
        case zmd_filefault::socket:
            return "a socket, not a regular file";
        case zmd_filefault::toolarge:
            return "too large";
        case zmd_filefault::ioerror:
            return "an I/O error";
    }
    return "an I/O error";
}

zmd_filefault zmd_readsource(const zmd_source& source, uint64_t maxbytes, qxslist<uint8_t>& bytes) {
    if (!source.bytes) return zmd_readfile(source.path, maxbytes, bytes);
    bytes.clear();
    if (source.size > maxbytes) return zmd_filefault::toolarge;
    bytes.append(source.bytes, source.size);
    return zmd_filefault::none;
}
