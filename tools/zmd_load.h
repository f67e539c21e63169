// Reading one scene file for the commands: its bytes, what the reader finds
// in it, and the filled tree when its root type is one gurdo_zmd knows.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "reflection/qxreadproperties.h"
#include "reflection/qxtypeinfo.h"

struct zmd_loaded {
    qxreadstatus status = qxreadstatus::unreadable;
    qxpropertyfileinfo info;
    const qxtypeinfo* roottype = nullptr;  // null when the root type is not known here
    void* root = nullptr;                  // the filled tree; only with status ok and a known type
    bool keygiven = false;

    zmd_loaded() = default;
    zmd_loaded(const zmd_loaded&) = delete;
    zmd_loaded& operator=(const zmd_loaded&) = delete;
    ~zmd_loaded();

    bool whole() const { return status == qxreadstatus::ok; }
    qxtyped_pointer tree() const { return {roottype, root}; }
};

// Every check of the reader. A file of an unknown root type is checked as
// far as that is possible without its descriptors (everything but the
// member types) and comes back whole with no tree.
void zmd_load(const char* path, const qxstring& key, zmd_loaded& loaded);

// Whole-file read through the C library, so the path is used byte for byte.
bool zmd_readbytes(const char* path, qxslist<uint8_t>& bytes);

// The file name without its directory, for messages and captions.
const char* zmd_basename(const char* path);

// 8-bit text for the console: units of 128 and above as '?'.
std::string zmd_narrow(const qxstring& text);
