// Reading a whole input file of gurdo_zmd: regular files only, up to a
// limit, and when that fails, why. Opening never waits, so a FIFO or a
// device is refused at once instead of blocking or being read forever.
#pragma once
#include <cstdint>

#include "foundation/qxslist.h"

enum class zmd_filefault {
    none,
    nosuchfile,
    folder,
    permissiondenied,
    fifo,
    device,
    socket,
    toolarge,  // more than the limit the caller gave
    ioerror,
};

// "no such file", "a folder", "permission denied", "a FIFO, not a regular
// file", ..., "an I/O error".
const char* zmd_filefaulttext(zmd_filefault fault);

inline constexpr uint64_t zmd_nolimit = UINT64_MAX;

// The path is used byte for byte. bytes receives the file when it holds at
// most maxbytes; on any fault it is left empty.
zmd_filefault zmd_readfile(const char* path, uint64_t maxbytes, qxslist<uint8_t>& bytes);
