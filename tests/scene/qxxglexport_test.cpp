/*
 * Checks the records that carry a scene through export: materials, texture bindings, patches,
 * geometries and the scene that holds them. Objects are made directly, through their constructors,
 * or through the type descriptions, whose list properties append elements without knowing the
 * element type at compile time. Ownership is observed from outside, by the strong count of a
 * texture handle and the size of the shared texture registry. Registry sizes are compared with a
 * count taken at the start of the test, since other textures may be registered.
 */
#include "scene/qxxglexport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "qxscenetesttext.h"
#include "reflection/qx2propertyinfo.h"

namespace {

// The value is moved into the handle, and the returned handle is the single strong reference at
// that point. Every further count seen in the tests therefore comes from a binding.
qxtexturehandle sharedtexture(const char* name, uint32_t wraps, uint32_t wrapt, float scaling) {
    qxtexturevalue v(0, wraps, wrapt, scaling, 1, 1.0f, qxstring(name), qxstring(name));
    return qxtexturehandle::create(std::move(v));
}

const qx2propertyinfo* property(const qxtypeinfo* type, const char* name) {
    for (const qx2propertyinfo* p : type->properties)
        if (std::string(p->name.text, p->name.length) == name) return p;
    return nullptr;
}

TEST(qx_qxtexture_index_pair_impexp, BindingCopiesTheTexturesSettings) {
    // One pair of wrap settings and the repeat flags expected from it. Zero alone means repeat:
    // the 2 and 7 of the last row show that the rule is not a comparison with 1.
    struct row {
        uint32_t wraps, wrapt;
        bool repeats, repeatt;
    };
    for (const row& r :
         {row{0, 0, true, true}, row{0, 1, true, false}, row{1, 0, false, true}, row{2, 7, false, false}}) {
        // Names the failing row by its two settings as digits, so the last row reports 2 * 10 + 7
        // = 27.
        SCOPED_TRACE(r.wraps * 10 + r.wrapt);
        qxtexturehandle texture = sharedtexture("wood_normal", r.wraps, r.wrapt, 0.25f);
        const qx_qxtexture_index_pair_impexp b(qxstring("Normal"), texture);
        EXPECT_EQ(narrowed(b.channel), "Normal");  // kept as given, never looked up
        EXPECT_EQ(narrowed(b.name), "wood_normal");
        EXPECT_EQ(b.repeat_s, r.repeats);
        EXPECT_EQ(b.repeat_t, r.repeatt);
        EXPECT_EQ(b.uvscaling, 0.25f);
        EXPECT_EQ(b.texture.get(), texture.get());
        // One reference is the local handle and the other is the binding's own. The binding dies
        // at the end of each pass, before the texture it was built from.
        EXPECT_EQ(texture.strongcount(), 2u);
    }
}

// Follows one texture through its owners: the local handle, the first binding, its copy, and an
// assigned binding. The registry entry must last exactly as long as one of them still holds on.
TEST(qx_qxtexture_index_pair_impexp, CopyKeepsTheTextureAlive) {
    // Allocated on the heap so that it can be deleted while its copy lives on.
    qx_qxtexture_index_pair_impexp* first = nullptr;
    const uint64_t before = qxtextureregistry::instance().size();
    {
        qxtexturehandle texture = sharedtexture("wood_color", 0, 0, 1.0f);
        first = new qx_qxtexture_index_pair_impexp(qxstring("diffuse"), texture);
    }
    // The local handle is gone by now, so the count of 2 below is made up of the two bindings.
    qx_qxtexture_index_pair_impexp copy(*first);
    EXPECT_EQ(copy.texture.get(), first->texture.get());
    EXPECT_EQ(copy.texture.strongcount(), 2u);
    delete first;
    ASSERT_FALSE(copy.texture.empty());
    EXPECT_EQ(copy.texture.strongcount(), 1u);
    EXPECT_EQ(narrowed(copy.texture.name()), "wood_color");
    EXPECT_EQ(qxtextureregistry::instance().size(), before + 1);

    qx_qxtexture_index_pair_impexp assigned;
    assigned = copy;
    EXPECT_EQ(assigned.texture.strongcount(), 2u);
    EXPECT_EQ(narrowed(assigned.channel), "diffuse");
    // Both remaining references are given up by hand, because the registry is checked before copy
    // and assigned go out of scope.
    copy.texture.release();
    assigned.texture.release();
    EXPECT_EQ(qxtextureregistry::instance().size(), before);
}

TEST(qxxglexport, ConstructorsTheConverterUses) {
    const qxxglmaterial_impexp material(qxstring("wood"));
    EXPECT_EQ(narrowed(material.name), "wood");
    EXPECT_TRUE(material.shader_hint.empty() && material.texture_list.empty() && material.uniform_list.empty());

    // The two matrices are changed in different elements, so a constructor that swapped world and
    // local would fail the comparisons.
    qxmatrix4d world;
    world[12] = 5.0;
    qxmatrix4d local;
    local[0] = 2.0;
    const qxxglgeometry_impexp geometry(3, qxstring("box01"), world, local);
    EXPECT_EQ(geometry.id, 3);
    EXPECT_EQ(narrowed(geometry.name), "box01");
    EXPECT_EQ(geometry.matrix, world);
    EXPECT_EQ(geometry.matrix_local, local);
    EXPECT_TRUE(geometry.patch_list.empty());
}

// Offsets start at 0 here, unlike those of the runtime's qxxglpatch, which start at -1.
TEST(qxxglexport, CreatedObjectsHaveTheirDefaults) {
    const qxtypeinfo* patchtype = qxtypeof<qxxglpatch_impexp>();
    auto* patch = static_cast<qxxglpatch_impexp*>(patchtype->createobject());
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(patch->vertex_attrib_offset[k], 0);
        EXPECT_EQ(patch->vertex_attrib_size[k], 0);
    }
    EXPECT_EQ(patch->material_ref, nullptr);
    EXPECT_EQ(patch->material_id, 0);
    patchtype->destroyobject(patch);

    auto* binding =
        static_cast<qx_qxtexture_index_pair_impexp*>(qxtypeof<qx_qxtexture_index_pair_impexp>()->createobject());
    EXPECT_TRUE(binding->texture.empty());
    EXPECT_EQ(binding->uvscaling, 1.0f);
    qxtypeof<qx_qxtexture_index_pair_impexp>()->destroyobject(binding);

    auto* geometry = static_cast<qxxglgeometry_impexp*>(qxtypeof<qxxglgeometry_impexp>()->createobject());
    EXPECT_EQ(geometry->id, 0);
    EXPECT_EQ(geometry->matrix, qxmatrix4d());
    qxtypeof<qxxglgeometry_impexp>()->destroyobject(geometry);
}

// Materials enter the list by addmaterial and by the property's appendelement, and the scene has
// to free both kinds. The list stores pointers, so a material keeps its address when the list's
// storage moves.
TEST(qxxglexport, SceneOwnsItsMaterialsHowEverTheyWereAdded) {
    const qxtypeinfo* scenetype = qxtypeof<qxxglscene_impexp>();
    auto* scene = static_cast<qxxglscene_impexp*>(scenetype->createobject());
    qxxglmaterial_impexp* named = scene->addmaterial(qxstring("first"));

    const qx2propertyinfo* materials = property(scenetype, "material_list");
    ASSERT_NE(materials, nullptr);
    // For a list of pointers, appendelement returns the new object itself, not the address of its
    // slot in the list.
    auto* appended = static_cast<qxxglmaterial_impexp*>(materials->appendelement(scene));
    ASSERT_EQ(scene->material_list.size(), 2u);
    EXPECT_EQ(scene->material_list[0], named);
    EXPECT_EQ(scene->material_list[1], appended);
    EXPECT_TRUE(appended->name.empty());

    // Materials stay where they are while the list grows.
    for (int i = 0; i < 40; ++i) scene->addmaterial(qxstring("more"));
    EXPECT_EQ(scene->material_list[0], named);

    qxtexturehandle texture = sharedtexture("wood_color", 0, 0, 1.0f);
    // The temporary binding is gone after this statement, so the count of 2 is the local handle
    // plus the one binding inside the material.
    named->texture_list.push(qx_qxtexture_index_pair_impexp(qxstring("diffuse"), texture));
    EXPECT_EQ(texture.strongcount(), 2u);
    scenetype->destroyobject(scene);  // frees every material and its bindings
    EXPECT_EQ(texture.strongcount(), 1u);
}

// Appends through the property table to lists of numbers and of records. The untyped result must
// be cast to the list's exact element type.
TEST(qxxglexport, AppendedListElementsAreDefaults) {
    qxxglpatch_impexp patch;
    const qxtypeinfo* patchtype = qxtypeof<qxxglpatch_impexp>();
    auto* value = static_cast<double*>(property(patchtype, "vertex_list")->appendelement(&patch));
    EXPECT_EQ(*value, 0.0);
    auto* index = static_cast<uint32_t*>(property(patchtype, "index_list")->appendelement(&patch));
    EXPECT_EQ(*index, 0u);

    qxxglgeometry_impexp geometry;
    auto* added = static_cast<qxxglpatch_impexp*>(
        property(qxtypeof<qxxglgeometry_impexp>(), "patch_list")->appendelement(&geometry));
    // For a list that stores its records by value, the result points into the list, so it should
    // not be kept across further appends.
    EXPECT_EQ(added, &geometry.patch_list[0]);
    EXPECT_EQ(added->vertex_attrib_offset[7], 0);
}

}  // namespace
