#include "tools/zmd_load.h"

#include <cstdio>
#include <cstring>

#include "tools/zmd_knowntypes.h"
#include "tools/zmd_statusline.h"
#include "tools/zmd_treememory.h"

namespace {

void fill(const qxslist<uint8_t>& payload, const qxstring& name, zmd_loaded& loaded) {
    loaded.root = loaded.roottype->createobject();
    if (!loaded.root) {
        loaded.roottype = nullptr;
        return;
    }
    loaded.status = qxreadrootblock(payload.data, payload.count, loaded.tree(), name);
    if (loaded.status != qxreadstatus::ok) {
        loaded.roottype->destroyobject(loaded.root);
        loaded.root = nullptr;
    }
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
    zmd_load(zmd_source{path}, key, depth, maxmemory, loaded);
}

void zmd_load(const zmd_source& source, const qxstring& key, zmd_depth depth, uint64_t maxmemory, zmd_loaded& loaded) {
    const char* path = source.path;
    loaded.keygiven = !key.empty();
    qxslist<uint8_t> payload;
    const qxstring name(path);
    {
        qxslist<uint8_t> file;
        loaded.fault = zmd_readsource(source, zmd_nolimit, file);
        if (loaded.fault != zmd_filefault::none) {
            loaded.status = qxreadstatus::unreadable;
            return;
        }
        loaded.status = qxinspectproperties(file, key, loaded.info, &payload, name);
        if (loaded.status != qxreadstatus::ok) return;
    }
    loaded.roottype = zmd_findtype(loaded.info.roottypeid).type;
    if (!loaded.roottype) return;
    loaded.treememory = zmd_treememory(payload.data, payload.count);
    loaded.budget = maxmemory ? maxmemory : zmd_defaultbudget(payload.count);
    const bool fits = loaded.treememory <= loaded.budget;
    loaded.overbudget = !fits && depth != zmd_depth::check;
    if (depth == zmd_depth::tree && !fits) return;
    if (depth == zmd_depth::check || !fits) {
        loaded.status = qxcheckrootblock(payload.data, payload.count, loaded.roottype, name);
        return;
    }
    fill(payload, name, loaded);
}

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
