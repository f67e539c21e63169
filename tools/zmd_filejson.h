// The JSON of info --json and verify --json: one record per file, and the
// totals over them.
#pragma once
#include <cstdint>
#include <string>

#include "scene/qxxglexport.h"
#include "tools/zmd_load.h"

// What a scene holds, counted as the reports give it.
struct zmd_scenetotals {
    uint64_t geometries = 0, patches = 0, vertices = 0, triangles = 0;
};
zmd_scenetotals zmd_countscene(const qxxglscene_impexp& scene);

struct zmd_filetotals {
    uint64_t files = 0, whole = 0;
    zmd_scenetotals scene;  // of the files whose scene was listed
};

// verify's record of a file: path, state ("whole", "damaged", ...), the
// status line, and whether it counts as whole.
std::string zmd_verifyjson(const char* path, const zmd_loaded& loaded, zmd_filetotals& totals);

// info's record: verify's and the file's mode, sizes, checksums and their
// state, root type, and when the scene was listed its materials and
// geometries, each patch with its counts, vertex format and bounding box.
std::string zmd_infojson(const char* path, const zmd_loaded& loaded, zmd_filetotals& totals);

// The document around the records (each a JSON object, joined by ",\n");
// the scene's totals with withscene (info).
std::string zmd_filesjson(const std::string& records, const zmd_filetotals& totals, bool withscene);
