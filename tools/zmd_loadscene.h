// Reading a scene file for the commands that turn it into a glTF document
// (export, view).
#pragma once
#include <cstdint>

#include "foundation/qxstring.h"
#include "tools/zmd_load.h"

// zmd_loadtree, then the root must be an export scene and the tree, the
// document and extra bytes must fit the budget. When not, says why on
// standard error (as dump does, with refused as the verdict) and returns
// false.
bool zmd_loadscene(const char* path, const qxstring& key, uint64_t maxmemory, const char* refused, uint64_t extra,
                   zmd_loaded& loaded);
