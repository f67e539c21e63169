// The fixed table of texture channels a material can bind a texture to.
#pragma once
#include <cstdint>

#include "foundation/qxslist.h"
#include "foundation/qxstring.h"

struct qxtexturechannel {
    uint32_t index = 0;
    qxstring longname;
    uint32_t kind = 0;   // carried along, never interpreted here
    uint32_t group = 0;  // likewise
    uint64_t shortnamehash = 0;
    qxstring shortname;  // the only name ever looked up
};

// The rows' positions, named after their short names.
enum qxtexturechannelrow : uint32_t {
    qxtexturechannel_0 = 0,
    qxtexturechannel_1 = 1,
    qxtexturechannel_2 = 2,
    qxtexturechannel_3 = 3,
    qxtexturechannel_4 = 4,
    qxtexturechannel_5 = 5,
    qxtexturechannel_6 = 6,
    qxtexturechannel_7 = 7,
    qxtexturechannel_8 = 8,
    qxtexturechannel_9 = 9,
    qxtexturechannel_10 = 10,
    qxtexturechannel_array0 = 11,
    qxtexturechannel_diffuse = 12,
    qxtexturechannel_normal = 13,
    qxtexturechannel_specular = 14,
    qxtexturechannel_ambient = 15,
    qxtexturechannel_reflection = 16,
    qxtexturechannel_environment = 17,
    qxtexturechannel_caustics = 18,
    qxtexturechannel_luminance = 19,
    qxtexturechannel_illumination = 20,
    qxtexturechannel_diffuse1 = 21,
    qxtexturechannel_detaildiffuse = 22,
    qxtexturechannel_detailnormal = 23,
    qxtexturechannel_detailspecular = 24,
    qxtexturechannel_decaldiffuse = 25,
    qxtexturechannel_vertexdata = 26,
    qxtexturechannel_bonetransform = 27,
    qxtexturechannel_treedataposition = 28,
    qxtexturechannel_treedataother = 29,
    qxtexturechannel_treedata2dposition = 30,
    qxtexturechannel_treedata2dother = 31,
    qxtexturechannel_treeimages = 32,
    qxtexturechannel_diffusearray = 33,
    qxtexturechannel_luminancearray = 34,
    qxtexturechannel_terrainindex = 35,
    qxtexturechannel_terrainarray = 36,
    qxtexturechannel_shadowmapmap = 37,
    qxtexturechannel_shadowmapmaparray = 38,
    qxtexturechannel_shadowmaplookup = 39,
};

inline constexpr uint32_t qxtexturechannelcount = 40;
static_assert(qxtexturechannel_shadowmaplookup + 1 == qxtexturechannelcount);

// The 40 rows, built and checked on the first call, read-only afterwards.
const qxslist<qxtexturechannel>& qxtexturechannels();

// A copy of one row as the table holds it, made without building the table.
qxtexturechannel qxtexturechannel_make(qxtexturechannelrow row);

// Position of the first row whose index differs from its position, or -1.
int64_t qxtexturechannels_firstmismatch(const qxslist<qxtexturechannel>& table);

// The self-check run on the freshly built table: on a mismatch it logs the
// stored index and the position and ends the process with exit code 13.
void qxtexturechannels_verify(const qxslist<qxtexturechannel>& table);

// The error line of a failed self-check, without ending the process.
void qxtexturechannels_reportmismatch(uint32_t storedindex, uint32_t position);

// First row whose short name equals name (case-sensitive), or null.
const qxtexturechannel* qxtexturechannel_find(const qxstring& name);
