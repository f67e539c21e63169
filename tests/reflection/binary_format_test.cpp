// The block layout of the binary property format.
#include <gtest/gtest.h>

#include <vector>

#include "binary_testbytes.h"
#include "reflection/qxproperties.h"

namespace {

using namespace binarytest;

struct bytebuilder {
    std::vector<uint8_t> bytes;
    void u64(uint64_t v) { raw(&v, 8); }
    void u32(uint32_t v) { raw(&v, 4); }
    void f32(float v) { raw(&v, 4); }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void head(uint64_t type, uint64_t name, uint64_t a, uint64_t b) {
        u64(type);
        u64(name);
        u64(a);
        u64(b);
    }
    void raw(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
};

std::vector<uint8_t> workedexample() {
    bytebuilder e;
    e.head(qxhashof("qxxglmesh"), qxblocktag_object, 240, 32);
    e.head(qxtypeid_vector3_float32, qxhashof("point_list"), 56, 56);
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f}) e.f32(f);
    e.head(qxhashof("qxxface"), qxhashof("face_list"), 112, 32);
    e.head(qxhashof("qxxface"), qxhashof("face_list"), 80, 32);
    e.head(qxtypeid_uint32, qxhashof("face"), 44, 48);
    for (uint32_t v : {0u, 1u, 2u}) e.u32(v);
    e.zeros(4);
    e.head(qxtypeid_uint32, qxhashof("face_index_list"), 36, 40);
    e.u32(0);
    e.zeros(4);
    return e.bytes;
}

TEST(BinaryFormat, WorkedExampleRootBlock) {
    qxxglmesh mesh;
    fillexamplemesh(mesh);
    qxslist<uint8_t> buffer;
    qxwriterootblock(buffer, typed(mesh));
    const std::vector<uint8_t> expected = workedexample();
    ASSERT_EQ(expected.size(), 240u);
    EXPECT_EQ(vectorof(buffer), expected);
}

TEST(BinaryFormat, WorkedExampleModeZeroFile) {
    qxxglmesh mesh;
    fillexamplemesh(mesh);
    qxpropertywriter writer;
    qxslist<uint8_t> file;
    ASSERT_TRUE(qxserializeproperties(writer, typed(mesh), qxpropertymode_uncompressed, qxstring(), file));
    bytebuilder e;
    e.head(qxhashof("qxxglmesh"), qxblocktag_file, 272, 32);
    const std::vector<uint8_t> body = workedexample();
    e.raw(body.data(), body.size());
    EXPECT_EQ(vectorof(file), e.bytes);
}

// One member per case: the only block inside the root object, at offset 32.
struct onemember {
    uint32_t number = 7;
    uint64_t big = 9;
    qxstring text;
    leaf* pointer = nullptr;
    qxslist<leaf> leaves;
    ~onemember() { qxdeleteobject(pointer); }
};

template <typename Register>
std::vector<uint8_t> rootblockof(onemember& object, Register registermember) {
    const qxtypedescriptor<onemember> type(qxht("onemember"), registermember);
    qxslist<uint8_t> buffer;
    qxwriterootblock(buffer, qxtyped_pointer{&type, &object});
    return vectorof(buffer);
}

struct memberblock {
    uint64_t type, name, a, b;
    size_t rootlength;
};

memberblock firstmember(const std::vector<uint8_t>& root) {
    memberblock m{};
    m.rootlength = root.size();
    if (root.size() >= 64) {
        m.type = load64(&root[32]);
        m.name = load64(&root[40]);
        m.a = load64(&root[48]);
        m.b = load64(&root[56]);
    }
    return m;
}

TEST(BinaryFormat, ValueBlockExtents) {
    onemember o;
    memberblock m = firstmember(rootblockof(o, [](auto& r) { r.variable(qxht("number"), &onemember::number); }));
    EXPECT_EQ(m.type, qxtypeid_uint32);
    EXPECT_EQ(m.name, qxhashof("number"));
    EXPECT_EQ(m.a, 36u);
    EXPECT_EQ(m.b, 40u);
    EXPECT_EQ(m.rootlength, 72u);

    m = firstmember(rootblockof(o, [](auto& r) { r.variable(qxht("big"), &onemember::big); }));
    EXPECT_EQ(m.type, qxtypeid_uint64);
    EXPECT_EQ(m.a, 40u);
    EXPECT_EQ(m.b, 40u);

    o.text = qxstring("abc");
    const std::vector<uint8_t> root = rootblockof(o, [](auto& r) { r.variable(qxht("text"), &onemember::text); });
    m = firstmember(root);
    EXPECT_EQ(m.type, qxtypeid_string8);
    EXPECT_EQ(m.a, 48u);
    EXPECT_EQ(m.b, 48u);
    ASSERT_EQ(root.size(), 80u);
    EXPECT_EQ(load64(&root[64]), 3u);
    EXPECT_EQ(root[72], 'a');
    EXPECT_EQ(load64(&root[72]) >> 24, 0u);  // five zero bytes of padding
}

TEST(BinaryFormat, NullPointerWritesNoBlockAndEmptyObjectListIsBareHead) {
    onemember o;
    EXPECT_EQ(rootblockof(o, [](auto& r) { r.pointer(qxht("pointer"), &onemember::pointer); }).size(), 32u);

    o.pointer = qxnewobject<leaf>("test");
    memberblock m = firstmember(rootblockof(o, [](auto& r) { r.pointer(qxht("pointer"), &onemember::pointer); }));
    EXPECT_EQ(m.type, qxhashof("leaf"));
    EXPECT_EQ(m.name, qxhashof("pointer"));
    EXPECT_EQ(m.a, 32u + 40u + 40u);  // id: 36/40; empty label: 40/40
    EXPECT_EQ(m.b, 32u);

    const std::vector<uint8_t> root = rootblockof(o, [](auto& r) { r.list(qxht("leaves"), &onemember::leaves); });
    m = firstmember(root);
    EXPECT_EQ(root.size(), 64u);
    EXPECT_EQ(m.type, qxhashof("leaf"));
    EXPECT_EQ(m.name, qxhashof("leaves"));
    EXPECT_EQ(m.a, 32u);
    EXPECT_EQ(m.b, 32u);
}

// Walks a block sequence and returns the (type, name) of every block in
// document order, descending into object and collection blocks.
void walk(const std::vector<uint8_t>& bytes, size_t from, size_t to, std::vector<std::pair<uint64_t, uint64_t>>& out) {
    while (from < to) {
        const uint64_t type = load64(&bytes[from]), name = load64(&bytes[from + 8]);
        const uint64_t a = load64(&bytes[from + 16]), b = load64(&bytes[from + 24]);
        out.push_back({type, name});
        ASSERT_EQ(b % 8, 0u);
        if (qxisbasictypeid(type)) {
            ASSERT_LE(a, b);
            from += b;
        } else {
            ASSERT_EQ(b, 32u);
            ASSERT_EQ(a % 8, 0u);
            walk(bytes, from + 32, from + a, out);
            from += a;
        }
    }
}

TEST(BinaryFormat, EveryKindInOrderWithBaseMembersFirst) {
    everything e;
    filleverything(e);
    qxslist<uint8_t> buffer;
    qxwriterootblock(buffer, typed(e));
    const std::vector<uint8_t> bytes = vectorof(buffer);
    ASSERT_EQ(bytes.size() % 8, 0u);
    ASSERT_EQ(load64(&bytes[16]), bytes.size());
    std::vector<std::pair<uint64_t, uint64_t>> blocks;
    walk(bytes, 0, bytes.size(), blocks);

    const uint64_t leafid = qxhashof("leaf");
    const std::vector<std::pair<uint64_t, uint64_t>> expected = {
        {qxhashof("everything"), qxblocktag_object},
        {qxtypeid_uint64, qxhashof("serial")},
        {qxtypeid_bool, qxhashof("flag")},
        {qxtypeid_uint8, qxhashof("small")},
        {qxtypeid_int32, qxhashof("signednumber")},
        {qxtypeid_uint32, qxhashof("number")},
        {qxtypeid_uint64, qxhashof("big")},
        {qxtypeid_float32, qxhashof("single")},
        {qxtypeid_float64, qxhashof("dbl")},
        {qxtypeid_vector3_float32, qxhashof("position")},
        {qxtypeid_vector3_float64, qxhashof("direction")},
        {qxtypeid_quaternion_float64, qxhashof("rotation")},
        {qxtypeid_matrix4_float64, qxhashof("matrix")},
        {qxtypeid_string8, qxhashof("name")},
        {qxtypeid_uint8, qxhashof("bytes")},
        {qxtypeid_float64, qxhashof("doubles")},
        {qxtypeid_string8, qxhashof("names")},
        {qxtypeid_vector3_float32, qxhashof("points")},
        {qxtypeid_int32, qxhashof("slots")},
        {leafid, qxhashof("inner")},
        {qxtypeid_int32, qxhashof("id")},
        {qxtypeid_string8, qxhashof("label")},
        {leafid, qxhashof("leaves")},
        {leafid, qxhashof("leaves")}, {qxtypeid_int32, qxhashof("id")}, {qxtypeid_string8, qxhashof("label")},
        {leafid, qxhashof("leaves")}, {qxtypeid_int32, qxhashof("id")}, {qxtypeid_string8, qxhashof("label")},
        {leafid, qxhashof("leaves")}, {qxtypeid_int32, qxhashof("id")}, {qxtypeid_string8, qxhashof("label")},
        {leafid, qxhashof("owned")},
        {leafid, qxhashof("owned")}, {qxtypeid_int32, qxhashof("id")}, {qxtypeid_string8, qxhashof("label")},
        {leafid, qxhashof("owned")}, {qxtypeid_int32, qxhashof("id")}, {qxtypeid_string8, qxhashof("label")},
        {leafid, qxhashof("maybe")}, {qxtypeid_int32, qxhashof("id")}, {qxtypeid_string8, qxhashof("label")},
        {qxtypeid_uint32, qxhashof("hidden")},
    };
    EXPECT_EQ(blocks, expected);
}

// Value data is the members' binary encoding; padding is zero.
TEST(BinaryFormat, ValueDataAndPadding) {
    everything e;
    filleverything(e);
    qxslist<uint8_t> buffer;
    qxwriterootblock(buffer, typed(e));
    // serial is the first member block: 8 data bytes, no padding.
    EXPECT_EQ(load64(buffer.data + 64), e.serial);
    // flag: extent A 33, B 40, one byte 1 and seven zero bytes.
    const uint8_t* flag = buffer.data + 72;
    EXPECT_EQ(load64(flag + 16), 33u);
    EXPECT_EQ(load64(flag + 24), 40u);
    EXPECT_EQ(flag[32], 1);
    for (int i = 33; i < 40; ++i) EXPECT_EQ(flag[i], 0) << i;
    // bytes: seven bytes of data, one of padding.
    size_t at = 0;
    for (size_t p = 32; p + 32 <= buffer.size(); p += 8) {
        if (load64(buffer.data + p + 8) == qxhashof("bytes")) {
            at = p;
            break;
        }
    }
    ASSERT_NE(at, 0u);
    EXPECT_EQ(load64(buffer.data + at + 16), 39u);
    EXPECT_EQ(load64(buffer.data + at + 24), 40u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.data + at + 32, buffer.data + at + 39),
              (std::vector<uint8_t>{1, 2, 3, 250, 0, 7, 9}));
    EXPECT_EQ(buffer[at + 39], 0);
}

}  // namespace
