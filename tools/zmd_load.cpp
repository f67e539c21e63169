#include "tools/zmd_load.h"

#include <cstdio>
#include <cstring>

#include "reflection/qxfile_compressed.h"
#include "scene/qxtexturebinding.h"
#include "scene/qxtexturevalue.h"
#include "scene/qxxglanimation.h"
#include "scene/qxxglexport.h"
#include "scene/qxxglruntime.h"

namespace {

using accessor = const qxtypeinfo* (*)();

// Every registered record type of the scene model, the export scene first:
// it is what the converter writes.
constexpr accessor roottypes[] = {
    qxtypeof<qxxglscene_impexp>,
    qxtypeof<qxxglmaterial_impexp>,
    qxtypeof<qxxglgeometry_impexp>,
    qxtypeof<qxxglpatch_impexp>,
    qxtypeof<qxxglgeometry_reference_impexp>,
    qxtypeof<qxxglgeometry_virtual_impexp>,
    qxtypeof<qx_qxtexture_index_pair_impexp>,
    qxtypeof<qx_shader_fixed_uniform_impexp>,
    qxtypeof<qxxglscene>,
    qxtypeof<qxxglmaterial>,
    qxtypeof<qxxglgeometry>,
    qxtypeof<qxxglgeometry_reference>,
    qxtypeof<qxxglgeometry_virtual>,
    qxtypeof<qxxglpatch>,
    qxtypeof<qxxglmesh>,
    qxtypeof<qxxface>,
    qxtypeof<qx_shader_fixed_uniform>,
    qxtypeof<qx_qxtexture_index_pair>,
    qxtypeof<qxtexturevalue>,
    qxtypeof<qxxgl_animation>,
    qxtypeof<qxxgl_animation_sequence>,
    qxtypeof<qxxgl_animation_bone>,
    qxtypeof<qxxgl_animation_frame>,
    qxtypeof<qxfile_compressed>,
};

// The root's type from the identifier in the file; null for a type this
// program does not know. A file names its root only by that identifier, so
// only the trees of the types linked in here can be filled and dumped.
const qxtypeinfo* findroottype(uint64_t id) {
    for (accessor type : roottypes) {
        const qxtypeinfo* t = type();
        if (t->id == id) return t;
    }
    return nullptr;
}

}  // namespace

zmd_loaded::~zmd_loaded() {
    if (roottype && root) roottype->destroyobject(root);
}

bool zmd_readbytes(const char* path, qxslist<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, got);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

const char* zmd_basename(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string zmd_narrow(const qxstring& text) {
    std::string out;
    out.reserve(text.length());
    for (uint64_t i = 0; i < text.length(); ++i) out += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    return out;
}

void zmd_load(const char* path, const qxstring& key, zmd_loaded& loaded) {
    loaded.keygiven = !key.empty();
    qxslist<uint8_t> file;
    if (!zmd_readbytes(path, file)) {
        loaded.status = qxreadstatus::unreadable;
        return;
    }
    const qxstring name(path);
    qxslist<uint8_t> payload;
    loaded.status = qxinspectproperties(file, key, loaded.info, &payload, name);
    if (loaded.status != qxreadstatus::ok) return;

    loaded.roottype = findroottype(loaded.info.roottypeid);
    if (!loaded.roottype) return;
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
