// Texture channels of materials: binding, and the naming convention that
// adds channels from image files in the current folder.
#include "converter/materialchannels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/qxlog.h"
#include "tests/converter/converterrun.h"

namespace {

using namespace convertertest;

using qxtest::narrowed;

// Runs in a scratch folder of its own, which becomes the current folder.
class materialchannels : public ::testing::Test {
protected:
    // The old folder is read before the change, since TearDown has to go back to it. The running
    // test's name is part of the folder name, so the image files of one test are not found by
    // another.
    void SetUp() override {
        previous = fs::current_path();
        folder = scratch(std::string("channels_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::current_path(folder);
    }
    // Runs after a failed assertion too, so the next test does not start inside this scratch
    // folder.
    void TearDown() override { fs::current_path(previous); }

    // The default content matters only for not being empty: a file of zero bytes counts as not
    // found, and tests pass "" to get one.
    void file(const std::string& name, const std::string& content = "abc") { writefile(folder / name, content); }

    // What the pass logged, without prefixes.
    std::string adddefaults() {
        // Marked right before the pass, so lines logged while the materials were set up, or by an
        // earlier pass, stay out of the result.
        const uint64_t before = qxtest::logmark();
        adddefaultchannels(scene);
        std::string text;
        // Cuts at the first ':' only, so the later one in "material 'm':" survives. A line without
        // any ':' is kept whole, because npos + 1 wraps to 0.
        for (const std::string& line : lines(qxtest::loggedsince(before)))
            text += line.substr(line.find(':') + 1) + "\n";
        return text;
    }

    // Splits at line ends without an empty entry after the last one: "a\nb\n" gives "a" and "b",
    // and an empty string gives nothing. A last line without '\n' is kept, as substr clamps the
    // oversized length.
    static std::vector<std::string> lines(const std::string& s) {
        std::vector<std::string> out;
        size_t at = 0;
        while (at < s.size()) {
            const size_t end = s.find('\n', at);
            out.push_back(s.substr(at, end - at));
            at = end == std::string::npos ? s.size() : end + 1;
        }
        return out;
    }

    // Tests hold several of these references while adding more materials, so they rely on the
    // scene keeping its materials in place. A null diffuse leaves the material without a binding.
    qxxglmaterial_impexp& material(const char* name, const char* diffuse) {
        qxxglmaterial_impexp& m = *scene.addmaterial(qxstring(name));
        if (diffuse) bindtexturebyname(m, qxstring("diffuse"), qxstring(diffuse));
        return m;
    }

    // Lists the bindings in their stored order, so comparing the result checks the order in which
    // channels were added as well. The name shown is the binding's own, not the texture's.
    static std::vector<std::string> channels(const qxxglmaterial_impexp& m) {
        std::vector<std::string> out;
        for (const auto& b : m.texture_list) out.push_back(narrowed(b.channel) + "=" + narrowed(b.name));
        return out;
    }

    // A new fixture object is made for each test, so the scene starts without materials; within a
    // test, a further pass meets the earlier materials again.
    fs::path previous, folder;
    qxxglscene_impexp scene;
};

// Counts on every line ending in '\n', as adddefaults returns them, because the step to end + 1
// needs one to be found. Only leading blanks go; the double blanks before "texture=" stay and are
// part of the expected text.
std::string trimmed(const std::string& logtext) {
    // The log lines keep the blanks of the prefix after ':'; drop them.
    std::string out;
    size_t at = 0;
    while (at < logtext.size()) {
        size_t end = logtext.find('\n', at);
        std::string line = logtext.substr(at, end - at);
        const size_t first = line.find_first_not_of(' ');
        out += (first == std::string::npos ? std::string() : line.substr(first)) + "\n";
        at = end + 1;
    }
    return out;
}

// The part before "_color" is the stem, so "wood_color" leads to "wood_normal", "wood_specular"
// and so on.
TEST_F(materialchannels, ChannelsFoundByTheirFiles) {
    file("wood_normal.png");
    file("wood_specular.bmp");
    file("wood_ambient.txt");  // not one of the extensions
    qxxglmaterial_impexp& m = material("m", "wood_color");
    const std::string log = trimmed(adddefaults());
    EXPECT_EQ(log,
              "automatically adding default channel names for 1 materials:\n"
              "material 'm':  texture='wood_color'\n"
              "add channel 'normal'  texture='wood_normal'\n"
              "add channel 'specular'  texture='wood_specular'\n");
    // The diffuse binding stays first and new channels are appended in the order they are probed.
    EXPECT_EQ(channels(m),
              (std::vector<std::string>{"diffuse=wood_color", "normal=wood_normal", "specular=wood_specular"}));
    // Covers the diffuse binding made by name as well as the two the pass added: both ways must
    // end in the same defaults.
    for (const auto& b : m.texture_list) {
        EXPECT_TRUE(b.repeat_s);
        EXPECT_TRUE(b.repeat_t);
        EXPECT_EQ(b.uvscaling, 1.0f);
        EXPECT_EQ(b.texture.strongcount(), 1u);  // the binding is the only owner
    }
}

// The single byte in a_light.zmt is no image, yet it is enough: the pass asks for a file with
// content and does not decode it. Bump and illumination have only an empty .bmp, so they get no
// channel.
TEST_F(materialchannels, EveryExtensionIsTriedInOrder) {
    file("a_bump.bmp", "");  // empty: not found, the next extension is tried
    file("a_ambient.tif");
    file("a_reflection.png");
    file("a_illumination.bmp", "");
    file("a_light.bmp", "");
    file("a_light.zmt", "x");
    qxxglmaterial_impexp& m = material("m", "a_color");
    adddefaults();
    EXPECT_EQ(channels(m), (std::vector<std::string>{"diffuse=a_color", "ambient=a_ambient", "reflection=a_reflection",
                                                     "light=a_light"}));
}

// A bump image is logged as 'bump' but bound to the normal channel under the stem's normal name,
// here "wood_normal", although no such file exists.
TEST_F(materialchannels, BumpImageBindsTheNormalName) {
    file("wood_bump.tif");
    qxxglmaterial_impexp& m = material("m", "wood_color");
    const std::string log = trimmed(adddefaults());
    EXPECT_NE(log.find("add channel 'bump'  texture='wood_bump'\n"), std::string::npos) << log;
    EXPECT_EQ(channels(m), (std::vector<std::string>{"diffuse=wood_color", "normal=wood_normal"}));

    // With a normal file too, the normal step binds the same name again: the
    // binding is updated in place with a new, equal texture.
    file("stone_bump.bmp");
    file("stone_normal.bmp");
    qxxglmaterial_impexp& s = material("s", "stone_color");
    // This pass goes over 'm' again too, but only 's' is checked. Had the normal step appended
    // instead of updating, the list would hold a third entry.
    adddefaultchannels(scene);
    EXPECT_EQ(channels(s), (std::vector<std::string>{"diffuse=stone_color", "normal=stone_normal"}));
}

// a_normal.png is a decoy for 'dotted': the files are looked up with the full stem "a.b", and a
// lookup with the cut name "a" would wrongly find it.
TEST_F(materialchannels, NamesThatDoNotFollowTheConvention) {
    file("wood_normal.png");
    file("_bump.bmp");
    file("a_normal.png");
    qxxglmaterial_impexp& plain = material("plain", "wood");         // no _color: nothing probed
    qxxglmaterial_impexp& empty = material("empty", "_color");       // empty stem: "./_bump.bmp"
    qxxglmaterial_impexp& dotted = material("dotted", "a.b_color");  // the stem's dot cuts the name
    qxxglmaterial_impexp& bare = material("bare", nullptr);          // no binding at all
    // Each material gets its line in the order of adding, even when nothing is probed for it or it
    // has no binding.
    const std::string log = trimmed(adddefaults());
    EXPECT_EQ(log,
              "automatically adding default channel names for 4 materials:\n"
              "material 'plain':  texture='wood'\n"
              "material 'empty':  texture='_color'\n"
              "add channel 'bump'  texture='_bump'\n"
              "material 'dotted':  texture='a.b_color'\n"
              "material 'bare':  texture=''\n");
    EXPECT_EQ(channels(plain).size(), 1u);
    EXPECT_EQ(channels(empty), (std::vector<std::string>{"diffuse=_color", "normal=_normal"}));
    EXPECT_EQ(channels(dotted).size(), 1u);  // a.b_normal.png does not exist
    EXPECT_TRUE(bare.texture_list.empty());
}

// The file is found under its full name, but the texture is named by what precedes the first dot,
// so "a.b_normal.png" gives "a".
TEST_F(materialchannels, DottedStemNamesTheTextureByTheFileTitle) {
    file("a.b_normal.png");
    qxxglmaterial_impexp& m = material("m", "a.b_color");
    const std::string log = trimmed(adddefaults());
    EXPECT_NE(log.find("add channel 'normal'  texture='a'\n"), std::string::npos) << log;
    EXPECT_EQ(channels(m), (std::vector<std::string>{"diffuse=a.b_color", "normal=a"}));
}

// The names are equal, so the pointers are compared: binding the same name twice must create two
// texture objects, not share one.
TEST_F(materialchannels, SharedNamesGetTheirOwnTextures) {
    qxxglmaterial_impexp& a = material("a", "wood_color");
    qxxglmaterial_impexp& b = material("b", "wood_color");
    EXPECT_NE(a.texture_list[0].texture.get(), b.texture_list[0].texture.get());
    EXPECT_EQ(narrowed(a.texture_list[0].texture.name()), "wood_color");
}

TEST_F(materialchannels, AssignUpdatesTheFirstBindingOfTheChannel) {
    qxxglmaterial_impexp& m = material("m", "one");
    bindtexturebyname(m, qxstring("normal"), qxstring("n"));
    qxtexturevalue value(0, 1, 0, 2.0f, 1, 1.0f, qxstring("two"), qxstring("two"));
    qxtexturehandle two = qxtexturehandle::create(std::move(value));
    // Replaces the entry at index 0 where it stands. The list keeps its two entries, and the
    // strong count of 2 is the test's handle plus the binding.
    assignchannel(m, qxstring("diffuse"), two);
    ASSERT_EQ(m.texture_list.size(), 2u);
    const auto& b = m.texture_list[0];
    EXPECT_EQ(narrowed(b.name), "two");
    EXPECT_FALSE(b.repeat_s);  // wrap_s 1
    EXPECT_TRUE(b.repeat_t);
    EXPECT_EQ(b.uvscaling, 2.0f);
    EXPECT_EQ(b.texture.get(), two.get());
    EXPECT_EQ(two.strongcount(), 2u);
    // the very same texture again changes nothing
    m.texture_list[0].name = qxstring("changed");
    assignchannel(m, qxstring("diffuse"), two);
    EXPECT_EQ(narrowed(m.texture_list[0].name), "changed");
    EXPECT_EQ(two.strongcount(), 2u);
}

}  // namespace
