#include "tools/zmd_loadscene.h"

#include <cstdio>

#include "scene/qxxglexport.h"
#include "tools/zmd_gltf.h"
#include "tools/zmd_statusline.h"
#include "tools/zmd_treememory.h"

bool zmd_loadscene(const char* path, const qxstring& key, uint64_t maxmemory, const char* refused,
                   zmd_scenememory extra, zmd_loaded& loaded) {
    if (!zmd_loadtree(path, key, maxmemory, refused, loaded)) return false;
    if (loaded.roottype != qxtypeof<qxxglscene_impexp>()) {
        std::fprintf(stderr, "gurdo_zmd: %s: the root is not an export scene; %s\n", path, refused);
        return false;
    }
    const auto& scene = *static_cast<const qxxglscene_impexp*>(loaded.root);
    // The tree's bytes are gone by now; its objects stay beside the document.
    const uint64_t total = loaded.treememory + zmd_gltfmemory(scene) + (extra ? extra(scene) : 0) + zmd_programmemory;
    if (total > loaded.processmemory) loaded.processmemory = total;
    if (loaded.processmemory > loaded.budget) {
        loaded.overbudget = true;
        std::fprintf(stderr, "gurdo_zmd: %s: %s: %s\n", path, refused, zmd_overbudgetline(loaded).c_str());
        return false;
    }
    return true;
}
