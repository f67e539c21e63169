// Reading a scene file for the commands that turn it into a glTF document
// (export, view).
#pragma once
#include <cstdint>

#include "foundation/qxstring.h"
#include "scene/qxxglexport.h"
#include "tools/zmd_load.h"

// What a command needs beside the tree and the glTF document.
using zmd_scenememory = uint64_t (*)(const qxxglscene_impexp& scene);

// zmd_loadtree, then the root must be an export scene and the tree, the
// document and the extra bytes (null for none) must fit the budget. When not, says why on
// standard error (as dump does, with refused as the verdict) and returns
// false.
bool zmd_loadscene(const char* path, const qxstring& key, uint64_t maxmemory, const char* refused,
                   zmd_scenememory extra, zmd_loaded& loaded);
