/*
 * Checks the texture value and the counted handle that owns it. create moves a value into one
 * block with its counts and enters it in the registry; copying or assigning a handle adds an
 * owner, and the release by the last owner takes the value out again. The registry is shared by
 * the whole process, so the handle tests compare its size with an earlier one and look only at its
 * newest entries, never expecting it to start empty.
 */
#include "scene/qxtexturehandle.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "qxscenetesttext.h"

namespace {

qxtexturevalue texturenamed(const char* name, uint32_t wraps = 0, uint32_t wrapt = 0, float scaling = 1.0f) {
    return qxtexturevalue(0, wraps, wrapt, scaling, 1, 1.0f, qxstring(name), qxstring(name));
}

// The value needs a name of its own because create takes it over by move; the handle returned is
// its only owner.
qxtexturehandle share(const char* name) {
    qxtexturevalue v = texturenamed(name);
    return qxtexturehandle::create(std::move(v));
}

// Copies the snapshot into a vector, in registry order with the newest value last. The pointers do
// not own anything, so after a release they are good only for comparing addresses.
std::vector<const qxtexturevalue*> registered() {
    const qxslist<const qxtexturevalue*> live = qxtextureregistry::instance().snapshot();
    return std::vector<const qxtexturevalue*>(live.begin(), live.end());
}

class qxtexturehandletest : public testing::Test {
protected:
    // Every test leaves the registry as it found it.
    void SetUp() override { before_ = qxtextureregistry::instance().size(); }
    // The test body's local handles are gone by the time this runs, so an owner that was never
    // released shows up as a registry that has grown.
    void TearDown() override { EXPECT_EQ(qxtextureregistry::instance().size(), before_); }
    uint64_t before_ = 0;
};

TEST(qxtexturevalue, DefaultAndConverterConstructor) {
    const qxtexturevalue d;
    EXPECT_EQ(d.type_id, 2u);
    EXPECT_EQ(d.target_id, 0u);
    EXPECT_EQ(narrowed(d.type), "type_rgba");
    EXPECT_EQ(narrowed(d.target), "target_2d");
    EXPECT_EQ(d.wrap_s, 1u);
    EXPECT_EQ(d.wrap_t, 1u);
    EXPECT_EQ(d.uvscaling, 1.0f);
    EXPECT_EQ(d.extra_scale, 0.0f);
    EXPECT_EQ(d.extra_flag, 1u);
    EXPECT_TRUE(d.name.empty() && d.source_name.empty() && d.data.empty());

    const qxtexturevalue v(3, 0, 1, 2.5f, 7, 0.25f, qxstring("src"), qxstring("wood_color"));
    EXPECT_EQ(v.extra_mode, 3u);
    EXPECT_EQ(v.wrap_s, 0u);
    EXPECT_EQ(v.wrap_t, 1u);
    EXPECT_EQ(v.uvscaling, 2.5f);
    EXPECT_EQ(v.extra_flag, 7u);
    EXPECT_EQ(v.extra_scale, 0.25f);
    EXPECT_EQ(narrowed(v.source_name), "src");
    EXPECT_EQ(narrowed(v.name), "wood_color");
    EXPECT_EQ(narrowed(v.type), "type_rgba");
    EXPECT_EQ(narrowed(v.target), "target_2d");
    // Or-ing the four numbers gives 0 only if every one of them is 0.
    EXPECT_EQ(v.width | v.height | v.depth | v.nummipmap, 0);
}

TEST(qxtexturevalue, UpdatenamesInAndOutOfRange) {
    struct row {
        uint32_t type_id, target_id;
        const char* type;
        const char* target;
    };
    // Types 25 and 26 and targets 4 and 5 are the upper end of the valid range, while 27 and 6 are
    // one past it and must leave the texts alone. The last row has the top bit set, which a signed
    // comparison against the upper limit alone would let through as negative.
    const row rows[] = {
        {25, 4, "type_r_8ui", "target_1d"},
        {0, 0, "type_r", "target_2d"},
        {26, 5, "type_buffer", "target_buffer"},
        {23, 2, "type_depthmap", "target_cubemap"},
        {27, 6, "kept", "kept"},
        {0xffffffffu, 0x80000000u, "kept", "kept"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.type_id);
        qxtexturevalue v;
        v.type = qxstring("kept");
        v.target = qxstring("kept");
        v.type_id = static_cast<qxtexturetype>(r.type_id);
        v.target_id = static_cast<qxtexturetarget>(r.target_id);
        v.updatenames();
        EXPECT_EQ(narrowed(v.type), r.type);
        EXPECT_EQ(narrowed(v.target), r.target);
    }
    // Setting the texts never reaches back into the numbers.
    qxtexturevalue v;
    // type_id is still 2, so updatenames replaces this text with "type_rgba".
    v.type = qxstring("type_r");
    v.updatenames();
    EXPECT_EQ(v.type_id, 2u);
    EXPECT_EQ(narrowed(v.type), "type_rgba");
}

// The position in the table is the numeric id, so an entry inserted or dropped would shift the
// names after it and show up here.
TEST(qxtexturevalue, NameTablesHaveTheirIrregularEntries) {
    EXPECT_STREQ(qxtexturetypenames[2], "type_rgba");
    EXPECT_STREQ(qxtexturetypenames[5], "type_rgb_32f");
    EXPECT_STREQ(qxtexturetypenames[13], "type_rgba_s3tc_dxt1");
    EXPECT_STREQ(qxtexturetypenames[24], "type_depthmap_stencil");
    EXPECT_STREQ(qxtexturetypenames[25], "type_r_8ui");
    EXPECT_STREQ(qxtexturetargetnames[3], "target_2d_array");
    EXPECT_STREQ(qxtexturetargetnames[4], "target_1d");
}

TEST_F(qxtexturehandletest, CreateTakesTheValueOverAndRegistersIt) {
    qxtexturevalue v = texturenamed("wood_color", 0, 1, 0.5f);
    v.data.push(9);
    v.width = 4;
    qxtexturehandle h = qxtexturehandle::create(std::move(v));
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.strongcount(), 1u);
    EXPECT_EQ(h.weakcount(), 2u);  // the owners' one and the registry's
    EXPECT_EQ(narrowed(h.name()), "wood_color");
    EXPECT_EQ(h.wrap_s(), 0u);
    EXPECT_EQ(h.wrap_t(), 1u);
    EXPECT_EQ(h.uvscaling(), 0.5f);
    EXPECT_EQ(h.get()->width, 4);
    EXPECT_EQ(h.get()->data.size(), 1u);
    // One block: the value sits right behind its control block.
    constexpr uint64_t align = alignof(qxtexturevalue);
    // Rounds the control block's size up to the value's alignment. With a size of 20 and an
    // alignment of 8, for example, (20 + 7) / 8 * 8 gives 24.
    constexpr uint64_t valueoffset = (sizeof(qxtexturecontrol) + align - 1) / align * align;
    EXPECT_EQ(reinterpret_cast<char*>(h.get()), reinterpret_cast<char*>(h.control()) + valueoffset);
    // The moved-from value is emptied but keeps its numbers.
    EXPECT_TRUE(v.name.empty() && v.source_name.empty() && v.type.empty() && v.target.empty() && v.data.empty());
    EXPECT_EQ(v.width, 4);
    // A new value goes to the back of the registry.
    EXPECT_EQ(registered().back(), h.get());
    h.release();
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(h.strongcount(), 0u);
}

TEST_F(qxtexturehandletest, TwoHandlesOnOneValue) {
    qxtexturehandle first = share("a");
    // The raw pointer lets the test ask about the value after the first handle has let go of it.
    const qxtexturevalue* value = first.get();
    qxtexturehandle second(first);
    EXPECT_EQ(second.get(), value);
    EXPECT_EQ(first.strongcount(), 2u);
    EXPECT_EQ(first.weakcount(), 2u);

    first.release();
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second.strongcount(), 1u);
    EXPECT_EQ(registered().back(), value);

    // Taken while the second handle still owns the value, so the last release must lower it by
    // exactly one.
    const uint64_t withvalue = qxtextureregistry::instance().size();
    second.release();
    EXPECT_EQ(qxtextureregistry::instance().size(), withvalue - 1);
    second.release();  // releasing an empty handle changes nothing
    EXPECT_EQ(qxtextureregistry::instance().size(), withvalue - 1);
}

TEST_F(qxtexturehandletest, RegistryKeepsOrderOnRemoval) {
    // Declarators in one declaration are initialized from left to right, which fixes the registry
    // order as a, b, c, d.
    qxtexturehandle a = share("a"), b = share("b"), c = share("c"), d = share("d");
    const std::vector<const qxtexturevalue*> all = registered();
    ASSERT_GE(all.size(), 4u);
    const std::vector<const qxtexturevalue*> tail(all.end() - 4, all.end());
    EXPECT_EQ(tail, (std::vector<const qxtexturevalue*>{a.get(), b.get(), c.get(), d.get()}));

    // The addresses are saved first because a handle gives up its value on release.
    const qxtexturevalue *pa = a.get(), *pc = c.get(), *pd = d.get();
    // Removes from the middle. Filling the gap with the last entry would leave a, d, c, and the
    // comparison below would fail.
    b.release();
    std::vector<const qxtexturevalue*> now = registered();
    EXPECT_EQ(std::vector<const qxtexturevalue*>(now.end() - 3, now.end()),
              (std::vector<const qxtexturevalue*>{pa, pc, pd}));
    a.release();
    now = registered();
    EXPECT_EQ(std::vector<const qxtexturevalue*>(now.end() - 2, now.end()),
              (std::vector<const qxtexturevalue*>{pc, pd}));
}

TEST_F(qxtexturehandletest, AssignmentTakesTheNewValueThenReleasesTheOld) {
    qxtexturehandle a = share("a");
    qxtexturehandle b = share("b");
    const qxtexturevalue* pb = b.get();
    const uint64_t both = qxtextureregistry::instance().size();

    a = b;  // "a" had one owner: it leaves the registry
    EXPECT_EQ(a.get(), pb);
    EXPECT_EQ(b.strongcount(), 2u);
    EXPECT_EQ(qxtextureregistry::instance().size(), both - 1);

    qxtexturehandle& alias = a;
    a = alias;  // self-assignment keeps the share
    EXPECT_EQ(a.strongcount(), 2u);

    qxtexturehandle empty;
    // Assigning an empty handle gives up b's share, so a is left as the only owner.
    b = empty;
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(a.strongcount(), 1u);

    // A move hands the share over: the count stays at 1 and the source ends up empty.
    qxtexturehandle moved(std::move(a));
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(moved.strongcount(), 1u);
}

TEST_F(qxtexturehandletest, SwapExchangesWithoutCounting) {
    qxtexturehandle a = share("a");
    qxtexturehandle b = share("b");
    // The extra owner makes the counts differ, 1 for "a" and 2 for "b", so the checks below show
    // that each count stays with its value when the handles trade places.
    qxtexturehandle b2(b);
    const qxtexturevalue *pa = a.get(), *pb = b.get();
    a.swap(b);
    EXPECT_EQ(a.get(), pb);
    EXPECT_EQ(b.get(), pa);
    EXPECT_EQ(a.strongcount(), 2u);
    EXPECT_EQ(b.strongcount(), 1u);
    qxtexturehandle empty;
    // Swapping with an empty handle moves the share across and leaves the other side empty.
    empty.swap(a);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(empty.get(), pb);
}

// create does not look for an existing value of the same name; only copying a handle shares one.
// Two creates with equal names therefore give two values with one owner each.
TEST_F(qxtexturehandletest, ValuesShareNothingEvenWithEqualNames) {
    qxtexturehandle a = share("wood_color");
    qxtexturehandle b = share("wood_color");
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a.strongcount(), 1u);
}

}  // namespace
