/*
 * Draws one scene file as a PNG. The file is loaded, its export scene becomes a mesh and a set of
 * counts, and the mesh is rendered with those counts in the caption. Problems go to stderr, and
 * stdout gets just the path of the written picture.
 */
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "scene/qxxglexport.h"
#include "tools/gurdo_zmd_commands.h"
#include "tools/qxpng.h"
#include "tools/qxpreview_render.h"
#include "tools/qxpreview_scenemesh.h"

namespace {

// FILE.zmd gives FILE.png beside it; another name gets ".png" appended.
std::string defaultoutput(const char* input) {
    std::string name = input;
    const size_t n = name.size();
    // The length test also guards name[n - 5]. A file called just ".zmd" keeps its name: "a/b.zmd"
    // gives "a/b.png", but "a/.zmd" gives "a/.zmd.png".
    if (n > 4 && name.compare(n - 4, 4, ".zmd") == 0 && name[n - 5] != '/') name.resize(n - 4);
    return name + ".png";
}

std::string caption(const char* path, const qxpreview_scenecounts& counts) {
    char text[256];
    std::snprintf(text, sizeof text, "  geometries %" PRIu64 "  triangles %" PRIu64, counts.geometries,
                  counts.triangles);
    // The name is joined outside the fixed buffer, so a long one is not cut off.
    return gurdozmd_basename(path) + std::string(text);
}

void reportskipped(const char* path, const qxpreview_scenecounts& counts) {
    // Left-out parts are only reported; they do not change the exit code.
    if (counts.skippedpatches) {
        std::fprintf(stderr, "gurdo_zmd: %s: %" PRIu64 " patches without a usable position attribute left out\n",
                     path, counts.skippedpatches);
    }
    if (counts.skippedtriangles) {
        std::fprintf(stderr, "gurdo_zmd: %s: %" PRIu64 " triangles with indices past their patch left out\n", path,
                     counts.skippedtriangles);
    }
}

}  // namespace

int gurdozmd_preview(const gurdozmd_args& args, const qxstring& key) {
    const char* path = args.files[0];
    gurdozmd_loaded loaded;
    gurdozmd_load(path, key, loaded);
    if (!loaded.whole()) {
        std::fprintf(stderr, "gurdo_zmd: %s: %s\n", path, gurdozmd_statusline(loaded).c_str());
        return gurdozmd_exitdamaged;
    }
    // This check is what makes the static_cast of the root below valid. It also stops a file whose
    // root type is unknown, since its roottype is null.
    if (loaded.roottype != qxtypeof<qxxglscene_impexp>()) {
        std::fprintf(stderr, "gurdo_zmd: %s: the root is not an export scene; nothing to draw\n", path);
        return gurdozmd_exitdamaged;
    }
    qxpreview_scenecounts counts;
    const qxpreview_mesh mesh =
        qxpreview_meshfromscene(*static_cast<const qxxglscene_impexp*>(loaded.root), counts);
    // The counts are filled while the mesh is built, so this report and the caption must come
    // after it.
    reportskipped(path, counts);

    const qxpreview_image image = qxpreview_render(mesh, args.preview, caption(path, counts).c_str());
    const std::string output = args.output ? std::string(args.output) : defaultoutput(path);
    if (!qxpng_writefile(output.c_str(), image)) {
        std::fprintf(stderr, "gurdo_zmd: cannot write %s\n", output.c_str());
        return gurdozmd_exitdamaged;
    }
    std::printf("%s\n", output.c_str());
    return gurdozmd_exitok;
}
