// Reading a whole file with Windows calls. The names are UTF-8, as the
// program keeps its arguments; its manifest makes that its code page.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "tools/zmd_readfile.h"

namespace {

zmd_filefault faultof(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return zmd_filefault::nosuchfile;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return zmd_filefault::permissiondenied;
    }
    return zmd_filefault::ioerror;
}

zmd_filefault kindof(HANDLE handle) {
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK:
            break;
        case FILE_TYPE_PIPE:
            return zmd_filefault::fifo;
        default:
            return zmd_filefault::device;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return faultof(GetLastError());
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? zmd_filefault::folder : zmd_filefault::none;
}

// Reads to the end, or one byte past maxbytes to tell that the file is
// longer; a file can grow between the size check and the read.
zmd_filefault readall(HANDLE handle, uint64_t maxbytes, qxslist<uint8_t>& bytes) {
    uint8_t chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle, chunk, sizeof chunk, &got, nullptr)) return faultof(GetLastError());
        if (got == 0) return zmd_filefault::none;
        if (got > maxbytes - bytes.count) return zmd_filefault::toolarge;
        bytes.append(chunk, got);
    }
}

zmd_filefault readopen(HANDLE handle, uint64_t maxbytes, qxslist<uint8_t>& bytes) {
    const zmd_filefault kind = kindof(handle);
    if (kind != zmd_filefault::none) return kind;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size)) return faultof(GetLastError());
    if (static_cast<uint64_t>(size.QuadPart) > maxbytes) return zmd_filefault::toolarge;
    return readall(handle, maxbytes, bytes);
}

}  // namespace

zmd_filefault zmd_readfile(const char* path, uint64_t maxbytes, qxslist<uint8_t>& bytes) {
    bytes.clear();
    // Backup semantics: a folder opens too, so it is told apart from a
    // missing file.
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return faultof(GetLastError());
    const zmd_filefault fault = readopen(handle, maxbytes, bytes);
    CloseHandle(handle);
    if (fault != zmd_filefault::none) bytes.destroy();
    return fault;
}

zmd_filefault zmd_readstdin(uint64_t maxbytes, qxslist<uint8_t>& bytes) {
    bytes.clear();
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return zmd_filefault::ioerror;
    zmd_filefault fault = readall(handle, maxbytes, bytes);
    // The writer closing its end of a pipe is the end of the input.
    if (fault == zmd_filefault::ioerror && GetLastError() == ERROR_BROKEN_PIPE) fault = zmd_filefault::none;
    if (fault != zmd_filefault::none) bytes.destroy();
    return fault;
}

bool zmd_binarystdout() {
    std::fflush(stdout);
    return _setmode(_fileno(stdout), _O_BINARY) != -1;
}
