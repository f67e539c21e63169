// Gathers the triangles of an export scene for the preview. Patch data
// come from a file and are not trusted: every format field and index is
// checked, and what does not fit is counted and left out.
#pragma once
#include <cstdint>

#include "scene/qxxglexport.h"
#include "tools/preview_mesh.h"

struct zmd_scenecounts {
    uint64_t geometries = 0;
    uint64_t patches = 0;
    uint64_t triangles = 0;         // gathered
    uint64_t flatpatches = 0;       // patches without usable normals
    uint64_t skippedpatches = 0;    // no usable position attribute
    uint64_t skippedtriangles = 0;  // an index past the patch's vertices
};

// Positions are taken as stored: the converter writes identity matrices,
// so the geometries' matrices are not applied.
preview_mesh zmd_meshfromscene(const qxxglscene_impexp& scene, zmd_scenecounts& counts);
