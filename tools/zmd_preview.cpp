#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scene/qxxglexport.h"
#include "tools/preview_png.h"
#include "tools/preview_raster.h"
#include "tools/preview_render.h"
#include "tools/zmd_commands.h"
#include "tools/zmd_placefile.h"
#include "tools/zmd_scenemesh.h"
#include "tools/zmd_statusline.h"
#include "tools/zmd_treememory.h"

namespace {

// FILE.zmd gives FILE.preview.png beside it; another name gets
// ".preview.png" appended. Not FILE.png: a model's texture is often named
// just that, and the preview must not replace it.
std::string defaultoutput(const char* input) {
    std::string name = input;
    const size_t n = name.size();
    // The length test comes first because it makes name[n - 5] a valid read. "a.zmd" becomes
    // "a.preview.png", while "dir/.zmd" has no stem to keep and becomes "dir/.zmd.preview.png".
    if (n > 4 && name.compare(n - 4, 4, ".zmd") == 0 && name[n - 5] != '/') name.resize(n - 4);
    return name + ".preview.png";
}

std::string caption(const char* path, const zmd_scenecounts& counts) {
    char text[256];
    std::snprintf(text, sizeof text, "  geometries %" PRIu64 "  triangles %" PRIu64, counts.geometries,
                  counts.triangles);
    return zmd_basename(path) + std::string(text);
}

void reportskipped(const char* path, const zmd_scenecounts& counts) {
    if (counts.skippedpatches) {
        std::fprintf(stderr, "gurdo_zmd: %s: %" PRIu64 " patches without a usable position attribute left out\n", path,
                     counts.skippedpatches);
    }
    if (counts.skippedtriangles) {
        std::fprintf(stderr, "gurdo_zmd: %s: %" PRIu64 " triangles with indices past their patch left out\n", path,
                     counts.skippedtriangles);
    }
}

// What drawing adds to the filled tree: the triangle soup (a vector that
// may be reallocating, so three times its triangles at the most) and, per
// pixel, the depth buffer with its slopes and facing, the picture, its
// filtered rows, their deflated form and the file's bytes.
constexpr uint64_t bytesperpixel = 4 + sizeof(preview_depthslope) + 3 + 3 + 3 + 3;

uint64_t drawingmemory(const qxxglscene_impexp& scene, const preview_settings& settings) {
    uint64_t triangles = 0;
    for (const qxxglgeometry_impexp& geometry : scene.geometry_list) {
        for (const qxxglpatch_impexp& patch : geometry.patch_list) triangles += patch.index_list.count / 3;
    }
    const uint64_t pixels = static_cast<uint64_t>(settings.width) * static_cast<uint64_t>(settings.height);
    return 3 * triangles * sizeof(preview_triangle) + pixels * bytesperpixel;
}

}  // namespace

int zmd_preview(const zmd_args& args, const qxstring& key) {
    const char* path = args.files[0];
    zmd_loaded loaded;
    if (!zmd_loadtree(path, key, args.maxmemory, "not drawn", loaded)) return zmd_exitdamaged;
    if (loaded.roottype != qxtypeof<qxxglscene_impexp>()) {
        std::fprintf(stderr, "gurdo_zmd: %s: the root is not an export scene; nothing to draw\n", path);
        return zmd_exitdamaged;
    }
    const auto& scene = *static_cast<const qxxglscene_impexp*>(loaded.root);
    // The tree's bytes are gone by now; its objects stay beside the drawing.
    const uint64_t drawing = loaded.treememory + drawingmemory(scene, args.preview) + zmd_programmemory;
    if (drawing > loaded.processmemory) loaded.processmemory = drawing;
    if (loaded.processmemory > loaded.budget) {
        loaded.overbudget = true;
        std::fprintf(stderr, "gurdo_zmd: %s: not drawn: %s\n", path, zmd_overbudgetline(loaded).c_str());
        return zmd_exitdamaged;
    }
    zmd_scenecounts counts;
    const preview_mesh mesh = zmd_meshfromscene(scene, counts);
    reportskipped(path, counts);

    const preview_image image = preview_render(mesh, args.preview, caption(path, counts).c_str());
    const std::string output = args.output ? std::string(args.output) : defaultoutput(path);
    // The default name is one the user never typed: a link planted there
    // is refused, never written through.
    const qxlinks links = args.output ? qxlinks::follow : qxlinks::refuse;
    std::vector<uint8_t> png;
    std::string reason = "the picture could not be encoded";
    if (args.output && zmd_isstdstream(args.output)) {
        if (preview_encodepng(image, png) && zmd_binarystdout() &&
            std::fwrite(png.data(), 1, png.size(), stdout) == png.size() && std::fflush(stdout) == 0)
            return zmd_exitok;
        std::fprintf(stderr, "gurdo_zmd: cannot write standard output: %s\n", reason.c_str());
        return zmd_exitdamaged;
    }
    if (!preview_encodepng(image, png) || !zmd_placefile(output, png.data(), png.size(), links, reason)) {
        std::fprintf(stderr, "gurdo_zmd: cannot write %s: %s\n", output.c_str(), reason.c_str());
        return zmd_exitdamaged;
    }
    std::printf("%s\n", output.c_str());
    return zmd_exitok;
}
