// The reader library of include/gurdo/zmd.h against gurdo_zmd: the same
// scene as info lists, the same status lines as verify, keys given as
// bytes, roots that are not scenes, the memory budget, and no output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "gurdo/zmd.h"
#include "gurdo_zmd_testing.h"
#include "reflection/qxblocklayout.h"
#include "reflection/qxproperties.h"
#include "scene/qxxglexport.h"
#include "scenerewrite.h"
#include "tests/converter/nativenamemodels.h"
#include "tests/support/shareddata.h"
#include "zmd_reader_testing.h"

using namespace gurdotest;
namespace fs = std::filesystem;

namespace {

// verify's line as the library gives it: the hint names the library's
// option, which its callers set, not the command line's.
std::string libraryline(std::string line) {
    const size_t hint = line.find("--key-file");
    return hint == std::string::npos ? line : line.replace(hint, 10, "zmd_options::key");
}


runresult zmd(const std::string& arguments) { return run(quote(inspector) + " " + arguments); }

// What verify says of one file, without the "PATH: " before it.
std::string verifyline(const std::string& path) {
    std::string line = zmd("verify " + quote(path)).output;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line.substr(std::min(line.size(), path.size() + 2));
}

// The converter's bundled example: textures in three channels, two materials.
std::string convertexample(const std::string& dir) {
    for (const char* f : {"example.mqo", "crate_normal.png", "crate_specular.bmp"}) {
        fs::copy_file(fs::path(QX_SOURCE_DIR) / "examples" / f, fs::path(dir) / f);
    }
    run("cd " + quote(dir) + " && " + quote(converter) + " example 100");
    return dir + "/example.zmd";
}

class ZmdReader : public ::testing::Test {
protected:
    std::string dir =
        scratchdir(std::string("reader.") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

}  // namespace

// Material lines as info prints them, and its totals, from the library's
// plain data; the patches' data must be whole and its indices in range.
TEST_F(ZmdReader, ReadsWhatInfoLists) {
    const std::string path = convertexample(dir);
    const gurdo::zmd_result r = gurdo::zmd_read(path.c_str());
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.message, "whole");
    const std::string info = zmd("info " + quote(path)).output;

    ASSERT_FALSE(r.scene.materials.empty());
    for (size_t m = 0; m < r.scene.materials.size(); ++m) {
        std::string line = "    " + std::to_string(m) + "  " + r.scene.materials[m].name;
        for (const auto& t : r.scene.materials[m].textures) line += "  " + t.channel + "=" + t.texture;
        if (r.scene.materials[m].textures.empty()) line += "  no textures";
        EXPECT_NE(info.find(line + "\n"), std::string::npos) << line << "\n" << info;
    }
    uint64_t patches = 0, vertices = 0, triangles = 0;
    for (const gurdo::zmd_geometry& g : r.scene.geometries) {
        EXPECT_NE(info.find("  " + g.name + "\n"), std::string::npos) << g.name;
        for (const gurdo::zmd_patch& p : g.patches) {
            ++patches;
            vertices += p.vertexcount;
            triangles += p.indices.size() / 3;
            ASSERT_GT(p.format.stride, 0u);
            EXPECT_EQ(p.vertices.size(), uint64_t(p.vertexcount) * p.format.stride);
            EXPECT_EQ(p.indices.size() % 3, 0u);
            EXPECT_TRUE(std::all_of(p.indices.begin(), p.indices.end(), [&](uint32_t i) { return i < p.vertexcount; }));
            ASSERT_FALSE(p.format.attributes.empty());
            EXPECT_EQ(p.format.attributes[0].name, "position");
            EXPECT_EQ(p.format.attributes[0].size, 3u);
            for (const auto& a : p.format.attributes) EXPECT_LE(a.offset + a.size, p.format.stride) << a.name;
        }
    }
    const std::string totals = "  geometries  " + std::to_string(r.scene.geometries.size()) + ", " +
                               std::to_string(patches) + " patches, " + std::to_string(vertices) + " vertices, " +
                               std::to_string(triangles) + " faces\n";
    EXPECT_NE(info.find(totals), std::string::npos) << totals << info;
}

TEST_F(ZmdReader, StatusLinesAreVerifys) {
    const std::string good = convert(dir, "cube", cubemqo(30));
    ASSERT_FALSE(good.empty());
    const std::string bytes = readfile(good);
    const auto flipped = [&](size_t at) {
        std::string b = bytes;
        b[at] ^= 0x10;
        return b;
    };
    fs::create_directory(dir + "/folder.zmd");
    const struct {
        const char* name;
        const char* bytes;  // null: leave the path as it is
        std::string content;
        bool unreadable;
    } cases[] = {
        {"head.zmd", "", flipped(3), false}, {"payload.zmd", "", flipped(260), false},
        {"empty.zmd", "", "", false},        {"half.zmd", "", bytes.substr(0, bytes.size() / 2), false},
        {"missing.zmd", nullptr, "", true},  {"folder.zmd", nullptr, "", true},
    };
    for (const auto& c : cases) {
        const std::string path = dir + "/" + c.name;
        if (c.bytes) writefile(path, c.content);
        const gurdo::zmd_result r = gurdo::zmd_read(path.c_str());
        EXPECT_EQ(r.message, libraryline(verifyline(path))) << c.name;
        EXPECT_NE(r.status, gurdo::zmd_status::ok) << c.name;
        EXPECT_EQ(r.status == gurdo::zmd_status::unreadable, c.unreadable) << c.name;
        EXPECT_TRUE(r.scene.materials.empty() && r.scene.geometries.empty()) << c.name;
    }
    EXPECT_STREQ(gurdo::zmd_statusname(static_cast<gurdo::zmd_status>(99)), "unknown");
}

TEST_F(ZmdReader, KeyIsGivenAsBytes) {
    const std::string plain = convert(dir, "cube", cubemqo(30));
    ASSERT_FALSE(plain.empty());
    const std::string keyed = dir + "/keyed.zmd";
    rewritescene(plain, keyed, qxpropertymode_lzham, "sesame");
    const std::string expected = describe(gurdo::zmd_read(plain.c_str()));

    const gurdo::zmd_result nokey = gurdo::zmd_read(keyed.c_str());
    EXPECT_EQ(nokey.status, gurdo::zmd_status::keyneeded);
    EXPECT_NE(verifyline(keyed).find("--key-file"), std::string::npos);
    EXPECT_EQ(nokey.message, libraryline(verifyline(keyed)));

    gurdo::zmd_options options;
    options.key = "sesame";
    options.keylength = 6;
    EXPECT_EQ(describe(gurdo::zmd_read(keyed.c_str(), options)), expected);

    options.keylength = 5;  // "sesam"
    EXPECT_FALSE(gurdo::zmd_read(keyed.c_str(), options).ok());
}

TEST_F(ZmdReader, RootsThatAreNoScenesAndTheBudget) {
    const std::string cube = convert(dir, "cube", cubemqo(30));
    ASSERT_FALSE(cube.empty());
    gurdo::zmd_options tight;
    tight.maxmemory = 1000;
    const gurdo::zmd_result over = gurdo::zmd_read(cube.c_str(), tight);
    EXPECT_EQ(over.status, gurdo::zmd_status::overbudget);
    EXPECT_TRUE(over.message.starts_with("not read: reading it would take about ")) << over.message;
    EXPECT_TRUE(over.message.ends_with("(zmd_options::maxmemory raises it)")) << over.message;
    EXPECT_TRUE(over.scene.geometries.empty());

    qxxglmaterial_impexp material(qxstring("lonely"));
    const std::string lonely = dir + "/material.zmd";
    qxpropertywriter writer;
    ASSERT_TRUE(qxwriteproperties(writer, qxstring(lonely.c_str()), {qxtypeof<qxxglmaterial_impexp>(), &material},
                                  qxpropertymode_lzham, qxstring()));
    const gurdo::zmd_result r = gurdo::zmd_read(lonely.c_str());
    EXPECT_EQ(r.status, gurdo::zmd_status::notascene);
    EXPECT_EQ(r.message, "whole, but its root is a qxxglmaterial_impexp, not a scene");
}

// The first use, on a damaged file, from inside the caller's folder.
TEST_F(ZmdReader, PrintsNothingAndWritesNoLogFile) {
    writefile(dir + "/bad.zmd", "not a scene file");
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const gurdo::zmd_result r = gurdo::zmd_read("bad.zmd");
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    fs::current_path(before);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(out + err, "");
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"bad.zmd"});
    EXPECT_STREQ(gurdo::zmd_version(), QX_TEST_VERSION);
}

// Names in the modeller's own language: the library hands out the bytes
// the file stores, info prints them as they are, and dump writes the same
// bytes as the converter's .zmd.txt.
TEST_F(ZmdReader, NamesComeOutAsTheModelsBytes) {
    for (const convertertest::nativenames* n : {&convertertest::shiftjisnames, &convertertest::utf8names}) {
        SCOPED_TRACE(n->encoding);
        const std::string folder = dir + "/" + n->encoding;
        fs::create_directories(folder);
        writefile(folder + "/" + n->golem + "_normal.png", "normal");
        const std::string path = convert(folder, "model", convertertest::nativenamemodel(*n), "100");
        ASSERT_FALSE(path.empty());

        const gurdo::zmd_result r = gurdo::zmd_read(path.c_str());
        ASSERT_TRUE(r.ok()) << r.message;
        ASSERT_EQ(r.scene.materials.size(), 2u);
        EXPECT_EQ(r.scene.materials[0].name, n->tank);
        EXPECT_EQ(r.scene.materials[1].name, n->warship);
        ASSERT_EQ(r.scene.materials[0].textures.size(), 2u);
        EXPECT_EQ(r.scene.materials[0].textures[1].channel, "normal");
        EXPECT_EQ(r.scene.materials[0].textures[1].texture, n->golem + "_normal");
        ASSERT_EQ(r.scene.geometries.size(), 2u);
        EXPECT_EQ(r.scene.geometries[0].name, n->body);

        const std::string info = zmd("info " + quote(path)).output;
        for (const std::string& line :
             {"    0  " + n->tank + "  diffuse=" + n->golem + "_color  normal=" + n->golem + "_normal\n",
              "    1  " + n->warship + "  no textures\n", "  " + n->body + "\n"})
            EXPECT_NE(info.find(line), std::string::npos) << line << "\nin\n" << info;

        const std::string text = readfile(folder + "/model.zmd.txt");
        EXPECT_NE(text.find("[" + convertertest::unitsasutf8(n->tank) + "]"), std::string::npos);
        EXPECT_TRUE(zmd("dump " + quote(path)).output == text) << "dump differs from model.zmd.txt";
    }
}
