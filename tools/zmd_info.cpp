#include <cinttypes>
#include <cstdio>

#include "reflection/qxblocklayout.h"
#include "scene/qxxglexport.h"
#include "tools/zmd_commands.h"
#include "tools/zmd_filejson.h"

namespace {

const char* modename(uint32_t mode) {
    switch (mode) {
        case qxpropertymode_uncompressed:
            return "0 (uncompressed)";
        case qxpropertymode_lzham:
            return "1 (LZHAM)";
        case qxpropertymode_deflate:
            return "2 (deflate)";
        case qxreadmode_unknown:
            return "not known";
    }
    return "other (read as LZHAM)";
}

// The attribute slots in the order of vertex_attrib_size.
constexpr const char* attributenames[8] = {"position",  "normal",    "extra0",    "extra1",
                                           "texcoord0", "texcoord1", "texcoord2", "texcoord3"};

// "ok" or "WRONG" once the reader got as far as the check, else "not checked".
const char* checkword(bool ok, bool failedhere) { return ok ? "ok" : failedhere ? "WRONG" : "not checked"; }

void printfile(const zmd_loaded& loaded) {
    const qxpropertyfileinfo& info = loaded.info;
    std::printf("  status      %s\n", zmd_statusline(loaded).c_str());
    std::printf("  file size   %" PRIu64 " bytes\n", info.filesize);
    const char* mode = modename(info.mode);
    // The plain "not known" would hide that the checksums and sizes were found; this wording says
    // that the payload behind them could not be read.
    if (info.mode == qxreadmode_unknown && info.haschecksums)
        mode = "compressed, method not known (payload unreadable)";
    std::printf("  mode        %s%s\n", mode, info.encrypted ? ", encrypted" : "");
    if (info.mode == qxpropertymode_uncompressed) {
        std::printf("  tree        %" PRIu64 " bytes, not compressed\n", info.sizeuncompressed);
    }
    // The compressed size and the checksums below exist only in this case.
    if (!info.haschecksums) return;
    // The compressed share of the full size: 250 of 1000 bytes gives 25.0%. An empty tree gives
    // 0.0 instead of a division by zero.
    const double ratio =
        info.sizeuncompressed ? 100.0 * static_cast<double>(info.sizecompressed) / info.sizeuncompressed : 0.0;
    std::printf("  tree        %" PRIu64 " bytes, compressed to %" PRIu64 " bytes (%.1f%%)\n", info.sizeuncompressed,
                info.sizecompressed, ratio);
    // The status names the check that stopped the reader. When the compressed checksum is bad, its
    // word is WRONG and the tree's stays "not checked", because that check was not reached.
    std::printf("  checksums   compressed %08x %s, tree %08x %s\n", info.checksumcompressed,
                checkword(info.checksumcompressedok, loaded.status == qxreadstatus::badcompressedchecksum),
                info.checksumuncompressed,
                checkword(info.checksumuncompressedok, loaded.status == qxreadstatus::baduncompressedchecksum));
}

void printroottype(const zmd_loaded& loaded) {
    // An identifier of 0 means there is none to report, so the line is left out.
    if (loaded.info.roottypeid == 0) return;
    if (loaded.roottype) {
        // The name is printed by its stored length, so it needs no terminator.
        std::printf("  root type   %.*s\n", static_cast<int>(loaded.roottype->name.length), loaded.roottype->name.text);
    } else {
        std::printf("  root type   %016" PRIx64 " (not known here)\n", loaded.info.roottypeid);
    }
}

void printmaterials(const qxxglscene_impexp& scene) {
    std::printf("  materials   %" PRIu64 "\n", scene.material_list.count);
    for (uint64_t m = 0; m < scene.material_list.count; ++m) {
        const qxxglmaterial_impexp* material = scene.material_list[m];
        std::printf("    %" PRIu64 "  %s", m, material ? zmd_storedbytes(material->name).c_str() : "(null)");
        if (!material || material->texture_list.empty()) {
            std::printf("  no textures\n");
            continue;
        }
        for (const qx_qxtexture_index_pair_impexp& binding : material->texture_list) {
            std::printf("  %s=%s", zmd_storedbytes(binding.channel).c_str(), zmd_storedbytes(binding.name).c_str());
        }
        std::printf("\n");
    }
}

// Gives the total and then each attribute in use: a format size of 8 with position 3, normal 3 and
// texcoord0 2 reads "8: position 3 normal 3 texcoord0 2". Sizes of zero or less count as not
// present.
std::string vertexformat(const qxxglpatch_impexp& patch) {
    std::string text = std::to_string(patch.vertex_format_size) + ":";
    for (int k = 0; k < 8; ++k) {
        if (patch.vertex_attrib_size[k] <= 0) continue;
        text += std::string(" ") + attributenames[k] + " " + std::to_string(patch.vertex_attrib_size[k]);
    }
    return text;
}

void printgeometries(const qxxglscene_impexp& scene) {
    uint64_t patches = 0, vertices = 0, faces = 0;
    for (const qxxglgeometry_impexp& g : scene.geometry_list) {
        for (const qxxglpatch_impexp& p : g.patch_list) {
            ++patches;
            vertices += p.num_vertices;
            faces += p.num_faces;
        }
    }
    std::printf("  geometries  %" PRIu64 ", %" PRIu64 " patches, %" PRIu64 " vertices, %" PRIu64 " faces\n",
                scene.geometry_list.count, patches, vertices, faces);
    for (const qxxglgeometry_impexp& g : scene.geometry_list) {
        std::printf("    %d  %s\n", g.id, zmd_storedbytes(g.name).c_str());
        for (uint64_t k = 0; k < g.patch_list.count; ++k) {
            const qxxglpatch_impexp& p = g.patch_list[k];
            std::printf("      patch %" PRIu64 "  material %d, %u vertices, %u faces, format %s\n", k, p.material_id,
                        p.num_vertices, p.num_faces, vertexformat(p).c_str());
        }
    }
    if (!scene.reference_geometry_list.empty() || !scene.virtual_geometry_list.empty()) {
        std::printf("  references  %" PRIu64 ", virtual geometries %" PRIu64 "\n", scene.reference_geometry_list.count,
                    scene.virtual_geometry_list.count);
    }
}

}  // namespace

int zmd_info(const zmd_args& args, const qxstring& key) {
    int exitcode = zmd_exitok;
    std::string records;
    zmd_filetotals totals;
    for (size_t i = 0; i < args.files.size(); ++i) {
        const char* path = args.files[i];
        zmd_loaded loaded;
        zmd_load(path, key, zmd_depth::listing, args.maxmemory, loaded);
        if (!loaded.whole()) exitcode = zmd_exitdamaged;
        if (args.json) {
            records += (i ? ",\n" : "") + zmd_infojson(path, loaded, totals);
            continue;
        }
        if (i > 0) std::printf("\n");
        std::printf("%s\n", path);
        if (!loaded.whole()) exitcode = zmd_exitdamaged;
        if (loaded.status == qxreadstatus::unreadable) {
            std::printf("  status      %s\n", zmd_statusline(loaded).c_str());
            continue;
        }
        printfile(loaded);
        printroottype(loaded);
        if (loaded.whole() && loaded.overbudget) {
            std::printf("  contents    not listed: %s\n", zmd_overbudgetline(loaded).c_str());
        }
        if (loaded.root && loaded.roottype == qxtypeof<qxxglscene_impexp>()) {
            const auto& scene = *static_cast<const qxxglscene_impexp*>(loaded.root);
            printmaterials(scene);
            printgeometries(scene);
        }
    }
    if (args.json) std::fputs(zmd_filesjson(records, totals, true).c_str(), stdout);
    return exitcode;
}
