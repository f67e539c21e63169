// Every registered scene type, created through its descriptor and written by
// the text writer, against a hand-written fixture of its defaults.
#include <gtest/gtest.h>

#include <string>

#include "qxscenetesttext.h"
#include "reflection/qxpropertiestext.h"
#include "scene/qxtexturebinding.h"
#include "scene/qxtexturevalue.h"
#include "scene/qxxglanimation.h"
#include "scene/qxxglexport.h"
#include "scene/qxxglruntime.h"
#include "tests/support/wholefile.h"

namespace {

// The table holds the address of each type function instead of its result, so a descriptor is
// first asked for when a test calls type(), not while the table itself is set up.
struct sceneType {
    const char* name;
    const qxtypeinfo* (*type)();
};

// Each name does three jobs: it is the registered name the type must report, the trace label on a
// failure, and the stem of the fixture file, as in "qxxface.txt". Renaming a type therefore means
// changing its row and its fixture together.
const sceneType sceneTypes[] = {
    {"qxtexturevalue", qxtypeof<qxtexturevalue>},
    {"qx_qxtexture_index_pair", qxtypeof<qx_qxtexture_index_pair>},
    {"qx_shader_fixed_uniform_impexp", qxtypeof<qx_shader_fixed_uniform_impexp>},
    {"qx_qxtexture_index_pair_impexp", qxtypeof<qx_qxtexture_index_pair_impexp>},
    {"qxxglmaterial_impexp", qxtypeof<qxxglmaterial_impexp>},
    {"qxxglpatch_impexp", qxtypeof<qxxglpatch_impexp>},
    {"qxxglgeometry_impexp", qxtypeof<qxxglgeometry_impexp>},
    {"qxxglgeometry_reference_impexp", qxtypeof<qxxglgeometry_reference_impexp>},
    {"qxxglgeometry_virtual_impexp", qxtypeof<qxxglgeometry_virtual_impexp>},
    {"qxxglscene_impexp", qxtypeof<qxxglscene_impexp>},
    {"qx_shader_fixed_uniform", qxtypeof<qx_shader_fixed_uniform>},
    {"qxxface", qxtypeof<qxxface>},
    {"qxxglmesh", qxtypeof<qxxglmesh>},
    {"qxxglpatch", qxtypeof<qxxglpatch>},
    {"qxxglgeometry", qxtypeof<qxxglgeometry>},
    {"qxxglgeometry_reference", qxtypeof<qxxglgeometry_reference>},
    {"qxxglgeometry_virtual", qxtypeof<qxxglgeometry_virtual>},
    {"qxxglmaterial", qxtypeof<qxxglmaterial>},
    {"qxxglscene", qxtypeof<qxxglscene>},
    {"qxxgl_animation_frame", qxtypeof<qxxgl_animation_frame>},
    {"qxxgl_animation_bone", qxtypeof<qxxgl_animation_bone>},
    {"qxxgl_animation_sequence", qxtypeof<qxxgl_animation_sequence>},
    {"qxxgl_animation", qxtypeof<qxxgl_animation>},
};

// An empty read is recorded as a failure here, because otherwise a writer that produced nothing
// would match a fixture that could not be read. The test goes on with the empty text.
std::string fixture(const std::string& relative) {
    const std::string text = qxtest::readfile(std::string(QX_SOURCE_DIR) + "/tests/scene/fixtures/" + relative);
    EXPECT_FALSE(text.empty()) << relative;
    return text;
}

std::string written(qxtyped_pointer root) {
    qxstring text;
    qxpropertiestext(text, root);
    return narrowed(text);
}

TEST(qxscenetypes, TwentyThreeDistinctTypesNamedAndIdentifiedByTheirNameHash) {
    // Adding or dropping a row stops the build until this count is brought into line.
    static_assert(sizeof(sceneTypes) / sizeof(sceneTypes[0]) == 23);
    for (const sceneType& t : sceneTypes) {
        SCOPED_TRACE(t.name);
        const qxtypeinfo* type = t.type();
        ASSERT_NE(type, nullptr);
        // A second call must give the same address, so descriptors can be compared by pointer.
        EXPECT_EQ(type, t.type());
        EXPECT_EQ(std::string(type->name.text, type->name.length), t.name);
        EXPECT_EQ(type->name.hash, qxhash(t.name, qxtextlength(t.name)));
        // The id is the hash of the name, so a renamed type also gets a new id.
        EXPECT_EQ(type->id, type->name.hash);
        EXPECT_TRUE(type->bases.empty());
    }
}

TEST(qxscenetypes, DefaultObjectWrittenAsTextMatchesItsFixture) {
    for (const sceneType& t : sceneTypes) {
        SCOPED_TRACE(t.name);
        const qxtypeinfo* type = t.type();
        void* object = type->createobject();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(written({type, object}), fixture(std::string(t.name) + ".txt"));
        // The object is only known as void*, so it has to be destroyed through the descriptor that
        // created it; a plain delete could not run the right destructor.
        type->destroyobject(object);
    }
}

TEST(qxscenetypes, FilledExportSceneMatchesItsFixture) {
    qxxglscene_impexp scene;
    qxxglmaterial_impexp* material = scene.addmaterial(qxstring("mat"));
    {
        // The local handle ends with this block, so the writer later sees only what the pair in
        // texture_list holds.
        qxtexturevalue value(0, 0, 0, 1.0f, 1, 1.0f, qxstring("wood_color"), qxstring("wood_color"));
        qxtexturehandle texture = qxtexturehandle::create(std::move(value));
        material->texture_list.push(qx_qxtexture_index_pair_impexp(qxstring("diffuse"), texture));
    }
    qxxglgeometry_impexp& geometry =
        scene.geometry_list.push(qxxglgeometry_impexp(0, qxstring("box"), qxmatrix4d(), qxmatrix4d()));
    qxxglpatch_impexp& patch = geometry.patch_list.add();
    patch.num_vertices = 3;
    patch.num_faces = 1;
    patch.vertex_format_size = 3;
    // Attribute 0 has three components at offset 0; the other seven slots have size 0 and offset
    // -1. Three vertices of three components give the nine doubles appended below.
    patch.vertex_attrib_size = {{3, 0, 0, 0, 0, 0, 0, 0}};
    patch.vertex_attrib_offset = {{0, -1, -1, -1, -1, -1, -1, -1}};
    const double vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0.5};
    patch.vertex_list.append(vertices, 9);
    const uint32_t indices[] = {0, 1, 2};
    patch.index_list.append(indices, 3);
    // The patch points at the material that the scene handed out, so the scene must outlive the
    // writing.
    patch.material_ref = material;

    EXPECT_EQ(written({qxtypeof<qxxglscene_impexp>(), &scene}),
              fixture("populated/qxxglscene_impexp_one_triangle.txt"));
}

}  // namespace
