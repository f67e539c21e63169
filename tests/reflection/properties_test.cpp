// Property descriptors of the six kinds: what they answer, how containers
// of values convert, reading back, and registration.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "reflection/qxtokens.h"
#include "reflection/qxtyperegistration.h"
#include "tests/support/logtext.h"
#include "tests/support/testtypes.h"

using qxtest::narrowed;
using qxtest::qxxface;
using qxtest::qxxglmesh;

// ---- test-local types -------------------------------------------------------

// A record with one member of every kind.
struct sampler {
    float gain = 1.0f;
    qxslist<uint8_t> bytes;
    qxslist<qxstring> names;
    qxslist<qxxglmesh*> meshes;
    qxarray<int32_t, 8> sizes{};
    qxxglmesh* mesh = nullptr;
    qxxface embedded;
    qxstring label;

    sampler() = default;
    // The destructor deletes the objects behind meshes and mesh, so a copied sampler would delete
    // them a second time.
    sampler(const sampler&) = delete;
    // Frees what appendelement, readtext and createpointee left in the members. Most tests never
    // create a mesh, so null reaches qxdeleteobject here.
    ~sampler() {
        for (qxxglmesh* m : meshes) qxdeleteobject(m);
        qxdeleteobject(mesh);
    }
};

// The getter doubles and the setter halves, so a test can tell a call through the functions from
// direct access to the member: a gain of 1 reads as 2, and writing 3 stores 1.5.
float samplergain(sampler& s) { return s.gain * 2.0f; }
void setsamplergain(sampler& s, const float& value) { s.gain = value / 2.0f; }

template <>
const qxtypeinfo* qxtypeof<sampler>();

template <>
const qxtypeinfo* qxtypeof<sampler>() {
    // The static descriptor is built on the first call and later calls return the same address,
    // which lets the tests compare types by pointer. The order of the calls in the lambda becomes
    // the order of type->properties, and the registration test indexes by it, so a new member also
    // needs a row there.
    static const qxtypedescriptor<sampler> type(qxht("sampler"), [](auto& r) {
        r.variable(qxht("gain"), &sampler::gain);
        r.list(qxht("bytes"), &sampler::bytes);
        r.list(qxht("names"), &sampler::names);
        r.pointerlist(qxht("meshes"), &sampler::meshes);
        r.array(qxht("sizes"), &sampler::sizes);
        r.pointer(qxht("mesh"), &sampler::mesh);
        r.variable(qxht("embedded"), &sampler::embedded);
        r.getset(qxht("doubled_gain"), &samplergain, &setsamplergain);
        r.variable(qxht("label"), &sampler::label);
    });
    return &type;
}

namespace {

// Finds a descriptor by its text, not its hash. A name that is missing records a failure and
// yields the first property, so the caller still has a valid reference and the test can run on to
// its end.
const qx2propertyinfo& property(const char* name) {
    for (const qx2propertyinfo* p : qxtypeof<sampler>()->properties) {
        if (std::string(p->name.text, p->name.length) == name) return *p;
    }
    ADD_FAILURE() << "no property " << name;
    return *qxtypeof<sampler>()->properties[0];
}

std::string typestringof(const qx2propertyinfo& p) {
    qxstring out;
    p.typestring(out);
    return narrowed(out);
}

std::string textof(const qx2propertyinfo& p, void* object) {
    qxstring out;
    p.writetext(out, object);
    return narrowed(out);
}

// Appends the binary form to an empty list and copies it out, so that tests can compare it with a
// plain vector.
std::vector<uint8_t> bytesof(const qx2propertyinfo& p, void* object) {
    qxslist<uint8_t> out;
    p.writebinary(out, object);
    return std::vector<uint8_t>(out.begin(), out.end());
}

// Narrows the tokens for comparison with plain literals; a test of wide units has to look at the
// qxstring itself instead.
std::vector<std::string> tokensof(const qxstring& text) {
    qxslist<qxstring> tokens;
    qxsplittokens(text, tokens);
    std::vector<std::string> out;
    for (const qxstring& t : tokens) out.push_back(narrowed(t));
    return out;
}

}  // namespace

TEST(Properties, RegistrationKeepsOrderNamesAndOffsets) {
    const qxtypeinfo* type = qxtypeof<sampler>();
    // The loop below indexes nine entries, so a different count has to stop the test here.
    ASSERT_EQ(type->properties.count, 9u);
    // The hashes are those that files carry for these names.
    const struct {
        const char* name;
        uint64_t hash;
    } members[] = {
        {"gain", 0x462f19bd33ddc95aull},     {"bytes", 0x48c09d2b6d1bc06cull},        {"names", 0xfcbbf9e8e793b93dull},
        {"meshes", 0x639298df786a1a08ull},   {"sizes", 0x8a3c64361921f7a7ull},        {"mesh", 0x475168c80c69a174ull},
        {"embedded", 0x6a5a703ae77fa8cdull}, {"doubled_gain", 0x63a7ff910a3259deull}, {"label", 0x4bc502f85697eda7ull},
    };
    for (uint64_t i = 0; i < 9; ++i) {
        EXPECT_EQ(std::string(type->properties[i]->name.text, type->properties[i]->name.length), members[i].name);
        EXPECT_EQ(type->properties[i]->name.hash, members[i].hash) << members[i].name;
        EXPECT_EQ(type->properties[i]->flags, 0u);
    }
    EXPECT_EQ(property("gain").offset, offsetof(sampler, gain));
    EXPECT_EQ(property("sizes").offset, offsetof(sampler, sizes));
    EXPECT_EQ(property("label").offset, offsetof(sampler, label));
    // A getter and setter pair has no member behind it, so there is no offset to record and 0 is
    // expected.
    EXPECT_EQ(property("doubled_gain").offset, 0u);
}

// The answers combine. Object tells of the element type, so meshes is both an object and a list,
// while bytes is only a list. Pointer holds for the single pointer mesh but not for the list of
// pointers. The type string of an array names its element type and leaves out the length, so sizes
// gives "array_int32" without the 8.
TEST(Properties, TypestringAndKindAnswers) {
    const struct {
        const char* name;
        const char* typestring;
        bool object, list, array, pointer;
    } rows[] = {
        {"gain", "float32", false, false, false, false},
        {"bytes", "list_uint8", false, true, false, false},
        {"names", "list_string8", false, true, false, false},
        {"meshes", "pointer_list_qxxglmesh", true, true, false, false},
        {"sizes", "array_int32", false, false, true, false},
        {"mesh", "pointer_qxxglmesh", true, false, false, true},
        {"embedded", "qxxface", true, false, false, false},
        {"doubled_gain", "float32", false, false, false, false},
        {"label", "string8", false, false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const qx2propertyinfo& p = property(r.name);
        EXPECT_EQ(typestringof(p), r.typestring);
        EXPECT_EQ(p.isobject(), r.object);
        EXPECT_EQ(p.islist(), r.list);
        EXPECT_EQ(p.isarray(), r.array);
        EXPECT_EQ(p.ispointer(), r.pointer);
        EXPECT_FALSE(p.istextskipped());
        EXPECT_EQ(p.objecttype(nullptr), nullptr);
    }
    // Index 1 of the mesh type is its face list and index 0 its point list; later tests reach both
    // by these positions.
    EXPECT_EQ(typestringof(*qxtypeof<qxxglmesh>()->properties[1]), "list_qxxface");
    EXPECT_EQ(typestringof(*qxtypeof<qxxface>()->properties[0]), "array_uint32");
    EXPECT_EQ(property("gain").valuetype(), qxtypeof<float>());
    EXPECT_EQ(property("meshes").valuetype(), qxtypeof<qxxglmesh>());
}

TEST(Properties, ListOfValuesTextAndBinary) {
    sampler s;
    const qx2propertyinfo& bytes = property("bytes");
    EXPECT_EQ(textof(bytes, &s), "");
    EXPECT_TRUE(bytesof(bytes, &s).empty());
    EXPECT_EQ(bytes.count(&s), 0u);

    for (uint8_t v : {1, 2, 3}) s.bytes.push(v);
    // A space follows each element, the last one too, and the expected texts below depend on it.
    EXPECT_EQ(textof(bytes, &s), "1 2 3 ");
    EXPECT_EQ(bytesof(bytes, &s), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(bytes.count(&s), 3u);
    EXPECT_EQ(bytes.elementat(&s, 2), &s.bytes[2]);
    // An index equal to the count is already outside and gives null, not an address past the end.
    EXPECT_EQ(bytes.elementat(&s, 3), nullptr);

    const qx2propertyinfo& names = property("names");
    s.names.push(qxstring("abc"));
    s.names.push(qxstring(""));
    // The second space belongs to the empty string. Splitting this text again would give only
    // "abc", since runs of spaces make no token; the binary form does keep the empty entry.
    EXPECT_EQ(textof(names, &s), "abc  ");
    const std::vector<uint8_t> encoded = bytesof(names, &s);
    // A string is stored as an 8-byte length followed by its characters, filled up to a multiple
    // of 8. "abc" takes 8 + 8 bytes, so the length of the empty string starts at byte 16.
    ASSERT_EQ(encoded.size(), 24u);  // 16 for "abc", 8 for the empty string
    EXPECT_EQ(encoded[0], 3);
    EXPECT_EQ(encoded[16], 0);
}

TEST(Properties, ListOfVectorsIsParenthesised) {
    qxxglmesh mesh;
    const qx2propertyinfo& points = *qxtypeof<qxxglmesh>()->properties[0];
    mesh.point_list.push(qxvector3f{0, 0, 0});
    mesh.point_list.push(qxvector3f{1, 0, 0.5f});
    EXPECT_EQ(textof(points, &mesh), "(0 0 0) (1 0 0.5) ");
    // Two vectors of three 4-byte floats, 2 * 12 = 24, with nothing between them.
    EXPECT_EQ(bytesof(points, &mesh).size(), 24u);

    // The text reads back through the parenthesised tokens.
    qxxglmesh back;
    // A parenthesised group is one token, so the three numbers of a vector stay together although
    // spaces separate them.
    points.readtext(&back, qxstring("(0 0 0) (1 0 0.5) "));
    ASSERT_EQ(back.point_list.count, 2u);
    EXPECT_EQ(back.point_list[1], (qxvector3f{1, 0, 0.5f}));
}

TEST(Properties, ArrayTextBinaryAndReading) {
    sampler s;
    const qx2propertyinfo& sizes = property("sizes");
    EXPECT_EQ(textof(sizes, &s), "0 0 0 0 0 0 0 0 ");
    EXPECT_EQ(bytesof(sizes, &s).size(), 32u);
    EXPECT_EQ(sizes.count(&s), 8u);
    EXPECT_EQ(sizes.elementat(&s, 7), &s.sizes[7]);
    EXPECT_EQ(sizes.elementat(&s, 8), nullptr);
    // An array has a fixed length, so there is no room for a new element and the answer is null.
    EXPECT_EQ(sizes.appendelement(&s), nullptr);

    // Elements without a token go back to 0.
    s.sizes[7] = 5;
    // Three tokens meet eight elements. The "x" is no number and gives 0 in element 2, and
    // elements 3 to 7 have no token, which also clears the 5 just stored in element 7.
    sizes.readtext(&s, qxstring("3 -1 x"));
    EXPECT_EQ(textof(sizes, &s), "3 -1 0 0 0 0 0 0 ");

    std::vector<uint8_t> encoded = bytesof(sizes, &s);
    sampler t;
    ASSERT_TRUE(sizes.readbinary(encoded.data(), 0, encoded.size(), &t));
    EXPECT_EQ(t.sizes[1], -1);
    // 28 bytes hold only seven of the eight elements; an array is refused unless its encoding is
    // whole.
    EXPECT_FALSE(sizes.readbinary(encoded.data(), 0, encoded.size() - 4, &t));
}

TEST(Properties, ReadbinaryOfValuesAndLists) {
    sampler s;
    // A whole encoding at a position inside a larger buffer.
    const uint8_t buffer[] = {0xee, 0xee, 7, 8, 9, 0, 0, 0x80, 0x3f};
    const qx2propertyinfo& bytes = property("bytes");
    s.bytes.push(42);
    // Position 2 and length 3 select 7, 8 and 9. The 42 pushed before must be gone, because
    // reading replaces the content and does not append to it.
    ASSERT_TRUE(bytes.readbinary(buffer, 2, 3, &s));
    EXPECT_EQ(bytesof(bytes, &s), (std::vector<uint8_t>{7, 8, 9}));
    // No bytes is a valid encoding of an empty list, so this succeeds and clears the list.
    ASSERT_TRUE(bytes.readbinary(buffer, 2, 0, &s));
    EXPECT_EQ(s.bytes.count, 0u);

    const qx2propertyinfo& gain = property("gain");
    // Bytes 5 to 8 are 00 00 80 3f, lowest byte first, which is 0x3f800000 or 1.0f.
    ASSERT_TRUE(gain.readbinary(buffer, 5, 4, &s));
    EXPECT_EQ(s.gain, 1.0f);
    // Three bytes cannot hold a float, so the read has to report failure.
    EXPECT_FALSE(gain.readbinary(buffer, 5, 3, &s));

    // Through the setter: the getter doubles, the setter halves.
    const qx2propertyinfo& doubled = property("doubled_gain");
    ASSERT_TRUE(doubled.readbinary(buffer, 5, 4, &s));
    EXPECT_EQ(s.gain, 0.5f);

    sampler named;
    named.names.push(qxstring("first"));
    named.names.push(qxstring("a longer second name"));
    const qx2propertyinfo& names = property("names");
    std::vector<uint8_t> encoded = bytesof(names, &named);
    ASSERT_TRUE(names.readbinary(encoded.data(), 0, encoded.size(), &s));
    ASSERT_EQ(s.names.count, 2u);
    EXPECT_EQ(narrowed(s.names[1]), "a longer second name");
    // "first" fills bytes 0 to 15, so a cut at 20 ends inside the 8-byte length of the second
    // string.
    EXPECT_FALSE(names.readbinary(encoded.data(), 0, 20, &s));

    const qx2propertyinfo& label = property("label");
    named.label = qxstring("abc");
    encoded = bytesof(label, &named);
    ASSERT_EQ(encoded.size(), 16u);
    ASSERT_TRUE(label.readbinary(encoded.data(), 0, 16, &s));
    EXPECT_EQ(narrowed(s.label), "abc");

    // Objects have no binary form of their own.
    EXPECT_FALSE(property("embedded").readbinary(encoded.data(), 0, 16, &s));
}

TEST(Properties, GetSetGoesThroughTheFunctions) {
    sampler s;
    const qx2propertyinfo& doubled = property("doubled_gain");
    EXPECT_EQ(textof(doubled, &s), "2");
    // The value exists only as the getter's result, so there is no address to give out.
    EXPECT_EQ(doubled.memberaddress(&s), nullptr);
    doubled.readtext(&s, qxstring("3"));
    EXPECT_EQ(s.gain, 1.5f);
    EXPECT_EQ(bytesof(doubled, &s), (std::vector<uint8_t>{0, 0, 0x40, 0x40}));  // 3.0f
}

TEST(Properties, PointerMembers) {
    sampler s;
    const qx2propertyinfo& mesh = property("mesh");
    // For a pointer member this is the address of the pointee, not of the pointer itself, so an
    // unset pointer gives null and counts 0 elements.
    EXPECT_EQ(mesh.memberaddress(&s), nullptr);
    EXPECT_EQ(mesh.count(&s), 0u);

    qxtyped_pointer first = mesh.createpointee(&s);
    EXPECT_EQ(first.type, qxtypeof<qxxglmesh>());
    EXPECT_EQ(first.object, s.mesh);
    EXPECT_EQ(mesh.memberaddress(&s), s.mesh);
    // Marks the first object. The new one may be placed at the same address, so the empty list
    // checked further down is what shows that the object was replaced.
    s.mesh->face_index_list.push(1);

    // A second creation replaces (and frees) the first pointee.
    qxtyped_pointer second = mesh.createpointee(&s);
    EXPECT_EQ(second.object, s.mesh);
    EXPECT_EQ(s.mesh->face_index_list.count, 0u);
}

TEST(Properties, PointerListsOwnTheirObjects) {
    sampler s;
    const qx2propertyinfo& meshes = property("meshes");
    // appendelement creates a mesh, stores its pointer in the list and returns the mesh itself.
    // The list's owner has to delete it, which the destructor of sampler does for whatever is
    // still listed.
    auto* a = static_cast<qxxglmesh*>(meshes.appendelement(&s));
    auto* b = static_cast<qxxglmesh*>(meshes.appendelement(&s));
    ASSERT_EQ(s.meshes.count, 2u);
    EXPECT_EQ(meshes.elementat(&s, 0), a);
    EXPECT_EQ(meshes.elementat(&s, 1), b);
    EXPECT_EQ(meshes.elementat(&s, 2), nullptr);
    // Objects have no text form, so each of the two entries yields the fixed phrase and a space;
    // the binary form stays empty.
    EXPECT_EQ(textof(meshes, &s), "no conversion defined no conversion defined ");
    EXPECT_TRUE(bytesof(meshes, &s).empty());

    // Three tokens give three new objects in place of the two, not five in all. From here on a and
    // b no longer stand for elements of the list.
    meshes.readtext(&s, qxstring("x y z"));
    EXPECT_EQ(s.meshes.count, 3u);
    meshes.clear(&s);
    EXPECT_EQ(s.meshes.count, 0u);
}

TEST(Properties, ListsOfObjects) {
    qxxglmesh mesh;
    const qx2propertyinfo& faces = *qxtypeof<qxxglmesh>()->properties[1];
    auto* face = static_cast<qxxface*>(faces.appendelement(&mesh));
    // This list holds its faces by value, so the returned address points into the list's own
    // storage and is good only until the content changes.
    EXPECT_EQ(face, &mesh.face_list[0]);
    EXPECT_EQ(face->face[2], 0xffffffffu);
    EXPECT_EQ(faces.memberaddress(&mesh), &mesh.face_list);
    EXPECT_EQ(textof(faces, &mesh), "no conversion defined ");

    // One default element per token, whatever the tokens say.
    face->face[0] = 0;
    faces.readtext(&mesh, qxstring("a \"b c\" (d)"));
    ASSERT_EQ(mesh.face_list.count, 3u);
    EXPECT_EQ(mesh.face_list[0].face[0], 0xffffffffu);
    faces.clear(&mesh);
    EXPECT_EQ(mesh.face_list.count, 0u);

    sampler s;
    EXPECT_EQ(textof(property("embedded"), &s), "no conversion defined");
    EXPECT_EQ(property("embedded").memberaddress(&s), &s.embedded);
}

TEST(Properties, ListReadtextReplacesTheContent) {
    sampler s;
    s.bytes.push(9);
    // The 9 must go, and tab, carriage return and line feed separate tokens as a space does. 300
    // does not fit in 8 bits and keeps its low part, 300 - 256 = 44.
    property("bytes").readtext(&s, qxstring(" 1\t2\r\n300 "));
    EXPECT_EQ(textof(property("bytes"), &s), "1 2 44 ");  // 300 narrowed to 8 bits

    // The quoted empty string counts as a token of its own, which makes four names; the quotes and
    // parentheses themselves are dropped.
    property("names").readtext(&s, qxstring("plain \"two words\" \"\" (in parens)"));
    ASSERT_EQ(s.names.count, 4u);
    EXPECT_EQ(narrowed(s.names[1]), "two words");
    EXPECT_EQ(narrowed(s.names[2]), "");
    EXPECT_EQ(narrowed(s.names[3]), "in parens");
}

TEST(Properties, MemberReference) {
    sampler s;
    // The returned type is that of the referenced value, float, while the object is a
    // qxmemberreference. The cast below must therefore not follow the type. The caller owns the
    // reference and has to delete it.
    qxtyped_pointer ref = property("gain").memberreference(&s);
    ASSERT_NE(ref.object, nullptr);
    EXPECT_EQ(ref.type, qxtypeof<float>());
    auto* reference = static_cast<qxmemberreference*>(ref.object);
    EXPECT_EQ(reference->object(), &s);
    EXPECT_EQ(reference->value().object, &s.gain);
    EXPECT_EQ(reference->value().type, qxtypeof<float>());
    EXPECT_FALSE(reference->isreadonly());
    // A clone refers to the same member but is a separate object, so both are deleted.
    qxmemberreference* copy = reference->clone();
    EXPECT_EQ(copy->value().object, &s.gain);
    delete copy;
    delete reference;

    // Only value members at an offset give references.
    EXPECT_EQ(property("bytes").memberreference(&s).object, nullptr);
    EXPECT_EQ(property("embedded").memberreference(&s).object, nullptr);
}

// Three members registered with different flags, of which only the first is accepted.
struct flagged {
    uint32_t a = 0;
    qxxface b;
    uint32_t c = 0;
};
template <>
const qxtypeinfo* qxtypeof<flagged>();

namespace {
// Filled while the type is being registered. That happens once, on the first call of
// qxtypeof<flagged>, so both hold results only after that call.
std::vector<bool> flaggedresults;
uint32_t flaggedrefused = 0;
}  // namespace

template <>
const qxtypeinfo* qxtypeof<flagged>() {
    static const qxtypedescriptor<flagged> type(qxht("flagged"), [](auto& r) {
        // variable returns whether the member was accepted. A refusal does not end the
        // registration: the calls after it still run, and refused() counts the failures.
        flaggedresults.push_back(r.variable(qxht("a"), &flagged::a, 0x80000));
        flaggedresults.push_back(r.variable(qxht("b"), &flagged::b, qxpropertyflag_runtimetype));
        flaggedresults.push_back(r.variable(qxht("c"), &flagged::c, 0x100001));
        flaggedrefused = r.refused();
    });
    return &type;
}

TEST(Properties, RuntimeTypeFlagIsRefusedAtRegistration) {
    const qxtypeinfo* type = qxtypeof<flagged>();
    EXPECT_EQ(flaggedresults, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(flaggedrefused, 2u);
    // Refused members leave no entry behind, so of the three only "a" is listed, with its flags
    // unchanged.
    ASSERT_EQ(type->properties.count, 1u);
    EXPECT_EQ(type->properties[0]->flags, 0x80000u);
}

// A quote or an opening parenthesis counts only at the start of a token; its closing partner ends
// the token even without a space after it, so "a"b gives a and b. Without a partner the token runs
// to the end of the text. A quote inside parentheses is an ordinary character.
TEST(Tokens, SplittingRules) {
    const struct {
        const char* text;
        std::vector<std::string> tokens;
    } rows[] = {
        {"1 \"a b\" (2 3)  4", {"1", "a b", "2 3", "4"}},
        {"", {}},
        {" \t\r\n", {}},
        {"\"\"", {""}},
        {"a\"b\" c(d)", {"a\"b\"", "c(d)"}},  // ordinary inside a plain token
        {"\"open to the end", {"open to the end"}},
        {"(open to the end", {"open to the end"}},
        {"x\x01y z", {"x\x01y", "z"}},  // other control characters belong to tokens
        {"\"a\"b", {"a", "b"}},
        {"(a\"b)\"c\"", {"a\"b", "c"}},
    };
    for (const auto& r : rows) EXPECT_EQ(tokensof(qxstring(r.text)), r.tokens) << '"' << r.text << '"';
}

TEST(Tokens, ManyTokensAndWideUnits) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += std::to_string(i) + " ";
    const std::vector<std::string> tokens = tokensof(qxstring(text.c_str()));
    // The text ends in a space, which must not add an empty token as number 301.
    ASSERT_EQ(tokens.size(), 300u);
    EXPECT_EQ(tokens[299], "299");

    const uint16_t units[] = {0x263a, ' ', 'b'};
    qxslist<qxstring> wide;
    // The units are 16 bits wide and not terminated, so their number is passed along. 0x263a has
    // to survive whole, which a reader working on single bytes would not manage.
    qxsplittokens(qxstring(units, 3), wide);
    ASSERT_EQ(wide.count, 2u);
    EXPECT_EQ(wide[0][0], 0x263a);
}
