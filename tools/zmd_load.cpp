#include "tools/zmd_load.h"

#include <cstdio>
#include <cstring>

#include "foundation/qxfile.h"
#include "tools/zmd_knowntypes.h"
#include "tools/zmd_statusline.h"
#include "tools/zmd_treememory.h"

namespace {

void fill(const qxslist<uint8_t>& payload, const qxstring& name, zmd_loaded& loaded) {
    loaded.root = loaded.roottype->createobject();
    if (!loaded.root) {
        // Without an object the type counts as not known, which callers already handle.
        loaded.roottype = nullptr;
        return;
    }
    loaded.status = qxreadrootblock(payload.data, payload.count, loaded.tree(), name);
    if (loaded.status != qxreadstatus::ok) {
        // A partly filled tree is destroyed at once, so a non-null root means a complete read.
        loaded.roottype->destroyobject(loaded.root);
        loaded.root = nullptr;
    }
}

const qxtypeinfo* knownroot(uint64_t id) { return zmd_findtype(id).type; }

// Every check on the tree as it is decompressed: besides the file, what is
// held is the decrypted payload and a little of the tree at a time.
void streamcheck(const qxslist<uint8_t>& file, const qxstring& key, uint64_t maxheld, const qxstring& name,
                 zmd_loaded& loaded) {
    qxstreamcheck check;
    check.findroottype = knownroot;
    check.maxheld = maxheld;
    loaded.status = qxstreamcheckproperties(file, key, loaded.info, check, name);
    loaded.roottype = check.roottype;
    loaded.typeschecked = check.typeschecked;
    loaded.processmemory = zmd_unwrapmemory(file.count, check.held);
    loaded.overbudget = loaded.info.treeskipped;
}

// The file alone is over the budget: refused by its size, as a tree is by
// the size it states. A size not known counts as one past the budget.
void refusebysize(int64_t size, uint64_t maxmemory, zmd_loaded& loaded) {
    loaded.fault = zmd_filefault::none;
    loaded.status = qxreadstatus::ok;
    loaded.info.treeskipped = true;
    loaded.info.filesize = size > 0 ? static_cast<uint64_t>(size) : maxmemory + 1;
    loaded.budget = maxmemory;
    loaded.processmemory = zmd_unwrapmemory(loaded.info.filesize, 0);
    loaded.overbudget = true;
}

}  // namespace

zmd_loaded::~zmd_loaded() {
    if (roottype && root) roottype->destroyobject(root);
}

const char* zmd_basename(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string zmd_storedbytes(const qxstring& text) {
    std::string out;
    out.reserve(text.length());
    for (uint64_t i = 0; i < text.length(); ++i) out += text[i] < 256 ? static_cast<char>(text[i]) : '?';
    return out;
}

void zmd_load(const char* path, const qxstring& key, zmd_depth depth, uint64_t maxmemory, zmd_loaded& loaded) {
    if (!zmd_isstdin(path)) return zmd_load(zmd_source{path}, key, depth, maxmemory, loaded);
    // Standard input is read whole first; its size is known only then.
    qxslist<uint8_t> input;
    const zmd_filefault fault = zmd_readstdin(maxmemory ? maxmemory : zmd_nolimit, input);
    if (fault == zmd_filefault::toolarge) return refusebysize(-1, maxmemory, loaded);
    if (fault != zmd_filefault::none) {
        loaded.fault = fault;
        loaded.status = qxreadstatus::unreadable;
        return;
    }
    // Bytes in memory are told from a path by their pointer, which an empty
    // list does not have.
    static const uint8_t nothing = 0;
    zmd_load(zmd_source{path, input.count ? input.data : &nothing, input.count}, key, depth, maxmemory, loaded);
}

void zmd_load(const zmd_source& source, const qxstring& key, zmd_depth depth, uint64_t maxmemory, zmd_loaded& loaded) {
    const char* path = source.path;
    loaded.keygiven = !key.empty();
    qxslist<uint8_t> payload;
    const qxstring name(path);
    uint64_t filebytes = 0;
    {
        qxslist<uint8_t> file;
        loaded.fault = zmd_readsource(source, maxmemory ? maxmemory : zmd_nolimit, file);
        if (loaded.fault == zmd_filefault::toolarge && maxmemory) {
            // The file alone is over the budget: refused by its size, as a
            // tree is by the size it states.
            const int64_t size = source.bytes ? static_cast<int64_t>(source.size) : qxfile::size(name);
            refusebysize(size, maxmemory, loaded);
            return;
        }
        if (loaded.fault != zmd_filefault::none) {
            loaded.status = qxreadstatus::unreadable;
            return;
        }
        filebytes = file.count;
        loaded.budget = maxmemory ? maxmemory : zmd_defaultbudget(filebytes);
        const uint64_t fixed = zmd_unwrapmemory(filebytes, 0);
        const uint64_t maxtree = loaded.budget > fixed ? loaded.budget - fixed : 0;
        if (depth == zmd_depth::check) {
            streamcheck(file, key, maxtree, name, loaded);
            return;
        }
        loaded.status = qxinspectproperties(file, key, loaded.info, &payload, name, maxtree);
        if (loaded.status != qxreadstatus::ok) return;
        if (loaded.info.treeskipped) {
            // Too large to list, though not to check.
            const uint64_t needed = zmd_unwrapmemory(filebytes, loaded.info.sizeuncompressed);
            streamcheck(file, key, maxtree, name, loaded);
            if (!loaded.info.treeskipped) loaded.processmemory = needed;
            loaded.overbudget = true;
            return;
        }
    }
    loaded.roottype = zmd_findtype(loaded.info.roottypeid).type;
    if (!loaded.roottype) return;
    loaded.treememory = zmd_treememory(payload.data, payload.count);
    loaded.processmemory = zmd_processmemory(filebytes, payload.count, loaded.treememory);
    const bool fits = loaded.processmemory <= loaded.budget;
    loaded.overbudget = !fits;
    if (depth == zmd_depth::tree && !fits) return;
    if (!fits) {
        loaded.status = qxcheckrootblock(payload.data, payload.count, loaded.roottype, name);
        return;
    }
    fill(payload, name, loaded);
}

// refused is the caller's wording for the budget message, such as "not dumped". True does not
// promise a known root type.
bool zmd_loadtree(const char* path, const qxstring& key, uint64_t maxmemory, const char* refused, zmd_loaded& loaded) {
    zmd_load(path, key, zmd_depth::tree, maxmemory, loaded);
    if (!loaded.whole()) {
        std::fprintf(stderr, "gurdo_zmd: %s: %s\n", path, zmd_statusline(loaded).c_str());
        return false;
    }
    if (loaded.overbudget) {
        std::fprintf(stderr, "gurdo_zmd: %s: %s: %s\n", path, refused, zmd_overbudgetline(loaded).c_str());
        return false;
    }
    return true;
}
