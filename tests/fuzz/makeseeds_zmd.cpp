// Writes the .zmd reader fuzzer's seed corpus: scenes our converter makes
// from two tiny models, written again in modes 0, 1 and 2, with and without
// the fuzzer's key, and as bare root blocks; and a few small trees of the
// other scene types (pointer members and pointer lists included).
// Usage: makeseeds_zmd OUTDIR

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "converter/mqoconverter.h"
#include "foundation/qxalloc.h"
#include "foundation/qxlog.h"
#include "reflection/qxblocklayout.h"
#include "reflection/qxproperties.h"
#include "reflection/qxreadproperties.h"
#include "scene/qxxglanimation.h"
#include "scene/qxxglexport.h"
#include "scene/qxxglruntime.h"
#include "scene/qxxglstartuporder.h"
#include "tests/fuzz/fuzz_zmd_key.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/wholefile.h"

namespace {

namespace fs = std::filesystem;

// A textured triangle and an untextured quad, and a model of one material
// and no geometry.
const char* const models[] = {
    "Material 2 {\n"
    "\t\"plain\" col(1.000 0.000 0.000 1.000)\n"
    "\t\"wood\" col(0.500 0.250 0.200 1.000) tex(\"tex/wood_color.png\")\n"
    "}\n"
    "Object \"tri\" {\n\tfacet 59.5\n\tvertex 4 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t\t1 1 0\n\t}\n"
    "\tface 2 {\n\t\t3 V(0 1 2) M(1) UV(0 0 1 0 0 1)\n\t\t4 V(0 1 3 2) M(0)\n\t}\n}\n",
    "Material 1 {\n\t\"only\" col(0.2 0.4 0.6 1)\n}\n",
};

bool writeseed(const fs::path& path, const qxslist<uint8_t>& bytes) {
    if (qxtest::writefile(path, bytes.data, bytes.size())) return true;
    std::fprintf(stderr, "makeseeds_zmd: cannot write %s\n", path.c_str());
    return false;
}

// The file in every mode, with and without the key, and the bare block.
bool writeforms(const fs::path& out, const std::string& stem, qxtyped_pointer root) {
    bool ok = true;
    for (uint32_t mode : {qxpropertymode_uncompressed, qxpropertymode_lzham, qxpropertymode_deflate}) {
        for (bool keyed : {false, true}) {
            if (keyed && mode == qxpropertymode_uncompressed) continue;  // that form is never encrypted
            qxpropertywriter writer;
            qxslist<uint8_t> file;
            const qxstring key = keyed ? qxstring(fuzzzmdkey) : qxstring();
            ok = qxserializeproperties(writer, root, mode, key, file) && ok;
            const std::string name = stem + "_mode" + std::to_string(mode) + (keyed ? "_key" : "") + ".zmd";
            ok = writeseed(out / name, file) && ok;
        }
    }
    qxslist<uint8_t> block;
    qxwriterootblock(block, root);
    return writeseed(out / (stem + "_root.bin"), block) && ok;
}

// Converts each model in a scratch folder and writes its scene's forms.
bool writescenes(const fs::path& out) {
    const qxtest::scratchfolder scratch("makeseeds_zmd");
    if (scratch.path().empty()) return false;
    const fs::path back = fs::current_path();
    fs::current_path(scratch.path());
    mqoconverter converter{qxstring("m")};
    qxlog::setfilename(qxstring());
    qxlog::init(false);
    bool ok = true;
    for (size_t k = 0; k < sizeof models / sizeof models[0]; ++k) {
        ok = qxtest::writefile("m.mqo", models[k]) && ok;
        ok = converter.convert(qxstring("m"), 100.0) && ok;
        qxxglscene_impexp scene;
        const qxtyped_pointer root{qxtypeof<qxxglscene_impexp>(), &scene};
        ok = qxreadproperties(qxstring("m.zmd"), root, qxstring()) == qxreadstatus::ok && ok;
        ok = writeforms(out, "scene" + std::to_string(k), root) && ok;
    }
    fs::current_path(back);
    return ok;
}

void fillframe(qxxgl_animation_frame& frame, double time) {
    frame.time = time;
    frame.position = qxvector3d{1.0, -2.0, 0.5};
}

bool writeothertrees(const fs::path& out) {
    qxxglmesh mesh;
    mesh.point_list.push(qxvector3f{0.0f, 0.0f, 0.0f});
    mesh.point_list.push(qxvector3f{1.0f, 0.0f, -0.0f});
    mesh.point_list.push(qxvector3f{0.0f, 1.0f, 0.0f});
    mesh.face_list.add().face = qxarray<uint32_t, 3>{{0, 1, 2}};
    mesh.face_index_list.push(0);
    bool ok = writeforms(out, "mesh", qxtyped_pointer{qxtypeof<qxxglmesh>(), &mesh});

    qxxgl_animation animation;
    animation.duration = 2.5;
    qxxgl_animation_bone& bone = animation.bone_list.add();
    bone.id = 3;
    fillframe(bone.base_position, 0.0);
    fillframe(bone.frame_data_list.add(), 1.0);
    qxxgl_animation_sequence& sequence = animation.sequence_list.add();
    sequence.geometry_name = qxstring("tri");
    sequence.geometry_name_list.push(qxstring("tri01"));
    fillframe(sequence.frame_data_list.add(), 0.5);
    ok = writeforms(out, "animation", qxtyped_pointer{qxtypeof<qxxgl_animation>(), &animation}) && ok;

    // Pointer members and pointer lists come from the property system's
    // allocation, as the reader makes them.
    const qxtypeinfo* geometrytype = qxtypeof<qxxglgeometry>();
    auto* geometry = static_cast<qxxglgeometry*>(geometrytype->createobject());
    geometry->name = qxstring("geo");
    geometry->mesh = static_cast<qxxglmesh*>(qxtypeof<qxxglmesh>()->createobject());
    geometry->mesh->point_list.push(qxvector3f{0.5f, 0.25f, 2.0f});
    auto* patch = static_cast<qxxglpatch*>(qxtypeof<qxxglpatch>()->createobject());
    patch->num_vertices = 3;
    patch->vertices.push(1.0f);
    patch->index_list.push(2);
    geometry->patch_list.push(patch);
    ok = writeforms(out, "geometry", qxtyped_pointer{geometrytype, geometry}) && ok;
    geometrytype->destroyobject(geometry);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    qxstartuporder();
    if (argc < 2) return 2;
    const fs::path out = fs::absolute(argv[1]);
    fs::create_directories(out);
    const bool ok = writescenes(out) && writeothertrees(out);
    return ok ? 0 : 1;
}
