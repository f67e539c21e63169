// The text property writer, over test types registered the way the scene
// types register.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "foundation/qxstring.h"
#include "reflection/qxpropertiestext.h"
#include "reflection/qxtyperegistration.h"
#include "tests/support/logtext.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/testtypes.h"
#include "tests/support/wholefile.h"

using qxtest::narrowed;
using qxtest::qxxface;
using qxtest::qxxglmesh;

// ---- the worked example ---------------------------------------------------

TEST(PropertiesText, WorkedExampleGivesTheListedLines) {
    qxxglmesh mesh;
    mesh.point_list.push(qxvector3f{0, 0, 0});
    mesh.point_list.push(qxvector3f{1, 0, 0.5f});
    mesh.face_list.add().face = qxarray<uint32_t, 3>{{0, 1, 2}};
    mesh.face_index_list.push(0);

    qxstring text;
    qxpropertiestext(text, {qxtypeof<qxxglmesh>(), &mesh});
    // The whole text is compared, spaces included. Each element of a list or array of plain values
    // is followed by a space, also the last one, as in "0 1 2 ]". Records in a list get a block
    // each, with their index in the third bracket.
    EXPECT_EQ(narrowed(text),
              "<[file][][]\n"
              "    <[qxxglmesh][][]\n"
              "        <[list_vector3_float32][point_list][(0 0 0) (1 0 0.5) ]>\n"
              "        <[list_qxxface][face_list][]\n"
              "            <[qxxface][element][0]\n"
              "                <[array_uint32][face][0 1 2 ]>\n"
              "            >\n"
              "        >\n"
              "        <[list_uint32][face_index_list][0 ]>\n"
              "    >\n"
              ">\n");
}

// ---- a record with every shape of member ----------------------------------

struct origin {
    int32_t id = -1;
};

// Derives from origin so that inherited members are covered too. matrix has no entry in the
// descriptor below, so it gives no line in the text.
struct showcase : origin {
    float gain = 0.5f;
    bool on = true;
    bool off = false;
    qxstring label;
    qxxglmesh* mesh = nullptr;
    qxslist<qxxglmesh*> meshes;
    qxslist<qxxface> faces;
    qxslist<double> values;
    qxxface embedded;
    qxmatrix4d matrix;

    // Declaring the copy constructor suppresses the implicit default one, so it is asked for here.
    showcase() = default;
    // The destructor frees the meshes, so a copy would free the same objects a second time.
    showcase(const showcase&) = delete;
    ~showcase() {
        // The record owns its single mesh and each mesh in the list. mesh may still be null here,
        // as it is in several tests.
        qxdeleteobject(mesh);
        for (qxxglmesh* m : meshes) qxdeleteobject(m);
    }
};

struct empty {};

// A specialization must be declared before its first use would instantiate the general template,
// so all three are declared ahead of the definitions.
template <>
const qxtypeinfo* qxtypeof<origin>();
template <>
const qxtypeinfo* qxtypeof<showcase>();
template <>
const qxtypeinfo* qxtypeof<empty>();

template <>
const qxtypeinfo* qxtypeof<origin>() {
    // The static local is built on the first call and lives until the program ends, so the
    // returned pointer stays valid and is the same each time.
    static const qxtypedescriptor<origin> type(qxht("origin"), [](auto& r) { r.variable(qxht("id"), &origin::id); });
    return &type;
}

namespace {
// A computed property without a field of its own: an id of 4 reads as 40. The setter divides
// again, so 40 gives 4, and 47 gives 4 as well.
int32_t showcaseid(showcase& s) { return s.id * 10; }
void setshowcaseid(showcase& s, const int32_t& id) { s.id = id / 10; }
}  // namespace

template <>
const qxtypeinfo* qxtypeof<showcase>() {
    // The order of these calls is the order of the lines in the text, and also of the indexes in
    // properties, on which a test below relies.
    static const qxtypedescriptor<showcase> type(qxht("showcase"), [](auto& r) {
        // The word template is needed because the type of r depends on the auto parameter; without
        // it the < would be parsed as a comparison.
        r.template base<origin>();
        r.variable(qxht("gain"), &showcase::gain);
        r.variable(qxht("on"), &showcase::on);
        r.variable(qxht("off"), &showcase::off);
        r.variable(qxht("label"), &showcase::label);
        r.pointer(qxht("mesh"), &showcase::mesh);
        r.pointerlist(qxht("meshes"), &showcase::meshes);
        r.list(qxht("faces"), &showcase::faces);
        r.list(qxht("values"), &showcase::values);
        r.variable(qxht("embedded"), &showcase::embedded);
        r.getset(qxht("scaled_id"), &showcaseid, &setshowcaseid);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<empty>() {
    static const qxtypedescriptor<empty> type(qxht("empty"));
    return &type;
}

namespace {
// The object arrives as a void pointer, so nothing checks that it is of the given type. The caller
// must pass a matching pair.
std::string textof(const qxtypeinfo* type, void* object) {
    qxstring text;
    qxpropertiestext(text, {type, object});
    return narrowed(text);
}
}  // namespace

TEST(PropertiesText, RootWithoutPropertiesGivesFourLines) {
    empty e;
    EXPECT_EQ(textof(qxtypeof<empty>(), &e), "<[file][][]\n    <[empty][][]\n    >\n>\n");
}

TEST(PropertiesText, EveryMemberShape) {
    showcase s;
    s.id = 4;
    s.label = qxstring("raw ]> text\nsecond line");
    // Members without content differ in form: the null pointer is left out, a list of records or
    // pointers keeps its opening and closing lines, and a list of numbers stays on one line. The
    // scaled id comes from the getter, 4 * 10.
    EXPECT_EQ(textof(qxtypeof<showcase>(), &s),
              "<[file][][]\n"
              "    <[showcase][][]\n"
              "        <[int32][id][4]>\n"  // the base's members come first
              "        <[float32][gain][0.5]>\n"
              "        <[bool][on][true]>\n"
              "        <[bool][off][false]>\n"
              "        <[string8][label][raw ]> text\nsecond line]>\n"  // unquoted, unescaped
              // the null mesh pointer leaves no line at all
              "        <[pointer_list_qxxglmesh][meshes][]\n"
              "        >\n"
              "        <[list_qxxface][faces][]\n"
              "        >\n"
              "        <[list_float64][values][]>\n"
              "        <[qxxface][embedded][]\n"
              "            <[array_uint32][face][4294967295 4294967295 4294967295 ]>\n"
              "        >\n"
              "        <[int32][scaled_id][40]>\n"
              "    >\n"
              ">\n");
}

TEST(PropertiesText, PointersAndPointerListsDescend) {
    showcase s;
    // Index 4 is mesh, counting gain, on, off and label before it; the inherited id is not in this
    // list. The call fills s.mesh, which the next line dereferences, and the destructor of s frees
    // it.
    qxtypeof<showcase>()->properties[4]->createpointee(&s);
    s.mesh->face_index_list.push(7);
    qxxglmesh* listed = qxnewobject<qxxglmesh>("test");
    listed->point_list.push(qxvector3f{1, 2, 3});
    // From here on s owns the mesh, so the test must not delete it.
    s.meshes.push(listed);
    s.meshes.push(qxnewobject<qxxglmesh>("test"));
    s.values.push(0.25);
    s.values.push(-1e-300);

    const std::string text = textof(qxtypeof<showcase>(), &s);
    // Only this stretch of the text is searched for. The members of a single pointer stand
    // directly below its line, while each entry of a pointer list gets an element line with its
    // index first.
    EXPECT_NE(text.find("        <[pointer_qxxglmesh][mesh][]\n"
                        "            <[list_vector3_float32][point_list][]>\n"
                        "            <[list_qxxface][face_list][]\n"
                        "            >\n"
                        "            <[list_uint32][face_index_list][7 ]>\n"
                        "        >\n"
                        "        <[pointer_list_qxxglmesh][meshes][]\n"
                        "            <[qxxglmesh][element][0]\n"
                        "                <[list_vector3_float32][point_list][(1 2 3) ]>\n"
                        "                <[list_qxxface][face_list][]\n"
                        "                >\n"
                        "                <[list_uint32][face_index_list][]>\n"
                        "            >\n"
                        "            <[qxxglmesh][element][1]\n"
                        "                <[list_vector3_float32][point_list][]>\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("        <[list_float64][values][0.25 -1e-300 ]>\n"), std::string::npos) << text;
}

TEST(PropertiesText, LongListOfFloatsMatchesPrintf) {
    showcase s;
    // The fixed seed gives the same values in each run.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-1e6, 1e6);
    std::string expected = "        <[list_float64][values][";
    for (int i = 0; i < 20000; ++i) {
        // Each third value, starting with the first, is scaled down so that it needs an exponent;
        // the others lie within a million of zero.
        const double v = i % 3 ? spread(random) : spread(random) * 1e-200;
        s.values.push(v);
        // The longest value takes 24 bytes: sign, 15 digits, point, a five-character exponent, the
        // space and the closing zero.
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.15g ", v);
        expected += buffer;
    }
    expected += "]>\n";
    EXPECT_NE(textof(qxtypeof<showcase>(), &s).find(expected), std::string::npos);
}

TEST(PropertiesText, FileIsWrittenAsUtf8) {
    const qxtest::scratchfolder folder("qxtexttest");
    const std::string path = folder / "text_test.zmd.txt";
    showcase s;
    // One unit for each length of encoding: 'a' takes one byte, 0x00e9 becomes c3 a9 and 0x263a
    // becomes e2 98 ba.
    const uint16_t units[] = {'a', 0x00e9, 0x263a};
    s.label = qxstring(units, 3);
    qxpropertywriter writer;
    ASSERT_TRUE(qxwritepropertiestext(writer, qxstring(path.c_str()), {qxtypeof<showcase>(), &s}));
    EXPECT_EQ(writer.buffer.count, 0u);  // the text format leaves the context alone

    const std::string bytes = qxtest::readfile(path);
    EXPECT_NE(bytes.find("<[string8][label][a\xc3\xa9\xe2\x98\xba]>\n"), std::string::npos);
    // The first 12 bytes are already text, so no byte order mark comes before them.
    EXPECT_EQ(bytes.substr(0, 12), "<[file][][]\n");

    // The folder in this path is never created, so the file cannot be opened and the writer must
    // return false.
    const std::string nowhere = folder / "no_such_dir/x.txt";
    EXPECT_FALSE(qxwritepropertiestext(writer, qxstring(nowhere.c_str()), {qxtypeof<showcase>(), &s}));
}
