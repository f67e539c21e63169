/*
 * Turns a constant array of channel rows into run-time records and finds them by short name. The
 * array's order is checked at compile time; the records are built on the first call of
 * qxtexturechannels, checked again, and then shared read-only. Lookups return pointers into that
 * shared table, while qxtexturechannel_make builds a separate copy straight from the constant
 * array.
 */
#include "scene/qxtexturechannels.h"

#include <cstdlib>

#include "foundation/qxassert.h"
#include "foundation/qxhash.h"
#include "foundation/qxlog.h"

namespace {

// The values of the kind and group columns, named after the rows that carry
// them; nothing here interprets them.
enum channelkind : uint32_t {
    kind_plain = 0,
    kind_array = 1,
    kind_environment = 2,
    kind_shadowmap = 3,
    kind_shadowmaparray = 4,
    kind_treedata = 5,
};

// Numbering starts at 1, so the group 0 of a default-constructed qxtexturechannel matches no row.
enum channelgroup : uint32_t {
    group_data = 1,
    group_image = 2,
};

// Plain pointers and integers keep the rows usable in constant expressions; the qxstring members
// are made later, in makechannel. The row field repeats the position so that rowsinplace has
// something to compare.
struct channelrow {
    qxtexturechannelrow row;
    const char* longname;
    const char* shortname;
    uint32_t kind;
    uint32_t group;
};

// A new channel needs an enumerator in the header, a higher qxtexturechannelcount and a row here
// at the same position. Too many rows do not compile. Too few leave zero-filled rows at the end,
// which rowsinplace rejects: with the last one missing, position 39 would hold row 0.
constexpr channelrow channelrows[qxtexturechannelcount] = {
    {qxtexturechannel_0, "QX_TEXTURE_0", "0", kind_plain, group_image},
    {qxtexturechannel_1, "QX_TEXTURE_1", "1", kind_plain, group_image},
    {qxtexturechannel_2, "QX_TEXTURE_2", "2", kind_plain, group_image},
    {qxtexturechannel_3, "QX_TEXTURE_3", "3", kind_plain, group_image},
    {qxtexturechannel_4, "QX_TEXTURE_4", "4", kind_plain, group_image},
    {qxtexturechannel_5, "QX_TEXTURE_5", "5", kind_plain, group_image},
    {qxtexturechannel_6, "QX_TEXTURE_6", "6", kind_plain, group_image},
    {qxtexturechannel_7, "QX_TEXTURE_7", "7", kind_plain, group_image},
    {qxtexturechannel_8, "QX_TEXTURE_8", "8", kind_plain, group_image},
    {qxtexturechannel_9, "QX_TEXTURE_9", "9", kind_plain, group_image},
    {qxtexturechannel_10, "QX_TEXTURE_10", "10", kind_plain, group_image},
    {qxtexturechannel_array0, "QX_TEXTURE_ARRAY_0", "array_0", kind_array, group_image},
    {qxtexturechannel_diffuse, "QX_TEXTURE_DIFFUSE", "diffuse", kind_plain, group_image},
    {qxtexturechannel_normal, "QX_TEXTURE_NORMAL", "normal", kind_plain, group_image},
    {qxtexturechannel_specular, "QX_TEXTURE_SPECULAR", "specular", kind_plain, group_image},
    {qxtexturechannel_ambient, "QX_TEXTURE_AMBIENT", "ambient", kind_plain, group_image},
    {qxtexturechannel_reflection, "QX_TEXTURE_REFLECTION", "reflection", kind_plain, group_image},
    {qxtexturechannel_environment, "QX_TEXTURE_ENVIRONMENT", "environment", kind_environment, group_image},
    {qxtexturechannel_caustics, "QX_TEXTURE_CAUSTICS", "caustics", kind_array, group_image},
    {qxtexturechannel_luminance, "QX_TEXTURE_LUMINANCE", "luminance", kind_plain, group_image},
    {qxtexturechannel_illumination, "QX_TEXTURE_ILLUMINATION", "illumination", kind_plain, group_image},
    {qxtexturechannel_diffuse1, "QX_TEXTURE_DIFFUSE1", "diffuse1", kind_plain, group_image},
    {qxtexturechannel_detaildiffuse, "QX_TEXTURE_DETAIL_DIFFUSE", "detail_diffuse", kind_plain, group_image},
    {qxtexturechannel_detailnormal, "QX_TEXTURE_DETAIL_NORMAL", "detail_normal", kind_plain, group_image},
    {qxtexturechannel_detailspecular, "QX_TEXTURE_DETAIL_SPECULAR", "detail_specular", kind_plain, group_image},
    {qxtexturechannel_decaldiffuse, "QX_TEXTURE_DECAL_DIFFUSE", "decal_diffuse", kind_plain, group_image},
    {qxtexturechannel_vertexdata, "QX_TEXTURE_VERTEX_DATA", "vertex_data", kind_plain, group_data},
    {qxtexturechannel_bonetransform, "QX_TEXTURE_BONE_TRANSFORM", "bone_transform", kind_plain, group_data},
    {qxtexturechannel_treedataposition, "QX_TEXTURE_TREE_DATA_POSITION", "tree_data_position", kind_treedata,
     group_data},
    {qxtexturechannel_treedataother, "QX_TEXTURE_TREE_DATA_OTHER", "tree_data_other", kind_treedata, group_data},
    {qxtexturechannel_treedata2dposition, "QX_TEXTURE_TREE_DATA_2D_POSITION", "tree_data_2d_position", kind_plain,
     group_data},
    {qxtexturechannel_treedata2dother, "QX_TEXTURE_TREE_DATA_2D_OTHER", "tree_data_2d_other", kind_plain, group_data},
    {qxtexturechannel_treeimages, "QX_TEXTURE_TREE_IMAGES", "tree_images", kind_array, group_image},
    {qxtexturechannel_diffusearray, "QX_TEXTURE_DIFFUSE_ARRAY", "diffuse_array", kind_array, group_image},
    {qxtexturechannel_luminancearray, "QX_TEXTURE_LUMINANCE_ARRAY", "luminance_array", kind_array, group_image},
    {qxtexturechannel_terrainindex, "QX_TEXTURE_TERRAIN_INDEX", "terrain_index", kind_plain, group_image},
    {qxtexturechannel_terrainarray, "QX_TEXTURE_TERRAIN_ARRAY", "terrain_array", kind_array, group_image},
    {qxtexturechannel_shadowmapmap, "QX_TEXTURE_SHADOWMAP_MAP", "shadowmap_map", kind_shadowmap, group_image},
    {qxtexturechannel_shadowmapmaparray, "QX_TEXTURE_SHADOWMAP_MAP_ARRAY", "shadowmap_map_array", kind_shadowmaparray,
     group_image},
    {qxtexturechannel_shadowmaplookup, "QX_TEXTURE_SHADOWMAP_LOOKUP", "shadowmap_lookup", kind_plain, group_image},
};

// Each row sits at the position its name says.
consteval bool rowsinplace() {
    // If the diffuse and normal rows were swapped, position 12 would hold 13 and the result would
    // be false.
    for (uint32_t i = 0; i < qxtexturechannelcount; ++i)
        if (channelrows[i].row != i) return false;
    return true;
}
static_assert(rowsinplace());

qxtexturechannel makechannel(uint32_t index, const channelrow& row) {
    qxtexturechannel c;
    c.index = index;
    c.longname = qxstring(row.longname);
    c.kind = row.kind;
    c.group = row.group;
    // Hash and text come from the same characters, so the two always agree in a record made here.
    c.shortnamehash = qxhash(row.shortname, qxtextlength(row.shortname));
    c.shortname = qxstring(row.shortname);
    return c;
}

qxslist<qxtexturechannel> buildtable() {
    qxslist<qxtexturechannel> table;
    // The loop counter serves as both stored index and position, which is the equality the check
    // below tests.
    for (uint32_t i = 0; i < qxtexturechannelcount; ++i) table.push(makechannel(i, channelrows[i]));
    // Checks the local table before it is published. The table is passed as an argument because
    // calling qxtexturechannels here would re-enter the initialization of its own static.
    qxtexturechannels_verify(table);
    return table;
}

}  // namespace

// The reference, and pointers to the rows, stay valid until static objects are destroyed at exit.
const qxslist<qxtexturechannel>& qxtexturechannels() {
    // The guarded static keeps concurrent first callers from building twice.
    static const qxslist<qxtexturechannel> table = buildtable();
    return table;
}

int64_t qxtexturechannels_firstmismatch(const qxslist<qxtexturechannel>& table) {
    // An empty table gives -1. Stored indices 0, 1, 5 give 2, the position and not the stored 5.
    for (uint64_t i = 0; i < table.size(); ++i) {
        if (table[i].index != i) return static_cast<int64_t>(i);
    }
    return -1;
}

qxtexturechannel qxtexturechannel_make(qxtexturechannelrow row) {
    // The row is used directly as an array index, so it has to be below 40.
    qxassert(row < qxtexturechannelcount);
    return makechannel(row, channelrows[row]);
}

void qxtexturechannels_reportmismatch(uint32_t storedindex, uint32_t position) {
    qxlogerror(qxht("qxxgl"), qxht("%u  %u\n"), storedindex, position);
}

void qxtexturechannels_verify(const qxslist<qxtexturechannel>& table) {
    const int64_t bad = qxtexturechannels_firstmismatch(table);
    if (bad < 0) return;
    // Here bad is zero or more and below the table's size, so it can be used as an index.
    qxtexturechannels_reportmismatch(table[bad].index, static_cast<uint32_t>(bad));
    std::exit(13);
}

// A linear scan that compares the text itself, not shortnamehash. "array_0" finds row 11, while
// the long name "QX_TEXTURE_ARRAY_0" gives null. The first call also builds the table.
const qxtexturechannel* qxtexturechannel_find(const qxstring& name) {
    for (const qxtexturechannel& c : qxtexturechannels()) {
        if (c.shortname == name) return &c;
    }
    return nullptr;
}
