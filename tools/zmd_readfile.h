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

// Standard input to its end, whatever it is (a pipe, a FIFO, a file).
zmd_filefault zmd_readstdin(uint64_t maxbytes, qxslist<uint8_t>& bytes);

// Standard output takes bytes as they are (Windows: no line-end
// translation); false when it cannot be made to.
bool zmd_binarystdout();

// Whether a path names standard input: "-" alone; "./-" is a file.
inline bool zmd_isstdin(const char* path) { return path && path[0] == '-' && path[1] == '\0'; }

// Where a scene file's bytes come from: the file at `path`, or, when bytes
// is not null, `size` bytes the caller holds in memory (path then only
// names them in messages).
struct zmd_source {
    const char* path = nullptr;
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
};

// zmd_readfile for a path; bytes in memory are copied, and are too large
// past maxbytes as a file would be.
zmd_filefault zmd_readsource(const zmd_source& source, uint64_t maxbytes, qxslist<uint8_t>& bytes);
