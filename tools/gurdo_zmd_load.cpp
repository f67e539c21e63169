/*
 * Loads a scene file in stages: the raw bytes, then the properties and payload, then an object of
 * the root type named by its id, filled from the payload. Each stage that fails ends the load,
 * leaving loaded to tell how far it got.
 */
#include "tools/gurdo_zmd_load.h"

#include <cstdio>
#include <cstring>

#include "tools/gurdo_zmd_roottypes.h"

gurdozmd_loaded::~gurdozmd_loaded() {
    if (roottype && root) roottype->destroyobject(root);
}

bool gurdozmd_readbytes(const char* path, qxslist<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, got);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

const char* gurdozmd_basename(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void gurdozmd_load(const char* path, const qxstring& key, gurdozmd_loaded& loaded) {
    loaded.keygiven = !key.empty();
    qxslist<uint8_t> file;
    if (!gurdozmd_readbytes(path, file)) {
        loaded.status = qxreadstatus::unreadable;
        return;
    }
    const qxstring name(path);
    qxslist<uint8_t> payload;
    loaded.status = qxinspectproperties(file, key, loaded.info, &payload, name);
    if (loaded.status != qxreadstatus::ok) return;

    loaded.roottype = gurdozmd_findroottype(loaded.info.roottypeid);
    // The status stays ok here: a null roottype alone marks a root that could not be checked.
    if (!loaded.roottype) return;
    loaded.root = loaded.roottype->createobject();
    if (!loaded.root) {
        loaded.roottype = nullptr;
        return;
    }
    loaded.status = qxreadrootblock(payload.data, payload.count, loaded.tree(), name);
    if (loaded.status != qxreadstatus::ok) {
        // A half-filled root is not handed out, and the null keeps the destructor from destroying
        // it again.
        loaded.roottype->destroyobject(loaded.root);
        loaded.root = nullptr;
    }
}
