/*
 * Drives the animation records through their type descriptions: objects come from createobject and
 * go back through destroyobject, while members are found by name in the type's property table and
 * set from text with readtext. The cases cover defaults, text for lists of records and of strings,
 * text for plain values, and a list that grows while its records hold contents of their own. Each
 * test builds its own objects, so they can run in whatever order.
 */
#include "scene/qxxglanimation.h"

#include <gtest/gtest.h>

#include <string>

#include "qxscenetesttext.h"
#include "reflection/qx2propertyinfo.h"

namespace {

// The name is built from pointer and length and compared whole, so "time" does not match a longer
// name that starts with it. An unknown name gives null, which has to be ruled out before the
// result is dereferenced.
const qx2propertyinfo* property(const qxtypeinfo* type, const char* name) {
    for (const qx2propertyinfo* p : type->properties)
        if (std::string(p->name.text, p->name.length) == name) return p;
    return nullptr;
}

// The default orientation is 1, 0, 0, 0, so a record that was merely filled with zeros does not
// pass.
bool isdefaultframe(const qxxgl_animation_frame& f) {
    return f.time == 0.0 && f.position == qxvector3d{} && f.orientation == (qxquaterniond{1, 0, 0, 0});
}

TEST(qxxglanimation, CreatedRecordsHaveTheirDefaults) {
    auto* animation = static_cast<qxxgl_animation*>(qxtypeof<qxxgl_animation>()->createobject());
    EXPECT_EQ(animation->duration, 0.0);
    EXPECT_EQ(animation->rate, 1.0);
    EXPECT_TRUE(animation->bone_list.empty() && animation->sequence_list.empty());
    qxtypeof<qxxgl_animation>()->destroyobject(animation);

    auto* bone = static_cast<qxxgl_animation_bone*>(qxtypeof<qxxgl_animation_bone>()->createobject());
    EXPECT_EQ(bone->id, 0u);
    EXPECT_TRUE(isdefaultframe(bone->base_position));
    qxtypeof<qxxgl_animation_bone>()->destroyobject(bone);

    const qx2propertyinfo* base = property(qxtypeof<qxxgl_animation_bone>(), "base_position");
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->isobject());
    EXPECT_FALSE(base->islist());
    EXPECT_EQ(base->valuetype(), qxtypeof<qxxgl_animation_frame>());
}

// The tokens are counted but not read into the records: 5, the bracketed group and the quoted text
// make three defaults, although one of them mentions a time of 4. The record with time 9 is
// replaced, not appended to.
TEST(qxxglanimation, ListTextGivesOneDefaultRecordPerToken) {
    qxxgl_animation_bone bone;
    qxxgl_animation_frame& old = bone.frame_data_list.add();
    old.time = 9.0;
    const qx2propertyinfo* frames = property(qxtypeof<qxxgl_animation_bone>(), "frame_data_list");
    frames->readtext(&bone, qxstring("5 (1 2 3) \"time 4\""));
    ASSERT_EQ(bone.frame_data_list.size(), 3u);
    for (const qxxgl_animation_frame& f : bone.frame_data_list) EXPECT_TRUE(isdefaultframe(f));

    qxxgl_animation animation;
    property(qxtypeof<qxxgl_animation>(), "bone_list")->readtext(&animation, qxstring("a b"));
    ASSERT_EQ(animation.bone_list.size(), 2u);
    EXPECT_TRUE(isdefaultframe(animation.bone_list[1].base_position));
    property(qxtypeof<qxxgl_animation>(), "sequence_list")->readtext(&animation, qxstring(""));
    EXPECT_TRUE(animation.sequence_list.empty());
}

// Quotes keep "left leg" together as one token and are not part of the stored string.
TEST(qxxglanimation, NameListTextGivesOneStringPerToken) {
    qxxgl_animation_sequence sequence;
    property(qxtypeof<qxxgl_animation_sequence>(), "geometry_name_list")
        ->readtext(&sequence, qxstring("arm \"left leg\" head"));
    ASSERT_EQ(sequence.geometry_name_list.size(), 3u);
    EXPECT_EQ(narrowed(sequence.geometry_name_list[0]), "arm");
    EXPECT_EQ(narrowed(sequence.geometry_name_list[1]), "left leg");
    EXPECT_EQ(narrowed(sequence.geometry_name_list[2]), "head");
}

TEST(qxxglanimation, ValueMembersReadTheirText) {
    qxxgl_animation_frame frame;
    const qxtypeinfo* frametype = qxtypeof<qxxgl_animation_frame>();
    property(frametype, "time")->readtext(&frame, qxstring("2.5"));
    property(frametype, "position")->readtext(&frame, qxstring("1 -2 0.25"));
    EXPECT_EQ(frame.time, 2.5);
    EXPECT_EQ(frame.position, (qxvector3d{1, -2, 0.25}));

    qxxgl_animation_bone bone;
    property(qxtypeof<qxxgl_animation_bone>(), "id")->readtext(&bone, qxstring("17"));
    EXPECT_EQ(bone.id, 17u);
}

// The name is 49 characters long, and every record also owns two lists, so a growth step that lost
// or shared contents would show. The reference s is used just until the next add, which may move
// the records.
TEST(qxxglanimation, GrowingListsMoveRecordsWithTheirContents) {
    const char* longname = "geometry with a name longer than thirty-two units";
    qxxgl_animation animation;
    for (int i = 0; i < 20; ++i) {
        qxxgl_animation_sequence& s = animation.sequence_list.add();
        s.geometry_name = qxstring(longname);
        s.geometry_index_list.push(static_cast<uint32_t>(i));
        s.frame_data_list.add().time = i;
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(animation.sequence_list[i].geometry_index_list[0], static_cast<uint32_t>(i));
        EXPECT_EQ(animation.sequence_list[i].frame_data_list[0].time, i);
        EXPECT_EQ(narrowed(animation.sequence_list[i].geometry_name), longname);
    }
}

}  // namespace
