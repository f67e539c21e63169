/*
 * Checks how a texture binding keeps its channel and its own copies of the texture's name, repeat
 * flags and uv scaling. A channel is set by short name: a hit replaces the whole row, a miss logs
 * a line and leaves the old row. Getters pull the value from the texture while the handle is
 * filled and store it in the binding's field, so a field can be out of date until it is read.
 * Tests of logging take a mark before the call and look only at what was logged after it.
 */
#include "scene/qxtexturebinding.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "qxscenetesttext.h"
#include "reflection/qx2propertyinfo.h"
#include "reflection/qxpropertiestext.h"

namespace {

// The name is used for both texts of the value. A wrap of 0 reads back as repeat true and a wrap
// of 1 as false.
qxtexturehandle sharedtexture(const char* name, uint32_t wraps, uint32_t wrapt, float scaling) {
    qxtexturevalue v(0, wraps, wrapt, scaling, 1, 1.0f, qxstring(name), qxstring(name));
    return qxtexturehandle::create(std::move(v));
}

// Gives null when no member has that name, so callers assert on the result before using it.
const qx2propertyinfo* property(const char* name) {
    for (const qx2propertyinfo* p : qxtypeof<qx_qxtexture_index_pair>()->properties)
        if (std::string(p->name.text, p->name.length) == name) return p;
    return nullptr;
}

// This is only the end of the logged text; what comes before it is checked separately or not at
// all, hence the comparison by tail.
std::string lookupmessage(const char* shortname, const char* texturename) {
    return std::string("ERROR:  (index name '") + shortname + "' not supported.  texture='" + texturename + "')\n";
}

// The size test has to come first: with a shorter text the unsigned subtraction would wrap round
// and compare would throw.
bool endswith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A new binding has the index and long name of row 0 but the short name "uninitialized", where the
// row itself has "0". Index 0 alone therefore does not tell an unset channel from a chosen one.
TEST(qx_qxtexture_index_pair, DefaultChannelIsNotATableRow) {
    qx_qxtexture_index_pair b;
    EXPECT_EQ(narrowed(b.getchannel()), "uninitialized");
    EXPECT_EQ(b.channel.index, 0u);
    EXPECT_EQ(narrowed(b.channel.longname), "QX_TEXTURE_0");
    EXPECT_EQ(b.channel.kind, 0u);
    EXPECT_EQ(b.channel.group, 2u);
    EXPECT_EQ(b.channel.shortnamehash, qxhashof("uninitialized"));
    EXPECT_TRUE(b.texture.empty());
    EXPECT_FALSE(b.repeat_s || b.repeat_t);
    EXPECT_EQ(b.uvscaling, 1.0f);
}

TEST(qx_qxtexture_index_pair, KnownShortNamesCopyTheWholeRow) {
    struct row {
        const char* name;
        uint32_t index;
        const char* longname;
        uint32_t kind, group;
    };
    const row rows[] = {
        {"diffuse", 12, "QX_TEXTURE_DIFFUSE", 0, 2},
        {"10", 10, "QX_TEXTURE_10", 0, 2},
        {"0", 0, "QX_TEXTURE_0", 0, 2},
        {"shadowmap_map_array", 38, "QX_TEXTURE_SHADOWMAP_MAP_ARRAY", 4, 2},
        {"tree_data_other", 29, "QX_TEXTURE_TREE_DATA_OTHER", 5, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        qx_qxtexture_index_pair b;
        const uint64_t mark = logmark();
        b.setchannel(qxstring(r.name));
        EXPECT_EQ(loggedsince(mark), "");
        EXPECT_EQ(b.channel.index, r.index);
        EXPECT_EQ(narrowed(b.channel.longname), r.longname);
        EXPECT_EQ(b.channel.kind, r.kind);
        EXPECT_EQ(b.channel.group, r.group);
        EXPECT_EQ(narrowed(b.getchannel()), r.name);
        EXPECT_EQ(b.channel.shortnamehash, qxhash(r.name, qxtextlength(r.name)));
    }
}

TEST(qx_qxtexture_index_pair, UnknownNamesAreLoggedAndLeaveTheChannel) {
    // The misses are a wrong case, a long name, the default's own short name, an empty name and a
    // real name with a character added.
    for (const char* miss : {"Diffuse", "QX_TEXTURE_DIFFUSE", "uninitialized", "", "diffuse2"}) {
        SCOPED_TRACE(miss);
        qx_qxtexture_index_pair fresh;
        uint64_t mark = logmark();
        fresh.setchannel(qxstring(miss));
        std::string logged = loggedsince(mark);
        EXPECT_TRUE(endswith(logged, lookupmessage(miss, ""))) << logged;
        EXPECT_NE(logged.find("-qxxgl:"), std::string::npos) << logged;
        EXPECT_EQ(narrowed(fresh.getchannel()), "uninitialized");

        // This binding already holds row 13, which shows that a miss keeps the previous row and
        // does not fall back to the default.
        qx_qxtexture_index_pair normal;
        normal.setchannel(qxstring("normal"));
        normal.name = qxstring("rock_color");
        mark = logmark();
        normal.setchannel(qxstring(miss));
        logged = loggedsince(mark);
        EXPECT_TRUE(endswith(logged, lookupmessage(miss, "rock_color"))) << logged;
        EXPECT_EQ(normal.channel.index, 13u);
        EXPECT_EQ(narrowed(normal.getchannel()), "normal");
    }
}

TEST(qx_qxtexture_index_pair, MessageNamesTheBindingsOwnNameNotTheTextures) {
    qx_qxtexture_index_pair b;
    b.name = qxstring("stale");
    b.texture = sharedtexture("fresh", 1, 1, 1.0f);
    const uint64_t mark = logmark();
    // The capital letter forces a miss. The message says "stale" because setchannel uses the field
    // as it stands and does not refresh it from the texture.
    b.setchannel(qxstring("Normal"));
    EXPECT_TRUE(endswith(loggedsince(mark), lookupmessage("Normal", "stale")));
}

TEST(qx_qxtexture_index_pair, GettersReadThroughTheTextureAndKeepTheValues) {
    qx_qxtexture_index_pair b;
    b.name = qxstring("mine");
    // Both flags start as the opposite of what the texture will give, wrap 0 for s and 1 for t, so
    // a getter that returned the old field would be caught.
    b.repeat_s = false;
    b.repeat_t = true;
    b.texture = sharedtexture("wood_color", 0, 1, 2.5f);

    // Fields are refreshed only by reading.
    EXPECT_EQ(narrowed(b.name), "mine");
    EXPECT_TRUE(b.getrepeat_s());
    EXPECT_FALSE(b.getrepeat_t());
    EXPECT_EQ(b.getuvscaling(), 2.5f);
    EXPECT_EQ(narrowed(b.getname()), "wood_color");
    EXPECT_TRUE(b.repeat_s);
    EXPECT_FALSE(b.repeat_t);
    EXPECT_EQ(b.uvscaling, 2.5f);
    EXPECT_EQ(narrowed(b.name), "wood_color");

    // Setters change the binding only; the next read refreshes again.
    b.setname(qxstring("renamed"));
    b.setuvscaling(4.0f);
    EXPECT_EQ(narrowed(b.texture.name()), "wood_color");
    EXPECT_EQ(b.texture.uvscaling(), 2.5f);
    EXPECT_EQ(narrowed(b.getname()), "wood_color");
    EXPECT_EQ(b.getuvscaling(), 2.5f);

    // Without a texture the getters fall back on the fields. The scaling is still 2.5 and not the
    // 4.0 set above, because the read in between overwrote it; repeat_t is true because its setter
    // ran after the release.
    b.texture.release();
    b.setrepeat_t(true);
    EXPECT_TRUE(b.getrepeat_s());
    EXPECT_TRUE(b.getrepeat_t());
    EXPECT_EQ(b.getuvscaling(), 2.5f);
    EXPECT_EQ(narrowed(b.getname()), "wood_color");
    b.setname(qxstring("own"));
    EXPECT_EQ(narrowed(b.getname()), "own");
}

TEST(qx_qxtexture_index_pair, RegisteredMembersGoThroughGettersAndSetters) {
    qx_qxtexture_index_pair b;
    b.texture = sharedtexture("wood_color", 0, 0, 0.5f);
    qxstring text;
    // The name field was never set, so "wood_color" in the output can only come from the getter.
    qxpropertiestext(text, {qxtypeof<qx_qxtexture_index_pair>(), &b});
    const std::string expected =
        "<[file][][]\n"
        "    <[qx_qxtexture_index_pair][][]\n"
        "        <[string8][channel][uninitialized]>\n"
        "        <[string8][name][wood_color]>\n"
        "        <[bool][repeat_s][true]>\n"
        "        <[bool][repeat_t][true]>\n"
        "        <[float32][uvscaling][0.5]>\n"
        "    >\n"
        ">\n";
    EXPECT_EQ(narrowed(text), expected);

    const qx2propertyinfo* channel = property("channel");
    ASSERT_NE(channel, nullptr);
    channel->readtext(&b, qxstring("specular"));
    EXPECT_EQ(b.channel.index, 14u);
    const uint64_t mark = logmark();
    // Reading text runs the same lookup as setchannel, with the same message on a miss. It names
    // "wood_color" because the writing above refreshed the field.
    channel->readtext(&b, qxstring("SPECULAR"));
    EXPECT_TRUE(endswith(loggedsince(mark), lookupmessage("SPECULAR", "wood_color")));
    EXPECT_EQ(b.channel.index, 14u);
    EXPECT_EQ(channel->memberaddress(&b), nullptr);
}

TEST(qx_qxtexture_index_pair, CopiesShareTheTextureAndReleaseOnDestruction) {
    qx_qxtexture_index_pair original;
    original.texture = sharedtexture("shared", 1, 1, 1.0f);
    {
        // The copy adds an owner to the same value, and its destructor at the end of the block
        // must take that owner away again.
        qx_qxtexture_index_pair copy(original);
        EXPECT_EQ(copy.texture.get(), original.texture.get());
        EXPECT_EQ(original.texture.strongcount(), 2u);
    }
    EXPECT_EQ(original.texture.strongcount(), 1u);
}

}  // namespace
