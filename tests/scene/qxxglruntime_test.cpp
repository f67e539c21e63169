/*
 * Checks the runtime scene's records: their defaults, the pointer members that are created on
 * demand, the text written for a geometry, and who frees what. Most objects are made and changed
 * through the type descriptions, as a loader that knows members by name would do, and then
 * inspected through their typed members. The ownership tests build nested objects and destroy the
 * outermost one. A texture handle kept outside the scene shows whether the release reached the
 * innermost lists.
 */
#include "scene/qxxglruntime.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "qxscenetesttext.h"
#include "reflection/qx2propertyinfo.h"
#include "reflection/qxpropertiestext.h"

namespace {

// Gives null when no property has exactly this name. The name is read by its length, so it needs
// no terminator.
const qx2propertyinfo* property(const qxtypeinfo* type, const char* name) {
    for (const qx2propertyinfo* p : type->properties)
        if (std::string(p->name.text, p->name.length) == name) return p;
    return nullptr;
}

// The caller owns the result and returns it through destroyed, so that creation and destruction go
// through the same type description.
template <typename T>
T* created() {
    return static_cast<T*>(qxtypeof<T>()->createobject());
}

template <typename T>
void destroyed(T* object) {
    qxtypeof<T>()->destroyobject(object);
}

// Empty bounds are inverted: the minimum starts at DBL_MAX and the maximum at -DBL_MAX. Extending
// them by a first point with x = 2 then gives min(DBL_MAX, 2) = 2 and max(-DBL_MAX, 2) = 2 with no
// special case. The radius of -1 keeps empty apart from a single point, whose radius would be 0.
void expectemptybounds(const qxxglboundingvolume& b) {
    EXPECT_EQ(b.centre, (qxvector3d{0, 0, 0}));
    EXPECT_EQ(b.radius, -1.0);
    EXPECT_EQ(b.boxmin, (qxvector3d{DBL_MAX, DBL_MAX, DBL_MAX}));
    EXPECT_EQ(b.boxmax, (qxvector3d{-DBL_MAX, -DBL_MAX, -DBL_MAX}));
}

TEST(qxxglruntime, CreatedGeometryPatchAndMeshDefaults) {
    qxxglgeometry* geometry = created<qxxglgeometry>();
    EXPECT_EQ(geometry->id, -1);
    EXPECT_EQ(geometry->matrix, qxmatrix4d());
    EXPECT_EQ(geometry->mesh, nullptr);
    EXPECT_EQ(geometry->mesh_collision, nullptr);
    EXPECT_TRUE(geometry->patch_list.empty());
    expectemptybounds(geometry->bounds);
    destroyed(geometry);

    qxxglpatch* patch = created<qxxglpatch>();
    const qxtypeinfo* patchtype = qxtypeof<qxxglpatch>();
    for (int k = 0; k < 8; ++k) {
        // An offset of 0 is a possible position, so an unset attribute is marked with -1, while
        // its size is simply 0.
        EXPECT_EQ(patch->vertex_attrib_offset[k], -1);
        EXPECT_EQ(patch->vertex_attrib_size[k], 0);
    }
    // A fixed array reports its full length of 8 whatever it contains. Its last index is 7, so
    // asking for element 8 gives null instead of an address past the end.
    EXPECT_EQ(property(patchtype, "vertex_attrib_offset")->count(patch), 8u);
    EXPECT_EQ(property(patchtype, "vertex_attrib_size")->elementat(patch, 8), nullptr);
    EXPECT_NE(patch->shader_manager, nullptr);
    EXPECT_TRUE(patch->label.empty());
    expectemptybounds(patch->bounds);
    destroyed(patch);

    qxxglmesh* mesh = created<qxxglmesh>();
    expectemptybounds(mesh->bounds);
    destroyed(mesh);
}

TEST(qxxglruntime, FacesAndPointsAppendAsDefaults) {
    qxxface* face = created<qxxface>();
    // This is 2^32 - 1, the largest uint32_t. A new face thus does not refer to point 0 by
    // accident, as a zero-filled one would.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(face->face[k], 4294967295u);
    EXPECT_EQ(property(qxtypeof<qxxface>(), "face")->count(face), 3u);
    destroyed(face);

    qxxglmesh mesh;
    const qxtypeinfo* meshtype = qxtypeof<qxxglmesh>();
    auto* appended = static_cast<qxxface*>(property(meshtype, "face_list")->appendelement(&mesh));
    ASSERT_EQ(mesh.face_list.size(), 1u);
    EXPECT_EQ(appended, &mesh.face_list[0]);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(appended->face[k], 4294967295u);

    // A non-zero point goes in first, so the zeros below cannot come from copying the element
    // before it.
    mesh.point_list.push(qxvector3f{1, 2, 3});
    auto* point = static_cast<qxvector3f*>(property(meshtype, "point_list")->appendelement(&mesh));
    EXPECT_EQ(*point, (qxvector3f{0, 0, 0}));
    EXPECT_EQ(mesh.point_list.size(), 2u);
}

// Covers a pointer property's life: null at first, filled by createpointee, replaced by a second
// call, and finally written out with the object it points to.
TEST(qxxglruntime, CreatepointeeReplacesTheMeshAndIsWrittenWhenPresent) {
    qxxglgeometry geometry;
    const qxtypeinfo* geometrytype = qxtypeof<qxxglgeometry>();
    const qx2propertyinfo* mesh = property(geometrytype, "mesh");
    ASSERT_NE(mesh, nullptr);
    // For a pointer member this is the address of the object pointed to, so it is null as long as
    // there is no mesh.
    EXPECT_EQ(mesh->memberaddress(&geometry), nullptr);

    qxtyped_pointer first = mesh->createpointee(&geometry);
    EXPECT_EQ(first.type, qxtypeof<qxxglmesh>());
    EXPECT_EQ(first.object, geometry.mesh);
    // Gives the first mesh contents, so the empty point list after the second call proves that a
    // new mesh took its place.
    geometry.mesh->point_list.push(qxvector3f{1, 0, 0.5f});
    geometry.mesh->face_index_list.push(7);

    // The old mesh and its lists are freed (the sanitizer build checks it).
    qxtyped_pointer second = mesh->createpointee(&geometry);
    EXPECT_EQ(second.object, geometry.mesh);
    EXPECT_TRUE(geometry.mesh->point_list.empty());
    EXPECT_EQ(geometry.mesh_collision, nullptr);

    property(geometrytype, "mesh_collision")->createpointee(&geometry);
    // One default face makes the two meshes differ in the text: face_list is an empty block for
    // mesh and holds element 0 for mesh_collision.
    geometry.mesh_collision->face_list.add();
    geometry.name = qxstring("rock");

    qxstring text;
    qxpropertiestext(text, {geometrytype, &geometry});
    // Each level is indented by four spaces. Lists of plain values stay on one line, whereas lists
    // of objects open a block even when empty. The fixed array leaves a space after its last
    // value, unlike the matrix, and the comparison is exact, so that space matters. The bounds do
    // not appear in the text.
    const std::string expected =
        "<[file][][]\n"
        "    <[qxxglgeometry][][]\n"
        "        <[int32][id][-1]>\n"
        "        <[string8][name][rock]>\n"
        "        <[matrix4_float64][matrix][1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]>\n"
        "        <[pointer_qxxglmesh][mesh][]\n"
        "            <[list_vector3_float32][point_list][]>\n"
        "            <[list_qxxface][face_list][]\n"
        "            >\n"
        "            <[list_uint32][face_index_list][]>\n"
        "        >\n"
        "        <[pointer_qxxglmesh][mesh_collision][]\n"
        "            <[list_vector3_float32][point_list][]>\n"
        "            <[list_qxxface][face_list][]\n"
        "                <[qxxface][element][0]\n"
        "                    <[array_uint32][face][4294967295 4294967295 4294967295 ]>\n"
        "                >\n"
        "            >\n"
        "            <[list_uint32][face_index_list][]>\n"
        "        >\n"
        "        <[pointer_list_qxxglpatch][patch_list][]\n"
        "        >\n"
        "    >\n"
        ">\n";
    EXPECT_EQ(narrowed(text), expected);
}

// The constructor takes the list by move and leaves the caller's empty. The patches then belong to
// the geometry, which is why the test does not free them.
TEST(qxxglruntime, GeometryConstructorTakesThePatchesOver) {
    qxslist<qxxglpatch*> patches;
    patches.push(qxnewobject<qxxglpatch>("test", qxstring("first")));
    patches.push(qxnewobject<qxxglpatch>("test"));
    qxmatrix4d world;
    world[13] = -2.0;
    qxxglgeometry geometry(qxstring("tree"), world, std::move(patches));
    EXPECT_TRUE(patches.empty());
    ASSERT_EQ(geometry.patch_list.size(), 2u);
    EXPECT_EQ(narrowed(geometry.patch_list[0]->label), "first");
    EXPECT_EQ(geometry.id, -1);
    EXPECT_EQ(geometry.matrix, world);
    EXPECT_EQ(geometry.mesh, nullptr);
}

// Puts something into each kind of list the scene has, with nested lists and a mesh below them,
// and then destroys just the scene.
TEST(qxxglruntime, SceneFreesEverythingItOwns) {
    const qxtypeinfo* scenetype = qxtypeof<qxxglscene>();
    qxxglscene* scene = created<qxxglscene>();
    auto* geometry = static_cast<qxxglgeometry*>(property(scenetype, "geometry_list")->appendelement(scene));
    auto* patch = static_cast<qxxglpatch*>(property(qxtypeof<qxxglgeometry>(), "patch_list")->appendelement(geometry));
    EXPECT_NE(patch->shader_manager, nullptr);
    patch->vertices.push(1.0f);
    property(qxtypeof<qxxglgeometry>(), "mesh")->createpointee(geometry);
    geometry->mesh->point_list.add();

    auto* material = static_cast<qxxglmaterial*>(property(scenetype, "material_list")->appendelement(scene));
    qxtexturevalue value;
    value.name = qxstring("shared");
    qxtexturehandle texture = qxtexturehandle::create(std::move(value));
    // The assignment shares the texture, so the count becomes 2: the local handle and the one in
    // the material.
    material->texture_list.add().texture = texture;
    material->uniform_list.add().value_list.push(0.5f);
    scene->reference_geometry_list.add().ref_name = qxstring("elsewhere");
    scene->virtual_geometry_list.add();

    EXPECT_EQ(texture.strongcount(), 2u);
    // The texture count proves that the material's bindings were released. The other allocations
    // leave no trace an expectation could see, so a leak among them shows in a sanitizer build.
    destroyed(scene);
    EXPECT_EQ(texture.strongcount(), 1u);
}

}  // namespace
