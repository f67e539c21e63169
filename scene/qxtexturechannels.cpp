#include "scene/qxtexturechannels.h"

#include <cstdlib>

#include "foundation/qxhash.h"
#include "foundation/qxlog.h"

namespace {

struct channelrow {
    const char* longname;
    const char* shortname;
    uint32_t kind;
    uint32_t group;
};

constexpr channelrow channelrows[qxtexturechannelcount] = {
    {"QX_TEXTURE_0", "0", 0, 2},
    {"QX_TEXTURE_1", "1", 0, 2},
    {"QX_TEXTURE_2", "2", 0, 2},
    {"QX_TEXTURE_3", "3", 0, 2},
    {"QX_TEXTURE_4", "4", 0, 2},
    {"QX_TEXTURE_5", "5", 0, 2},
    {"QX_TEXTURE_6", "6", 0, 2},
    {"QX_TEXTURE_7", "7", 0, 2},
    {"QX_TEXTURE_8", "8", 0, 2},
    {"QX_TEXTURE_9", "9", 0, 2},
    {"QX_TEXTURE_10", "10", 0, 2},
    {"QX_TEXTURE_ARRAY_0", "array_0", 1, 2},
    {"QX_TEXTURE_DIFFUSE", "diffuse", 0, 2},
    {"QX_TEXTURE_NORMAL", "normal", 0, 2},
    {"QX_TEXTURE_SPECULAR", "specular", 0, 2},
    {"QX_TEXTURE_AMBIENT", "ambient", 0, 2},
    {"QX_TEXTURE_REFLECTION", "reflection", 0, 2},
    {"QX_TEXTURE_ENVIRONMENT", "environment", 2, 2},
    {"QX_TEXTURE_CAUSTICS", "caustics", 1, 2},
    {"QX_TEXTURE_LUMINANCE", "luminance", 0, 2},
    {"QX_TEXTURE_ILLUMINATION", "illumination", 0, 2},
    {"QX_TEXTURE_DIFFUSE1", "diffuse1", 0, 2},
    {"QX_TEXTURE_DETAIL_DIFFUSE", "detail_diffuse", 0, 2},
    {"QX_TEXTURE_DETAIL_NORMAL", "detail_normal", 0, 2},
    {"QX_TEXTURE_DETAIL_SPECULAR", "detail_specular", 0, 2},
    {"QX_TEXTURE_DECAL_DIFFUSE", "decal_diffuse", 0, 2},
    {"QX_TEXTURE_VERTEX_DATA", "vertex_data", 0, 1},
    {"QX_TEXTURE_BONE_TRANSFORM", "bone_transform", 0, 1},
    {"QX_TEXTURE_TREE_DATA_POSITION", "tree_data_position", 5, 1},
    {"QX_TEXTURE_TREE_DATA_OTHER", "tree_data_other", 5, 1},
    {"QX_TEXTURE_TREE_DATA_2D_POSITION", "tree_data_2d_position", 0, 1},
    {"QX_TEXTURE_TREE_DATA_2D_OTHER", "tree_data_2d_other", 0, 1},
    {"QX_TEXTURE_TREE_IMAGES", "tree_images", 1, 2},
    {"QX_TEXTURE_DIFFUSE_ARRAY", "diffuse_array", 1, 2},
    {"QX_TEXTURE_LUMINANCE_ARRAY", "luminance_array", 1, 2},
    {"QX_TEXTURE_TERRAIN_INDEX", "terrain_index", 0, 2},
    {"QX_TEXTURE_TERRAIN_ARRAY", "terrain_array", 1, 2},
    {"QX_TEXTURE_SHADOWMAP_MAP", "shadowmap_map", 3, 2},
    {"QX_TEXTURE_SHADOWMAP_MAP_ARRAY", "shadowmap_map_array", 4, 2},
    {"QX_TEXTURE_SHADOWMAP_LOOKUP", "shadowmap_lookup", 0, 2},
};

qxtexturechannel makechannel(uint32_t index, const channelrow& row) {
    qxtexturechannel c;
    c.index = index;
    c.longname = qxstring(row.longname);
    c.kind = row.kind;
    c.group = row.group;
    c.shortnamehash = qxhash(row.shortname, qxtextlength(row.shortname));
    c.shortname = qxstring(row.shortname);
    return c;
}

qxslist<qxtexturechannel> buildtable() {
    qxslist<qxtexturechannel> table;
    for (uint32_t i = 0; i < qxtexturechannelcount; ++i) table.push(makechannel(i, channelrows[i]));
    qxtexturechannels_verify(table);
    return table;
}

}  // namespace

const qxslist<qxtexturechannel>& qxtexturechannels() {
    // The guarded static keeps concurrent first callers from building twice.
    static const qxslist<qxtexturechannel> table = buildtable();
    return table;
}

int64_t qxtexturechannels_firstmismatch(const qxslist<qxtexturechannel>& table) {
    for (uint64_t i = 0; i < table.size(); ++i) {
        if (table[i].index != i) return static_cast<int64_t>(i);
    }
    return -1;
}

void qxtexturechannels_reportmismatch(uint32_t storedindex, uint32_t position) {
    qxlogerror(qxht("qxxgl"), qxht("%u  %u\n"), storedindex, position);
}

void qxtexturechannels_verify(const qxslist<qxtexturechannel>& table) {
    const int64_t bad = qxtexturechannels_firstmismatch(table);
    if (bad < 0) return;
    qxtexturechannels_reportmismatch(table[bad].index, static_cast<uint32_t>(bad));
    std::exit(13);
}

const qxtexturechannel* qxtexturechannel_find(const qxstring& name) {
    for (const qxtexturechannel& c : qxtexturechannels()) {
        if (c.shortname == name) return &c;
    }
    return nullptr;
}
