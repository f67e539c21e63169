// The block layout of the binary property format.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "binary_testbytes.h"
#include "reflection/qxblocklayout.h"
#include "reflection/qxproperties.h"

namespace {

using namespace binarytest;

// Little-endian words built byte by byte, independently of the code's own
// helpers.
struct bytebuilder {
    // Every helper appends here, so the order of the calls is the order of the bytes.
    std::vector<uint8_t> bytes;
    // Writes the low n bytes of v, lowest first: word(0x0102, 4) gives 02 01 00 00.
    void word(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void u64(uint64_t v) { word(v, 8); }
    void u32(uint32_t v) { word(v, 4); }
    // The bit pattern is kept as it is: 0.5f is 0x3f000000 and comes out as 00 00 00 3f.
    void f32(float v) { word(std::bit_cast<uint32_t>(v), 4); }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    // A block head is four 64-bit words, 32 bytes. Here a is extent A and b is extent B, and the
    // caller works out both by hand.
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

// The name hashes and type identifiers of the worked example, as files
// carry them.
constexpr uint64_t hash_qxxglmesh = 0xdc275e713144ef7eull;
constexpr uint64_t hash_qxxface = 0x5c7a01755d216297ull;
constexpr uint64_t hash_point_list = 0xd36b19d74e05e4f2ull;
constexpr uint64_t hash_face_list = 0xc22ac99209b792dfull;
constexpr uint64_t hash_face = 0xefda84c162385db4ull;
constexpr uint64_t hash_face_index_list = 0xe243982410298668ull;
// The tags take the place of a member name in an outermost block: tag_object in a bare root block,
// tag_file in the block that opens a file.
constexpr uint64_t tag_object = 0x26d45b846b0825ceull;
constexpr uint64_t tag_file = 0xec5f6d20cb86e3c3ull;
constexpr uint64_t id_vector3_float32 = 0xa343cd24ade23425ull;
constexpr uint64_t id_uint32 = 0xc23e709884af8c9eull;

// Builds the expected root block by hand. Its length is the root head 32, the points 56, the face
// list 112 and the index list 40, together 240. A change to one member must be carried into the
// extents of the blocks around it.
std::vector<uint8_t> workedexample() {
    bytebuilder e;
    e.head(hash_qxxglmesh, tag_object, 240, 32);
    // Two points of three floats are 24 bytes, so extent A is 32 + 24 = 56. That is a multiple of
    // 8 already, and extent B is the same.
    e.head(id_vector3_float32, hash_point_list, 56, 56);
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f}) e.f32(f);
    // The list and its element carry the same type and name. The first head is the collection, the
    // second its single face: 32 + 48 = 80 for the face, and 32 + 80 = 112 for the list.
    e.head(hash_qxxface, hash_face_list, 112, 32);
    e.head(hash_qxxface, hash_face_list, 80, 32);
    // Three indexes are 12 bytes: extent A is 44, extent B is 48, and four zero bytes fill the
    // gap.
    e.head(id_uint32, hash_face, 44, 48);
    for (uint32_t v : {0u, 1u, 2u}) e.u32(v);
    e.zeros(4);
    // One index of four bytes gives 36 and 40, again with four bytes of padding.
    e.head(id_uint32, hash_face_index_list, 36, 40);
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
    // This checks the hand-built bytes against the extent in their own first head, before they are
    // used as the reference.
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
    // The file head wraps the complete root block, head included: 32 + 240 = 272.
    e.head(hash_qxxglmesh, tag_file, 272, 32);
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
    // The object owns what pointer refers to: a test that allocates the leaf with qxnewobject
    // leaves its release to this destructor.
    ~onemember() { qxdeleteobject(pointer); }
};

// Makes a type descriptor on the spot that knows only the member the caller registers. The other
// members of the object are left out of the output, so each case can count on a fixed offset. The
// descriptor is needed only while the block is written.
template <typename Register>
std::vector<uint8_t> rootblockof(onemember& object, Register registermember) {
    const qxtypedescriptor<onemember> type(qxht("onemember"), registermember);
    qxslist<uint8_t> buffer;
    qxwriterootblock(buffer, qxtyped_pointer{&type, &object});
    return vectorof(buffer);
}

// The head of the member block, with the length of the whole root block beside it, so a test can
// also tell whether anything follows the member.
struct memberblock {
    uint64_t type, name, a, b;
    size_t rootlength;
};

// Reads the head right behind the root head. A root with no member block returns zeros in the head
// fields, and its real length.
memberblock firstmember(const std::vector<uint8_t>& root) {
    memberblock m{};
    m.rootlength = root.size();
    // Two heads, 64 bytes, are the least that can hold a member.
    if (root.size() >= 2 * qxblockheadsize) {
        const qxblockhead h = qxloadblockhead(&root[qxblockheadsize]);
        m = memberblock{h.type, h.name, h.extenta, h.extentb, root.size()};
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
    // The root head 32 plus extent B of the member, 40. A second member block would make this
    // larger.
    EXPECT_EQ(m.rootlength, 72u);

    // Eight bytes of data need no padding, so the two extents are equal.
    m = firstmember(rootblockof(o, [](auto& r) { r.variable(qxht("big"), &onemember::big); }));
    EXPECT_EQ(m.type, qxtypeid_uint64);
    EXPECT_EQ(m.a, 40u);
    EXPECT_EQ(m.b, 40u);

    o.text = qxstring("abc");
    const std::vector<uint8_t> root = rootblockof(o, [](auto& r) { r.variable(qxht("text"), &onemember::text); });
    m = firstmember(root);
    EXPECT_EQ(m.type, qxtypeid_string8);
    // A string is an eight byte length and its characters, filled up to a multiple of 8: 8 + 3 + 5
    // = 16, and 32 + 16 = 48. Unlike the padding of a uint32, this filling counts in extent A.
    EXPECT_EQ(m.a, 48u);
    EXPECT_EQ(m.b, 48u);
    ASSERT_EQ(root.size(), 80u);
    // The data begins after the root head and the member head, at offset 64.
    const uint8_t* data = &root[2 * qxblockheadsize];
    EXPECT_EQ(qxloadle64(data), 3u);
    EXPECT_EQ(data[8], 'a');
    // The shift drops the three characters, which are the low bytes of the word, and leaves the
    // five bytes behind them.
    EXPECT_EQ(qxloadle64(data + 8) >> 24, 0u);  // five zero bytes of padding
}

TEST(BinaryFormat, NullPointerWritesNoBlockAndEmptyObjectListIsBareHead) {
    onemember o;
    // A length of 32 is the root head alone.
    EXPECT_EQ(rootblockof(o, [](auto& r) { r.pointer(qxht("pointer"), &onemember::pointer); }).size(), 32u);

    o.pointer = qxnewobject<leaf>("test");
    memberblock m = firstmember(rootblockof(o, [](auto& r) { r.pointer(qxht("pointer"), &onemember::pointer); }));
    // The type is that of the object pointed to, while the name is that of the member holding the
    // pointer.
    EXPECT_EQ(m.type, qxhashof("leaf"));
    EXPECT_EQ(m.name, qxhashof("pointer"));
    EXPECT_EQ(m.a, 32u + 40u + 40u);  // id: 36/40; empty label: 40/40
    EXPECT_EQ(m.b, 32u);

    const std::vector<uint8_t> root = rootblockof(o, [](auto& r) { r.list(qxht("leaves"), &onemember::leaves); });
    m = firstmember(root);
    // Two heads and nothing else: an empty list still leaves its collection block in the file,
    // unlike a null pointer.
    EXPECT_EQ(root.size(), 64u);
    EXPECT_EQ(m.type, qxhashof("leaf"));
    EXPECT_EQ(m.name, qxhashof("leaves"));
    EXPECT_EQ(m.a, 32u);
    EXPECT_EQ(m.b, 32u);
}

// Walks a block sequence and returns the (type, name) of every block in
// document order, descending into object and collection blocks.
void walk(const std::vector<uint8_t>& bytes, size_t from, size_t to, std::vector<std::pair<uint64_t, uint64_t>>& out) {
    // Both from and to are offsets into the full byte vector, at block boundaries. In the worked
    // example the root's members are visited from 32 to 240, at 32, 88 and 200.
    while (from < to) {
        const qxblockhead h = qxloadblockhead(&bytes[from]);
        out.push_back({h.type, h.name});
        // A failed ASSERT leaves only this call of walk. The callers above it go on, and the test
        // is marked as failed.
        ASSERT_EQ(h.extentb % 8, 0u);
        // A block of a basic type has no blocks inside, even when it holds a list of values. The
        // next block starts after its padding, so the step is extent B.
        if (qxisbasictypeid(h.type)) {
            ASSERT_LE(h.extenta, h.extentb);
            from += h.extentb;
        } else {
            // For objects and collections extent B is always 32, so the step is extent A, which
            // covers the head and everything inside. The inner blocks therefore lie between from +
            // 32 and from + extent A.
            ASSERT_EQ(h.extentb, 32u);
            ASSERT_EQ(h.extenta % 8, 0u);
            walk(bytes, from + qxblockheadsize, from + h.extenta, out);
            from += h.extenta;
        }
    }
}

TEST(BinaryFormat, EveryKindInOrderWithBaseMembersFirst) {
    everything e;
    filleverything(e);
    qxslist<uint8_t> buffer;
    qxwriterootblock(buffer, typed(e));
    const std::vector<uint8_t> bytes = vectorof(buffer);
    // These two checks come before the walk because it trusts the total length: the root block
    // must fill the buffer exactly.
    ASSERT_EQ(bytes.size() % 8, 0u);
    ASSERT_EQ(qxloadblockhead(bytes.data()).extenta, bytes.size());
    std::vector<std::pair<uint64_t, uint64_t>> blocks;
    walk(bytes, 0, bytes.size(), blocks);

    // Embedded objects, list elements and objects behind pointers all carry this same type, and
    // only the name tells them apart.
    const uint64_t leafid = qxhashof("leaf");
    // The order of this table is the order in the file. An object list appears first as its
    // collection and then once per element under the same name: leaves has one collection and
    // three elements, owned one and two. Lists of basic values such as doubles or names take a
    // single block.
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
        {leafid, qxhashof("leaves")},
        {qxtypeid_int32, qxhashof("id")},
        {qxtypeid_string8, qxhashof("label")},
        {leafid, qxhashof("leaves")},
        {qxtypeid_int32, qxhashof("id")},
        {qxtypeid_string8, qxhashof("label")},
        {leafid, qxhashof("leaves")},
        {qxtypeid_int32, qxhashof("id")},
        {qxtypeid_string8, qxhashof("label")},
        {leafid, qxhashof("owned")},
        {leafid, qxhashof("owned")},
        {qxtypeid_int32, qxhashof("id")},
        {qxtypeid_string8, qxhashof("label")},
        {leafid, qxhashof("owned")},
        {qxtypeid_int32, qxhashof("id")},
        {qxtypeid_string8, qxhashof("label")},
        {leafid, qxhashof("maybe")},
        {qxtypeid_int32, qxhashof("id")},
        {qxtypeid_string8, qxhashof("label")},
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
    const uint8_t* serial = buffer.data + qxblockheadsize;
    // The first offset skips the root head and this one skips the block's own head, which leads to
    // the data.
    EXPECT_EQ(qxloadle64(serial + qxblockheadsize), e.serial);
    // flag: extent A 33, B 40, one byte 1 and seven zero bytes.
    const uint8_t* flag = serial + qxloadblockhead(serial).extentb;
    EXPECT_EQ(qxloadblockhead(flag).extenta, 33u);
    EXPECT_EQ(qxloadblockhead(flag).extentb, 40u);
    EXPECT_EQ(flag[32], 1);
    for (int i = 33; i < 40; ++i) EXPECT_EQ(flag[i], 0) << i;
    // bytes: seven bytes of data, one of padding.
    size_t at = 0;
    // Every block starts at a multiple of 8, so trying each such offset is certain to meet the
    // block without following the extents. Offsets inside data are read as heads too, and the
    // 64-bit name hash tells the right one. The bound keeps each whole head inside the buffer.
    for (size_t p = qxblockheadsize; p + qxblockheadsize <= buffer.size(); p += qxblockalignment) {
        if (qxloadblockhead(buffer.data + p).name == qxhashof("bytes")) {
            at = p;
            break;
        }
    }
    // The search starts at 32, so zero can only mean that nothing was found.
    ASSERT_NE(at, 0u);
    const uint8_t* bytes = buffer.data + at;
    // Seven bytes of data: 32 + 7 = 39, rounded up to 40. The byte at 39 is the padding checked at
    // the end.
    EXPECT_EQ(qxloadblockhead(bytes).extenta, 39u);
    EXPECT_EQ(qxloadblockhead(bytes).extentb, 40u);
    EXPECT_EQ(std::vector<uint8_t>(bytes + 32, bytes + 39), (std::vector<uint8_t>{1, 2, 3, 250, 0, 7, 9}));
    EXPECT_EQ(bytes[39], 0);
}

}  // namespace

namespace {

// The layout header is what every reader of these files relies on: its
// numbers are the format and must never drift.
TEST(BlockLayout, OffsetsAndSizesAreThoseOfTheFileFormat) {
    // The expected values are written out here and not derived from one another. The five record
    // members each take 32 + 8 bytes up to the next head, which gives 64, 104, 144, 184 and 224;
    // the payload follows the last head at 256.
    const struct {
        const char* what;
        uint64_t value, expected;
    } cases[] = {
        {"head size", qxblockheadsize, 32},
        {"type at", qxblockhead_typeat, 0},
        {"name at", qxblockhead_nameat, 8},
        {"extent A at", qxblockhead_extentaat, 16},
        {"extent B at", qxblockhead_extentbat, 24},
        {"alignment", qxblockalignment, 8},
        {"file tag", qxblocktag_file, tag_file},
        {"object tag", qxblocktag_object, tag_object},
        {"uncompressed root at", qxfile_rootat, 32},
        {"record type", qxtypeid_qxfile_compressed, 0xb7eb3cb7c724feb5ull},
        {"record object at", qxrecord_objectat, 32},
        {"SizeUncompressed at", qxrecord_sizeuncompressed.at, 64},
        {"SizeCompressed at", qxrecord_sizecompressed.at, 104},
        {"ChecksumUncompressed at", qxrecord_checksumuncompressed.at, 144},
        {"ChecksumCompressed at", qxrecord_checksumcompressed.at, 184},
        {"Compressed at", qxrecord_compressed.at, 224},
        {"payload at", qxrecord_payloadat, 256},
        {"SizeUncompressed name", qxrecord_sizeuncompressed.name, 0xe014b2ea6efa52ceull},
        {"SizeCompressed name", qxrecord_sizecompressed.name, 0xa08f53b2ac520083ull},
        {"ChecksumUncompressed name", qxrecord_checksumuncompressed.name, 0x7c0d820a3f615ae8ull},
        {"ChecksumCompressed name", qxrecord_checksumcompressed.name, 0x9ce2efab6ae05f19ull},
        {"Compressed name", qxrecord_compressed.name, 0x34f2f18984d8b79cull},
        {"frame size", qxlzhamframe_size, 64},
        {"frame input size at", qxlzhamframe_inputsizeat, 8},
        {"frame output size at", qxlzhamframe_outputsizeat, 16},
        {"frame second mark at", qxlzhamframe_secondmarkat, 40},
        {"frame dictionary at", qxlzhamframe_dictlog2at, 48},
        {"frame update rate at", qxlzhamframe_updaterateat, 52},
        {"frame second mark", qxlzhamframe_secondmark, 0x17f34df32797945cull},
        {"frame signature", qxlzhamframe_signature, 0xa810bef400000040ull},  // 40 00 00 00 f4 be 10 a8
    };
    // The text names the entry that differs, and the loop goes on so that one run shows all
    // differences.
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
}

TEST(BlockLayout, ExtentRules) {
    // For a container, extent A is its whole length and extent B only the size of the head.
    EXPECT_EQ(qxcontainerextents(72).a, 72u);
    EXPECT_EQ(qxcontainerextents(72).b, 32u);
    const struct {
        uint64_t datasize, a, b;
    } values[] = {{0, 32, 32}, {1, 33, 40}, {4, 36, 40}, {7, 39, 40}, {8, 40, 40}, {9, 41, 48}};
    // For a value, extent A is 32 plus the data and extent B rounds that up to 8: nine bytes give
    // 41 and 48. With no data both are 32, the same as an empty container.
    for (const auto& v : values) {
        EXPECT_EQ(qxvalueextents(v.datasize).a, v.a) << v.datasize;
        EXPECT_EQ(qxvalueextents(v.datasize).b, v.b) << v.datasize;
    }
}

// The reader's checks, at the edges of each rule.
TEST(BlockLayout, HeadsThatFitTheirRoom) {
    // This is the highest multiple of 8 that 64 bits can hold. Rounding it up leaves it unchanged,
    // while top + 1 would round up to 2^64 and wrap to 0, which is why the last case pairs it with
    // an extent B of 0.
    const uint64_t top = UINT64_MAX - 7;
    // Each case gives the two extents, the bytes left for the block, and whether it is accepted as
    // a container and as a value. Only the bare head, 32 and 32, passes as both.
    const struct {
        const char* what;
        uint64_t a, b, room;
        bool container, value;
    } cases[] = {
        {"a head alone, either kind", 32, 32, 32, true, true},
        {"container filling its room", 72, 32, 72, true, false},
        {"container beyond its room", 80, 32, 72, false, false},
        {"container shorter than a head", 24, 32, 72, false, false},
        {"container of unaligned length", 36, 32, 72, false, false},
        {"container with a value's extent B", 40, 40, 72, false, true},
        {"value with padding", 36, 40, 40, false, true},
        {"value padding beyond its room", 36, 40, 39, false, false},
        {"value padding too short", 36, 36, 40, false, false},
        {"value padding too long", 36, 48, 48, false, false},
        {"value extent A shorter than a head", 31, 32, 32, false, false},
        {"value extent A at the top", top, top, UINT64_MAX, false, true},
        {"value extent A that cannot be padded", top + 1, 0, UINT64_MAX, false, false},
    };
    for (const auto& c : cases) {
        // Type and name are the same in every case, so the answers can differ only through the
        // extents and the room. Each head goes through both checks, which also shows that one kind
        // is not taken for the other.
        const qxblockhead h{1, 2, c.a, c.b};
        EXPECT_EQ(qxcontainerfits(h, c.room), c.container) << c.what;
        EXPECT_EQ(qxvaluefits(h, c.room), c.value) << c.what;
    }
}

}  // namespace
