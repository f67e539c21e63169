#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scene/qxxglexport.h"
#include "tools/zmd_commands.h"
#include "tools/zmd_gltf.h"
#include "tools/zmd_loadscene.h"
#include "tools/zmd_placefile.h"
#include "tools/zmd_readfile.h"

namespace {

bool endswith(const std::string& text, const char* ending) {
    const size_t n = std::strlen(ending);
    return text.size() >= n && text.compare(text.size() - n, n, ending) == 0;
}

// FILE.zmd gives FILE.glb (FILE.gltf) beside it; another name gets the
// extension appended.
std::string defaultoutput(const char* input, bool text) {
    std::string name = input;
    const size_t n = name.size();
    if (n > 4 && endswith(name, ".zmd") && name[n - 5] != '/') name.resize(n - 4);
    return name + (text ? ".gltf" : ".glb");
}

std::string folderof(const std::string& path) {
    const size_t slash = path.find_last_of('/');
#ifdef _WIN32
    const size_t back = path.find_last_of('\\');
    if (back != std::string::npos && (slash == std::string::npos || back > slash)) return path.substr(0, back + 1);
#endif
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withoutfolder(const std::string& path) { return path.substr(folderof(path).size()); }

void reportskipped(const char* path, const zmd_gltf& document) {
    const zmd_gltfcounts& c = document.counts;
    if (c.skippedpatches) {
        std::fprintf(stderr, "gurdo_zmd: %s: %" PRIu64 " patches without usable positions or triangles left out\n",
                     path, c.skippedpatches);
    }
    if (c.skippedtriangles) {
        std::fprintf(stderr, "gurdo_zmd: %s: %" PRIu64 " triangles with indices past their patch left out\n", path,
                     c.skippedtriangles);
    }
    if (c.zeroedvalues) {
        std::fprintf(stderr, "gurdo_zmd: %s: %" PRIu64 " vertex values that were not finite written as 0\n", path,
                     c.zeroedvalues);
    }
    if (c.madeunit) {
        std::fprintf(stderr, "gurdo_zmd: %s: %" PRIu64 " normals not of unit length written as unit normals\n", path,
                     c.madeunit);
    }
    for (const std::string& note : document.notes) std::fprintf(stderr, "gurdo_zmd: %s: %s\n", path, note.c_str());
}

}  // namespace

int zmd_export(const zmd_args& args, const qxstring& key) {
    const char* path = args.files[0];
    zmd_loaded loaded;
    if (!zmd_loadscene(path, key, args.maxmemory, "not exported", nullptr, loaded)) return zmd_exitdamaged;
    const auto& scene = *static_cast<const qxxglscene_impexp*>(loaded.root);

    const bool tostdout = args.output && zmd_isstdstream(args.output);
    if (tostdout && args.gltf) {
        std::fprintf(stderr, "gurdo_zmd: export: -o - takes the .glb only; --gltf writes two files\n");
        return zmd_exitusage;
    }
    const bool text = args.gltf || (args.output && endswith(args.output, ".gltf"));
    const std::string output = args.output ? std::string(args.output) : defaultoutput(path, text);
    zmd_gltfsettings settings;
    settings.scenefolder = folderof(path);
    settings.outputfolder = folderof(output);
    std::string buffer;
    if (text) {
        buffer = output;
        if (endswith(buffer, ".gltf")) buffer.resize(buffer.size() - 5);
        buffer += ".bin";
        settings.buffername = withoutfolder(buffer);
    }
    const zmd_gltf document = zmd_makegltf(scene, settings);
    reportskipped(path, document);

    // The default names are ones the user never typed: a link planted
    // there is refused, never written through.
    const qxlinks links = args.output ? qxlinks::follow : qxlinks::refuse;
    std::string reason = "the scene is too large for a .glb (4 GiB); use --gltf";
    bool written = false;
    if (text) {
        written = (document.buffer.empty() ||
                   zmd_placefile(buffer, document.buffer.data(), document.buffer.size(), links, reason)) &&
                  zmd_placefile(output, document.json.data(), document.json.size(), links, reason);
    } else if (tostdout) {
        const std::vector<uint8_t> glb = zmd_glb(document);
        if (!glb.empty() && zmd_binarystdout() && std::fwrite(glb.data(), 1, glb.size(), stdout) == glb.size() &&
            std::fflush(stdout) == 0)
            return zmd_exitok;
        std::fprintf(stderr, "gurdo_zmd: cannot write standard output: %s\n", reason.c_str());
        return zmd_exitdamaged;
    } else {
        const std::vector<uint8_t> glb = zmd_glb(document);
        written = !glb.empty() && zmd_placefile(output, glb.data(), glb.size(), links, reason);
    }
    if (!written) {
        std::fprintf(stderr, "gurdo_zmd: cannot write %s: %s\n", output.c_str(), reason.c_str());
        return zmd_exitdamaged;
    }
    std::printf("%s\n", output.c_str());
    return zmd_exitok;
}
