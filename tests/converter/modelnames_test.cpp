// Names in the modeller's own language, converted in this process (so the
// Windows build runs it too): the scene file stores the names' bytes, the
// text dump shows each byte as the character of its value, the _color
// convention finds the _normal file named in those bytes, and the log
// still shows '?' for every byte of 128 or more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/mqoconverter.h"
#include "scene/qxxglexport.h"
#include "scene/qxxglstartuporder.h"
#include "tests/converter/converterrun.h"
#include "tests/converter/nativenamemodels.h"
#include "tools/zmd_load.h"

namespace {

using namespace convertertest;

struct converted {
    bool ok = false;
    std::string log, text;
    // From the scene file, each unit as one byte (units of 256 or more as '?').
    std::vector<std::string> materials, geometries;
    std::vector<std::pair<std::string, std::string>> firsttextures;  // channel, texture of material 0
};

converted convertnamed(mqoconverter& converter, const nativenames& n) {
    const fs::path dir = scratch(std::string("modelnames_") + n.encoding);
    writefile(dir / "model.mqo", nativenamemodel(n));
    EXPECT_TRUE(writemodelnamedfile(dir, n.golem + "_color.png", "colour"));
    EXPECT_TRUE(writemodelnamedfile(dir, n.golem + "_normal.png", "normal"));
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    converted c;
    c.ok = converter.convert(qxstring("model"), 100.0);
    fs::current_path(before);
    c.log = qxtest::readlogfile(dir / "qx_mqo.log");
    c.text = readfile(dir / "model.zmd.txt");

    zmd_loaded loaded;
    zmd_load((dir / "model.zmd").string().c_str(), qxstring(), zmd_depth::tree, 0, loaded);
    if (!loaded.whole() || loaded.roottype != qxtypeof<qxxglscene_impexp>()) {
        ADD_FAILURE() << n.encoding << ": the scene file does not read back";
        return c;
    }
    const auto& scene = *static_cast<const qxxglscene_impexp*>(loaded.root);
    for (const qxxglmaterial_impexp* m : scene.material_list) c.materials.push_back(zmd_storedbytes(m->name));
    for (const qxxglgeometry_impexp& g : scene.geometry_list) c.geometries.push_back(zmd_storedbytes(g.name));
    if (!scene.material_list.empty()) {
        for (const qx_qxtexture_index_pair_impexp& b : scene.material_list[0]->texture_list)
            c.firsttextures.emplace_back(zmd_storedbytes(b.channel), zmd_storedbytes(b.name));
    }
    return c;
}

TEST(modelnames, NamesKeepTheModelsBytesAndTheirTexturesAreFound) {
    qxstartuporder();
    // The log goes to qx_mqo.log in the current folder, whichever that is
    // at the moment of writing.
    const fs::path before = fs::current_path();
    fs::current_path(scratch("modelnames"));
    mqoconverter converter(qxstring("model"));
    fs::current_path(before);
    for (const nativenames* n : {&shiftjisnames, &utf8names}) {
        SCOPED_TRACE(n->encoding);
        const converted c = convertnamed(converter, *n);
        EXPECT_TRUE(c.ok);

        // The scene file: the bytes as the model has them, so 戦車 and
        // 戦艦 stay two names.
        EXPECT_EQ(c.materials, (std::vector<std::string>{n->tank, n->warship}));
        EXPECT_EQ(c.geometries, (std::vector<std::string>{n->body, n->body + "01"}));
        const std::vector<std::pair<std::string, std::string>> textures = {{"diffuse", n->golem + "_color"},
                                                                           {"normal", n->golem + "_normal"}};
        EXPECT_EQ(c.firsttextures, textures);

        // The text dump: each byte the character of its value, in UTF-8.
        for (const std::string& name : {n->tank, n->warship, n->body, n->golem + "_color", n->golem + "_normal"})
            EXPECT_NE(c.text.find("][name][" + unitsasutf8(name) + "]>\n"), std::string::npos) << c.text;

        // The log: as before, '?' for every byte of 128 or more.
        const std::string log = logtext(c.log);
        for (const std::string& line : {
                 "0: '" + narrowedbytes(n->tank) + "' (1.00,0.50,0.25) (t='" + narrowedbytes(n->golem) + "_color')\n",
                 "1: '" + narrowedbytes(n->warship) + "' (0.25,0.50,1.00) (t='')\n",
                 "  add channel 'normal'  texture='" + narrowedbytes(n->golem) + "_normal'\n",
             })
            EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
        for (const unsigned char b : c.log) ASSERT_LT(b, 0x80) << log;
    }
}

}  // namespace
