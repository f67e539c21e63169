// The glTF validator on gurdo_zmd export's documents: no error and no
// warning, and its counts of vertices and triangles equal info's. The
// validator comes from npm (scripts/deps.sh gltf); without it, or without
// node, the test skips.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "gurdo_zmd_testing.h"
#include "tests/support/shareddata.h"
#include "tests/support/sharedskip.h"
#include "tests/support/testenvironment.h"

using namespace gurdotest;
namespace fs = std::filesystem;

namespace {

const std::string validatordir = QX_NPM_DIR "/node_modules/gltf-validator";
const std::string validatescript = QX_SOURCE_DIR "/tests/tools/gltf_validate.mjs";

bool havevalidator() { return fs::exists(validatordir + "/package.json") && run("node --version").exitcode == 0; }

struct verdict {
    std::string errors, warnings, vertices, triangles;
};

// The validator's line for each file, by the file's name.
std::map<std::string, verdict> validate(const std::string& dir, const std::vector<std::string>& files) {
    std::string names;
    for (const std::string& f : files) names += " " + quote(f);
    const runresult r =
        run("cd " + quote(dir) + " && node " + quote(validatescript) + " " + quote(validatordir) + names);
    EXPECT_EQ(r.exitcode, 0) << r.output;
    std::map<std::string, verdict> out;
    const std::regex line(R"((\S+) errors (\S+) warnings (\S+) vertices (\S+) triangles (\S+))");
    std::istringstream in(r.output);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line))
            out[m[1]] = {m[2], m[3], m[4], m[5]};
        else if (!text.empty())
            ADD_FAILURE() << text;  // an error's or a warning's message
    }
    return out;
}

// info's counts: "geometries  G, P patches, V vertices, F faces".
bool infocounts(const std::string& zmd, std::string& vertices, std::string& triangles) {
    const runresult r = run(quote(inspector) + " info " + quote(zmd));
    std::smatch m;
    if (!std::regex_search(r.output, m, std::regex(R"(geometries  \d+, \d+ patches, (\d+) vertices, (\d+) faces)")))
        return false;
    vertices = m[1];
    triangles = m[2];
    return true;
}

}  // namespace

TEST(GltfValidator, CorpusModelsExportWithoutErrorOrWarning) {
    if (!havevalidator()) GTEST_SKIP() << "no glTF validator in " << validatordir << " (scripts/deps.sh gltf)";
    const fs::path corpus = qxtest::mqocorpusdir();
    QX_SKIP_WITHOUT_SHARED(fs::is_directory(corpus)) << "no corpus at " << corpus;
    const std::string dir = scratchdir("gltfvalidator_corpus");
    run(quote(inspector) + " convert --quiet -j 4 -o " + quote(dir) + " " + quote(corpus.string()));

    std::vector<std::string> files;
    std::map<std::string, std::pair<std::string, std::string>> expected;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".zmd") continue;
        std::string vertices, triangles;
        ASSERT_TRUE(infocounts(e.path().string(), vertices, triangles)) << e.path();
        const std::string name = e.path().stem().string();
        // Both forms of every model; the text form's buffer is a file the
        // validator reads too.
        for (const char* form : {".glb", ".gltf"}) {
            const runresult r =
                run(quote(inspector) + " export -o " + quote(dir + "/" + name + form) + " " + quote(e.path().string()));
            ASSERT_EQ(r.exitcode, 0) << r.output;
            files.push_back(name + form);
            expected[name + form] = {vertices, triangles};
        }
    }
    ASSERT_GE(files.size(), 20u) << "the corpus converted to too few scenes";
    const std::map<std::string, verdict> found = validate(dir, files);
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        const auto v = found.find(f);
        ASSERT_NE(v, found.end());
        EXPECT_EQ(v->second.errors, "0");
        EXPECT_EQ(v->second.warnings, "0");
        EXPECT_EQ(v->second.vertices, expected[f].first);
        EXPECT_EQ(v->second.triangles, expected[f].second);
    }
}

// A texture beside the scene is an image the validator opens and checks.
TEST(GltfValidator, TexturedSceneWithItsImage) {
    if (!havevalidator()) GTEST_SKIP() << "no glTF validator in " << validatordir << " (scripts/deps.sh gltf)";
    const std::string dir = scratchdir("gltfvalidator_texture");
    std::string mqo = cubemqo(30);
    const std::string plain = "power(5)\n}\n";
    mqo.replace(mqo.find(plain), plain.size(), "power(5) tex(\"wood.png\")\n}\n");
    const std::string cube = convert(dir, "cube", mqo);
    ASSERT_FALSE(cube.empty());
    // Any real PNG serves as the picture: the cube's own preview.
    ASSERT_EQ(
        run(quote(inspector) + " preview --size 32x32 -o " + quote(dir + "/wood.png") + " " + quote(cube)).exitcode, 0);
    fs::create_directories(dir + "/out");
    for (const char* output : {"cube.glb", "out/cube.gltf"}) {
        const runresult r = run(quote(inspector) + " export -o " + quote(dir + "/" + output) + " " + quote(cube));
        ASSERT_EQ(r.exitcode, 0) << r.output;
        EXPECT_NE(
            readfile(dir + "/" + output).find(output[0] == 'o' ? "\"uri\":\"../wood.png\"" : "\"uri\":\"wood.png\""),
            std::string::npos);
    }
    const std::map<std::string, verdict> found = validate(dir, {"cube.glb", "out/cube.gltf"});
    for (const char* f : {"cube.glb", "out/cube.gltf"}) {
        SCOPED_TRACE(f);
        ASSERT_EQ(found.count(f), 1u);
        EXPECT_EQ(found.at(f).errors, "0");
        EXPECT_EQ(found.at(f).warnings, "0");
        EXPECT_EQ(found.at(f).triangles, "12");
    }
}
