// Reading one scene file for the commands: its bytes, what the reader finds
// in it, and the filled tree when its root type is one gurdo_zmd knows and
// the tree fits the memory budget.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "reflection/qxreadproperties.h"
#include "reflection/qxtypeinfo.h"
#include "tools/zmd_readfile.h"

// How far zmd_load goes once the file's blocks are whole.
enum class zmd_depth {
    check,    // every check on the tree as it is decompressed, with none of it kept (verify)
    listing,  // the tree when it fits the budget, else every check as verify makes them (info)
    tree,     // the tree, or overbudget when it would not fit (dump, preview)
};

struct zmd_loaded {
    qxreadstatus status = qxreadstatus::unreadable;
    zmd_filefault fault = zmd_filefault::none;  // why the file could not be read
    qxpropertyfileinfo info;
    const qxtypeinfo* roottype = nullptr;  // null when the root type is not known here
    void* root = nullptr;                  // the filled tree; only with status ok and a known type
    bool keygiven = false;
    uint64_t treememory = 0;  // estimated bytes of the filled tree, once the blocks were found whole
    // What reading takes in all (zmd_processmemory): without the objects
    // when the tree was not decompressed or not meant to be filled.
    uint64_t processmemory = 0;
    uint64_t budget = 0;      // what reading the file may take
    bool overbudget = false;  // not filled (nor checked, with info.treeskipped): reading would take more than budget
    // False when a value of the tree was too large for the budget of a check
    // that streams it: everything but the members' types was checked.
    bool typeschecked = true;

    zmd_loaded() = default;
    zmd_loaded(const zmd_loaded&) = delete;
    zmd_loaded& operator=(const zmd_loaded&) = delete;
    ~zmd_loaded();

    bool whole() const { return status == qxreadstatus::ok; }
    qxtyped_pointer tree() const { return {roottype, root}; }
};

// Every check of the reader. A file of an unknown root type is checked as
// far as that is possible without its descriptors (everything but the
// member types) and comes back whole with no tree. maxmemory is the budget
// of the whole read (the file, its tree's bytes and its objects); 0 takes
// zmd_defaultbudget of the file's size. A file over it is refused by its
// stated sizes before anything is decompressed.
// A path of "-" reads standard input.
void zmd_load(const char* path, const qxstring& key, zmd_depth depth, uint64_t maxmemory, zmd_loaded& loaded);
// The same for a file's bytes in memory, or a path (zmd_source).
void zmd_load(const zmd_source& source, const qxstring& key, zmd_depth depth, uint64_t maxmemory, zmd_loaded& loaded);

// zmd_load to the tree, for a command that needs it filled (dump, preview).
// When it is not, says why on standard error, a tree over the budget as
// "REFUSED: why", and returns false.
bool zmd_loadtree(const char* path, const qxstring& key, uint64_t maxmemory, const char* refused, zmd_loaded& loaded);

// The file name without its directory, for messages and captions.
const char* zmd_basename(const char* path);

// The bytes a name was stored as, one per unit (a name read from a file
// has units below 256 only): the model's own bytes, in whatever encoding
// the modeller wrote them.
std::string zmd_storedbytes(const qxstring& text);
