#include <cstdio>
#include <string>
#include <vector>

#include "scene/qxxglexport.h"
#include "tools/preview_render.h"
#include "tools/zmd_commands.h"
#include "tools/zmd_gltf.h"
#include "tools/zmd_loadscene.h"
#include "tools/zmd_placefile.h"
#include "tools/zmd_scenemesh.h"
#include "tools/zmd_viewpage.h"

namespace {

// FILE.zmd gives FILE.html beside it; another name gets ".html" appended.
std::string defaultoutput(const char* input) {
    std::string name = input;
    const size_t n = name.size();
    if (n > 4 && name.compare(n - 4, 4, ".zmd") == 0 && name[n - 5] != '/') name.resize(n - 4);
    return name + ".html";
}

// Beside the document: the triangles gathered for the camera, the .glb's
// base64 text and the page that holds it and the scripts.
uint64_t pagememory(const qxxglscene_impexp& scene) {
    uint64_t triangles = 0;
    for (const qxxglgeometry_impexp& geometry : scene.geometry_list)
        for (const qxxglpatch_impexp& patch : geometry.patch_list) triangles += patch.index_list.count / 3;
    return 3 * triangles * sizeof(preview_triangle) + 2 * zmd_gltfmemory(scene) + 2 * zmd_viewscriptsize();
}

}  // namespace

int zmd_view(const zmd_args& args, const qxstring& key) {
    const char* path = args.files[0];
    if (!zmd_viewavailable()) {
        std::fprintf(stderr,
                     "gurdo_zmd: this gurdo_zmd was built without three.js (libjs-three), which view puts "
                     "into its pages\n");
        return zmd_exitdamaged;
    }
    zmd_loaded loaded;
    if (!zmd_loadscene(path, key, args.maxmemory, "not viewed", pagememory, loaded)) return zmd_exitdamaged;
    const auto& scene = *static_cast<const qxxglscene_impexp*>(loaded.root);

    zmd_gltfsettings settings;
    settings.textures = false;
    settings.indexed = true;
    zmd_viewscene view;
    {
        const zmd_gltf document = zmd_makegltf(scene, settings);
        view.glb = zmd_glb(document);
        view.notes = document.notes;
    }
    if (view.glb.empty()) {
        std::fprintf(stderr, "gurdo_zmd: %s: not viewed: the scene is too large for a page\n", path);
        return zmd_exitdamaged;
    }
    {
        zmd_scenecounts counts;
        const preview_mesh mesh = zmd_meshfromscene(scene, counts);
        view.camera = preview_cameraforscene(mesh, args.preview);
        view.bounds = preview_meshbounds(mesh);
    }
    view.width = args.preview.width;
    view.height = args.preview.height;
    view.name = zmd_basename(path);
    view.scene = &scene;
    const std::string page = zmd_viewpage(view);

    if (args.output && zmd_isstdstream(args.output)) {
        if (std::fwrite(page.data(), 1, page.size(), stdout) == page.size() && std::fflush(stdout) == 0)
            return zmd_exitok;
        std::fprintf(stderr, "gurdo_zmd: cannot write standard output\n");
        return zmd_exitdamaged;
    }
    const std::string output = args.output ? std::string(args.output) : defaultoutput(path);
    // The default name is one the user never typed: a link planted there
    // is refused, never written through.
    const qxlinks links = args.output ? qxlinks::follow : qxlinks::refuse;
    std::string reason;
    if (!zmd_placefile(output, page.data(), page.size(), links, reason)) {
        std::fprintf(stderr, "gurdo_zmd: cannot write %s: %s\n", output.c_str(), reason.c_str());
        return zmd_exitdamaged;
    }
    std::printf("%s\n", output.c_str());
    return zmd_exitok;
}
