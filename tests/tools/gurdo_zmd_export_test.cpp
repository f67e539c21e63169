// gurdo_zmd export on scenes made by the converter: the two forms hold the
// same document, and a file that dump refuses is refused with the same
// words and exit code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "gurdo_zmd_testing.h"
#include "scenerewrite.h"

using namespace gurdotest;
namespace fs = std::filesystem;

namespace {

runresult zmd(const std::string& arguments) { return run(quote(inspector) + " " + arguments); }

uint32_t word(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

class GurdoZmdExport : public ::testing::Test {
protected:
    std::string dir =
        scratchdir(std::string("export.") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

}  // namespace

TEST_F(GurdoZmdExport, BinaryAndTextFormsHoldTheSameDocument) {
    const std::string cube = convert(dir, "cube", cubemqo(30));
    ASSERT_FALSE(cube.empty());
    const runresult glb = zmd("export " + quote(cube));
    ASSERT_EQ(glb.exitcode, 0) << glb.output;
    EXPECT_EQ(glb.output, dir + "/cube.glb\n");
    const std::string bytes = readfile(dir + "/cube.glb");
    ASSERT_GT(bytes.size(), 28u);
    EXPECT_EQ(bytes.substr(0, 4), "glTF");
    EXPECT_EQ(word(bytes, 4), 2u);
    EXPECT_EQ(word(bytes, 8), bytes.size());
    const uint32_t jsonsize = word(bytes, 12);
    EXPECT_EQ(bytes.substr(16, 4), "JSON");
    ASSERT_EQ(jsonsize % 4, 0u);
    ASSERT_LE(20 + jsonsize + 8, bytes.size());
    std::string json = bytes.substr(20, jsonsize);
    EXPECT_EQ(bytes.substr(20 + jsonsize + 4, 4), std::string("BIN\0", 4));
    const std::string bin = bytes.substr(20 + jsonsize + 8, word(bytes, 20 + jsonsize));
    EXPECT_EQ(20 + jsonsize + 8 + bin.size(), bytes.size());
    EXPECT_NE(json.find("\"generator\":\"gurdo_zmd " QX_TEST_VERSION "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"name\":\"cube\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"name\":\"grey\""), std::string::npos) << json;

    // --gltf, or an output named .gltf: the same JSON, with the buffer in a
    // file of its own beside it.
    fs::create_directories(dir + "/out");
    const struct {
        std::string arguments;
        std::string gltf;
        std::string bin;
    } forms[] = {
        {"--gltf", dir + "/cube.gltf", dir + "/cube.bin"},
        {"-o " + quote(dir + "/out/named.gltf"), dir + "/out/named.gltf", dir + "/out/named.bin"},
        {"--gltf -o " + quote(dir + "/out/other"), dir + "/out/other", dir + "/out/other.bin"},
    };
    while (!json.empty() && json.back() == ' ') json.pop_back();
    for (const auto& f : forms) {
        SCOPED_TRACE(f.arguments);
        const runresult r = zmd("export " + f.arguments + " " + quote(cube));
        ASSERT_EQ(r.exitcode, 0) << r.output;
        EXPECT_EQ(r.output, f.gltf + "\n");
        EXPECT_TRUE(readfile(f.bin) == bin);
        const std::string name = fs::path(f.bin).filename().string();
        std::string withuri = json;
        const std::string length = "\"byteLength\":" + std::to_string(bin.size());
        withuri.insert(withuri.rfind(length) + length.size(), ",\"uri\":\"" + name + "\"");
        EXPECT_EQ(readfile(f.gltf), withuri);
    }
}

TEST_F(GurdoZmdExport, RefusesWhatDumpRefusesInTheSameWords) {
    const std::string cube = convert(dir, "cube", cubemqo(30));
    ASSERT_FALSE(cube.empty());
    const std::string original = readfile(cube);
    writefile(dir + "/cut.zmd", original.substr(0, original.size() / 2));
    std::string flipped = original;
    flipped[300] ^= 0x10;
    writefile(dir + "/flipped.zmd", flipped);
    rewritescene(cube, dir + "/keyed.zmd", 1, "sesame");
    writefile(dir + "/wrong.key", "open sesame\n");
    const struct {
        const char* file;
        std::string options;
    } cases[] = {
        {"cut.zmd", ""},
        {"flipped.zmd", ""},
        {"keyed.zmd", ""},
        {"keyed.zmd", "--key-file " + quote(dir + "/wrong.key")},
        {"cube.zmd", "--max-memory 64K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.options);
        const std::string path = quote(dir + "/" + c.file);
        const runresult dumped = zmd("dump " + c.options + " " + path);
        const runresult exported = zmd("export " + c.options + " -o " + quote(dir + "/out.glb") + " " + path);
        EXPECT_EQ(dumped.exitcode, 1);
        EXPECT_EQ(exported.exitcode, 1);
        std::string expected = dumped.output;
        const size_t verdict = expected.find("not dumped");
        if (verdict != std::string::npos) expected.replace(verdict, 10, "not exported");
        EXPECT_EQ(exported.output, expected);
        EXPECT_FALSE(fs::exists(dir + "/out.glb"));
    }
    const runresult keyed = zmd("export --key-file " + quote(dir + "/key") + " " + quote(dir + "/keyed.zmd"));
    EXPECT_EQ(keyed.exitcode, 1);
    writefile(dir + "/key", "sesame\n");
    EXPECT_EQ(zmd("export --key-file " + quote(dir + "/key") + " " + quote(dir + "/keyed.zmd")).exitcode, 0);
    EXPECT_EQ(zmd("export " + quote(cube)).exitcode, 0);
    EXPECT_TRUE(readfile(dir + "/keyed.glb") == readfile(dir + "/cube.glb")) << "the key changes nothing in the scene";
}

// Standard input and output: the .glb and the page come out as the files
// would; the text form (two files) and a nameless output of standard input
// are usage errors.
TEST_F(GurdoZmdExport, StandardStreamsGiveTheFilesBytes) {
    const std::string cube = convert(dir, "cube", cubemqo(30));
    ASSERT_FALSE(cube.empty());
    ASSERT_EQ(zmd("export " + quote(cube)).exitcode, 0);
    const runresult piped = zmd("export - -o - < " + quote(cube) + " > " + quote(dir + "/piped.glb"));
    ASSERT_EQ(piped.exitcode, 0) << piped.output;
    EXPECT_TRUE(readfile(dir + "/piped.glb") == readfile(dir + "/cube.glb"));
    EXPECT_EQ(zmd("export --gltf -o - " + quote(cube)).exitcode, 2);
    EXPECT_EQ(zmd("export - < " + quote(cube)).exitcode, 2);
    EXPECT_EQ(zmd("view - < " + quote(cube)).exitcode, 2);
    EXPECT_FALSE(fs::exists(dir + "/-"));
}
