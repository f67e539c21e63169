// gurdo_zmd info, verify and dump on the converter's own output, on files
// written in the other modes and with a key, on damaged files and on
// command lines it must refuse. The sweeps themselves (every corpus model,
// every bit flip) run once, in the converter's and the reader's tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "gurdo_zmd_testing.h"
#include "jsonreader.h"
#include "reflection/qxproperties.h"
#include "reflection/qxtyperegistration.h"
#include "scene/qxxglexport.h"
#include "scenerewrite.h"

using namespace gurdotest;
namespace fs = std::filesystem;

namespace {

// A record no scene file holds, to stand for a root type the program does
// not know.
struct strangerecord {
    // Holds 7 in the one file written from this type, in RootsOfOtherTypes.
    uint32_t value = 0;
};

}  // namespace

// The specialization has to stand at global scope, so the unnamed namespace closes before it and
// opens again after it. It must also come ahead of the first qxtypeof<strangerecord>() call below.
// It registers the type in this test program; gurdo_zmd runs as a process of its own and does not
// get it.
template <>
const qxtypeinfo* qxtypeof<strangerecord>() {
    // A local static is built on the first call and lives until the program ends, so the returned
    // pointer stays valid and is the same on each call.
    static const qxtypedescriptor<strangerecord> type(
        qxht("gurdo_test_strange_record"), [](auto& r) { r.variable(qxht("value"), &strangerecord::value); });
    return &type;
}

namespace {

// Quotes just the program's path. The arguments go to the command line as they are, so a caller
// must quote each path itself; an empty string runs gurdo_zmd with no arguments.
runresult zmd(const std::string& arguments) { return run(quote(inspector) + " " + arguments); }

// One triangle: the smallest scene with every kind of block in it.
std::string trianglemqo() {
    // M(0) is the zero-based index of the single material. UV holds one pair for each corner:
    // (0,0), (1,0) and (0,1) for vertices 0, 1 and 2.
    return "Metasequoia Document\nFormat Text Ver 1.0\n"
           "Material 1 {\n\t\"m\" col(1 1 1 1) dif(0.8) amb(0.6) emi(0) spc(0) power(5)\n}\n"
           "Object \"tri\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t100 0 0\n\t\t0 100 0\n\t}\n"
           "\tface 1 {\n\t\t3 V(0 1 2) M(0) UV(0 0 1 0 0 1)\n\t}\n}\nEof\n";
}

// The cube with its first three faces on a textured material and the
// rest on an untextured one.
std::string twomaterialcube() {
    std::string mqo = cubemqo(30);
    // Must match the material block in cubemqo's text to the byte. If that text changes, find
    // gives npos and the replace below throws std::out_of_range.
    const std::string one = "Material 1 {\n\t\"grey\" col(0.8 0.8 0.8 1) dif(0.8) amb(0.6) emi(0) spc(0) power(5)\n}\n";
    // The order sets the indices that faces refer to: wood is M(0) and grey is M(1). The texture
    // path has a folder and an extension, both of which info is expected to leave out when it
    // prints diffuse=wood_color.
    const std::string two =
        "Material 2 {\n"
        "\t\"wood\" col(1 1 1 1) dif(0.8) amb(0.6) emi(0) spc(0) power(5) tex(\"tex/wood_color.png\")\n"
        "\t\"grey\" col(0.8 0.8 0.8 1) dif(0.8) amb(0.6) emi(0) spc(0) power(5)\n}\n";
    mqo.replace(mqo.find(one), one.size(), two);
    for (int face = 3; face < 6; ++face) {
        size_t at = 0;
        for (int k = 0; k <= face; ++k) at = mqo.find("M(0)", at + 1);
        mqo.replace(at, 4, "M(1)");
    }
    return mqo;
}

// Splits at line feeds and drops them. A line feed at the very end adds no empty line, so "a\nb\n"
// gives two entries and an empty text gives none; the tests rely on this to count report lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class GurdoZmd : public ::testing::Test {
protected:
    // Named after the running test, so tests do not share files. The initializer runs as the
    // fixture is constructed, when googletest has already set the current test.
    std::string dir =
        scratchdir(std::string("inspect.") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

}  // namespace

TEST_F(GurdoZmd, InfoDescribesFileAndScene) {
    // Has to be there before the conversion, which is expected to pick it up as the normal map of
    // wood_color although the model does not mention it. The content is no image, so the result
    // rests on the file's name.
    writefile(dir + "/wood_normal.png", "not really a picture");
    const std::string cube = convert(dir, "cube", twomaterialcube());
    ASSERT_FALSE(cube.empty());
    const runresult r = zmd("info " + quote(cube));
    ASSERT_EQ(r.exitcode, 0) << r.output;

    // Each piece is looked for by itself, so the order of the pieces is not checked. The cube
    // comes out as two geometries, one for each material: 18 + 18 = 36 vertices and 6 + 6 = 12
    // faces in the totals line.
    const std::string expected[] = {
        cube + "\n",
        "  status      whole\n",
        "  file size   " + std::to_string(fs::file_size(cube)) + " bytes\n",
        "  mode        1 (LZHAM)\n",
        "  root type   qxxglscene_impexp\n",
        "  materials   2\n",
        "    0  wood  diffuse=wood_color  normal=wood_normal\n",
        "    1  grey  no textures\n",
        "  geometries  2, 2 patches, 36 vertices, 12 faces\n",
        "    0  cube\n      patch 0  material 0, 18 vertices, 6 faces, format 8: position 3 normal 3 texcoord0 2\n",
        "    1  cube01\n      patch 0  material 1, 18 vertices, 6 faces, format 8: position 3 normal 3 texcoord0 2\n",
    };
    for (const std::string& e : expected) EXPECT_NE(r.output.find(e), std::string::npos) << e << "in\n" << r.output;
    // Sizes and checksums depend on the compressed bytes, so these two patterns check the form of
    // the lines and the "ok" marks, not the numbers.
    EXPECT_TRUE(std::regex_search(r.output, std::regex("  tree        [0-9]+ bytes, compressed to [0-9]+ bytes "
                                                       "\\([0-9]+\\.[0-9]%\\)\n")))
        << r.output;
    EXPECT_TRUE(
        std::regex_search(r.output, std::regex("  checksums   compressed [0-9a-f]{8} ok, tree [0-9a-f]{8} ok\n")))
        << r.output;

    // A damaged file among whole ones: described as far as it goes, exit 1.
    std::string bytes = readfile(cube);
    // Changes one bit near the end and leaves the length alone, so the damage has to be found from
    // the content and not from the file's size.
    bytes[bytes.size() - 20] ^= 1;
    writefile(dir + "/bad.zmd", bytes);
    const runresult mixed = zmd("info " + quote(cube) + " " + quote(dir + "/bad.zmd"));
    EXPECT_EQ(mixed.exitcode, 1);
    EXPECT_NE(mixed.output.find(dir + "/bad.zmd\n  status      damaged: "), std::string::npos) << mixed.output;
    EXPECT_NE(mixed.output.find("WRONG"), std::string::npos) << mixed.output;
}

// Every corpus model's read-back is checked in the converter's corpus test;
// here the command line on the converter's own fixtures.
TEST_F(GurdoZmd, DumpEqualsTheConvertersTextAndVerifyTakesManyFiles) {
    const struct {
        fs::path from;  // a folder to copy, with its probe files
        std::string name;
    } models[] = {
        {fs::path(QX_SOURCE_DIR) / "tests" / "converter" / "fixtures" / "small" / "input", "model"},
        {fs::path(QX_SOURCE_DIR) / "examples", "example"},
    };
    std::string all;
    for (const auto& m : models) {
        SCOPED_TRACE(m.from.string());
        const std::string work = dir + "/" + m.name;
        fs::create_directories(work);
        for (const auto& entry : fs::directory_iterator(m.from)) {
            if (entry.is_regular_file()) fs::copy_file(entry.path(), work + "/" + entry.path().filename().string());
        }
        const std::string zmdpath = convert(work, m.name, readfile(m.from / (m.name + ".mqo")), "100");
        ASSERT_FALSE(zmdpath.empty());
        const std::string text = readfile(work + "/" + m.name + ".zmd.txt");
        ASSERT_FALSE(text.empty());
        const runresult dumped = zmd("dump " + quote(zmdpath));
        EXPECT_EQ(dumped.exitcode, 0);
        EXPECT_TRUE(dumped.output == text) << "dump differs from " << m.name << ".zmd.txt";
        all += " " + quote(zmdpath);
    }
    const runresult verified = zmd("verify" + all);
    EXPECT_EQ(verified.exitcode, 0) << verified.output;
    EXPECT_EQ(lines(verified.output).size(), std::size(models));
    for (const std::string& line : lines(verified.output)) EXPECT_TRUE(line.ends_with(": whole")) << line;

    const std::string out = dir + "/out.txt";
    ASSERT_EQ(zmd("dump -o " + quote(out) + " " + quote(dir + "/example/example.zmd")).exitcode, 0);
    EXPECT_TRUE(readfile(out) == readfile(dir + "/example/example.zmd.txt"));
    EXPECT_EQ(zmd("dump -o " + quote(dir + "/no/such/out.txt") + " " + quote(dir + "/example/example.zmd")).exitcode,
              1);
}

// Rewrites one converted scene in further modes and expects each copy to dump to the same text the
// converter wrote beside the original.
TEST_F(GurdoZmd, OtherModesAndKeysReadTheSame) {
    const std::string cube = convert(dir, "cube", cubemqo(59.5));
    ASSERT_FALSE(cube.empty());
    const std::string text = readfile(dir + "/cube.zmd.txt");
    writefile(dir + "/sesame.key", "sesame\n");
    writefile(dir + "/accented.key", "s\xc3\xa9same");  // UTF-8, no line end
    writefile(dir + "/wrong.key", "open sesame\n");

    // The key and the key file differ in bytes on purpose. sesame.key ends in a line feed that is
    // not part of the key. accented.key spells its second letter as the two UTF-8 bytes c3 a9,
    // while the writer takes the single byte e9, so 7 bytes in the file must become a key of 6.
    const struct {
        const char* file;
        uint32_t mode;
        const char* key;      // as the writer takes it
        const char* keyfile;  // as gurdo_zmd is given it
        const char* modeline;
    } cases[] = {
        {"mode0.zmd", 0, "", nullptr, "  mode        0 (uncompressed)\n"},
        {"mode2.zmd", 2, "", nullptr, "  mode        2 (deflate)\n"},
        {"keyed1.zmd", 1, "sesame", "sesame.key", "  mode        1 (LZHAM), encrypted\n"},
        {"keyed2.zmd", 2, "s\xe9same", "accented.key", "  mode        2 (deflate), encrypted\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir + "/" + c.file;
        rewritescene(cube, path, c.mode, c.key);
        // Stays empty for the files without a key, so those run with no --key-file option at all.
        const std::string key = c.keyfile ? " --key-file " + quote(dir + "/" + c.keyfile) : "";
        const runresult dumped = zmd("dump " + quote(path) + key);
        EXPECT_EQ(dumped.exitcode, 0) << dumped.output;
        EXPECT_TRUE(dumped.output == text);
        EXPECT_EQ(zmd("verify " + quote(path) + key).exitcode, 0);
        const runresult info = zmd("info " + quote(path) + key);
        EXPECT_NE(info.output.find(c.modeline), std::string::npos) << info.output;
        // The checks below expect a refusal without the right key, which a file written without
        // one would not give.
        if (!c.keyfile) continue;

        const runresult nokey = zmd("verify " + quote(path));
        EXPECT_EQ(nokey.exitcode, 1);
        EXPECT_NE(nokey.output.find("use --key-file"), std::string::npos) << nokey.output;
        // The wrong key ends with the right one, "open sesame" against "sesame", so a match on
        // part of the key would show up here.
        EXPECT_EQ(zmd("verify " + quote(path) + " --key-file " + quote(dir + "/wrong.key")).exitcode, 1);
        EXPECT_EQ(zmd("preview " + quote(path) + " --key-file " + quote(dir + "/wrong.key")).exitcode, 1);
    }
}

// Every bit flip and every cut of a file is swept in the reader's damage
// tests; here what verify and dump make of a few: one line per file in the
// order given, exit 1 when any is damaged, and a flip in padding that passes
// with the same content.
TEST_F(GurdoZmd, DamagedFilesAreReportedPerFile) {
    const std::string small = convert(dir, "tri", trianglemqo());
    ASSERT_FALSE(small.empty());
    const std::string original = readfile(small);
    const std::string text = readfile(dir + "/tri.zmd.txt");
    ASSERT_GT(original.size(), 256u);

    // Works on a fresh copy each time, so the cases do not add up: each flipped file differs from
    // the original in exactly one bit.
    const auto flipped = [&](size_t byte) {
        std::string bytes = original;
        bytes[byte] ^= 0x10;
        return bytes;
    };
    // An empty file counts as damaged, not as unreadable, since it can be opened and read.
    // short.zmd lacks just its last byte, the smallest cut there is.
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"head.zmd", flipped(3), ": damaged: "},
        {"payload.zmd", flipped(260), ": damaged: "},
        {"empty.zmd", "", ": damaged: "},
        {"half.zmd", original.substr(0, original.size() / 2), ": damaged: "},
        {"short.zmd", original.substr(0, original.size() - 1), ": damaged: "},
        {"padding.zmd", flipped(180), ": whole"},
    };
    std::string names;
    for (const auto& c : cases) {
        writefile(dir + "/" + c.name, c.bytes);
        names += std::string(" ") + c.name;
    }
    // Run from inside the folder so that the files are given by bare name and each report line
    // starts with that name, as in "head.zmd: damaged: ". The whole file comes last, and the exit
    // code must still be 1.
    const runresult r = run("cd " + quote(dir) + " && " + quote(inspector) + " verify" + names);
    EXPECT_EQ(r.exitcode, 1);
    const std::vector<std::string> report = lines(r.output);
    // Must stop the test on a mismatch: the loop below uses the report's length to index cases.
    ASSERT_EQ(report.size(), std::size(cases)) << r.output;
    for (size_t k = 0; k < report.size(); ++k) {
        const std::string name = cases[k].name;
        EXPECT_TRUE(report[k].starts_with(name + cases[k].says)) << report[k];
    }
    const runresult padded = zmd("dump " + quote(dir + "/padding.zmd"));
    EXPECT_EQ(padded.exitcode, 0);
    EXPECT_TRUE(padded.output == text) << "a flip in padding changed the content";
    const runresult damaged = zmd("dump " + quote(dir + "/payload.zmd"));
    EXPECT_EQ(damaged.exitcode, 1);
    EXPECT_NE(damaged.output.find("damaged: "), std::string::npos) << damaged.output;
}

TEST_F(GurdoZmd, RootsOfOtherTypes) {
    // A known type that is not a scene: dumped and verified, not previewed.
    qxxglmaterial_impexp material(qxstring("lonely"));
    qxpropertywriter writer;
    const std::string materialfile = dir + "/material.zmd";
    // The root is passed as a type together with a pointer to the object, so a record other than a
    // scene can be written as a file of its own.
    ASSERT_TRUE(qxwriteproperties(writer, qxstring(materialfile.c_str()), {qxtypeof<qxxglmaterial_impexp>(), &material},
                                  1, qxstring()));
    const runresult dumped = zmd("dump " + quote(materialfile));
    EXPECT_EQ(dumped.exitcode, 0);
    // Compared whole, which also pins how empty content looks: an empty string keeps its line with
    // [] as the value, and an empty list still gets its opening and closing lines.
    EXPECT_EQ(dumped.output,
              "<[file][][]\n"
              "    <[qxxglmaterial_impexp][][]\n"
              "        <[string8][name][lonely]>\n"
              "        <[string8][shader_hint][]>\n"
              "        <[list_qx_qxtexture_index_pair_impexp][texture_list][]\n"
              "        >\n"
              "        <[list_qx_shader_fixed_uniform_impexp][uniform_list][]\n"
              "        >\n"
              "    >\n"
              ">\n");
    EXPECT_NE(zmd("info " + quote(materialfile)).output.find("  root type   qxxglmaterial_impexp\n"),
              std::string::npos);
    EXPECT_EQ(zmd("preview " + quote(materialfile)).exitcode, 1);

    // A type this program does not know: checked as far as possible.
    strangerecord strange{7};
    const std::string strangefile = dir + "/strange.zmd";
    ASSERT_TRUE(
        qxwriteproperties(writer, qxstring(strangefile.c_str()), {qxtypeof<strangerecord>(), &strange}, 0, qxstring()));
    // The file itself is sound, so verify succeeds but says how far its check went. Dump needs the
    // type's description to print anything and fails with exit 1.
    const runresult verified = zmd("verify " + quote(strangefile));
    EXPECT_EQ(verified.exitcode, 0);
    EXPECT_NE(verified.output.find("whole as far as can be told"), std::string::npos) << verified.output;
    EXPECT_EQ(zmd("dump " + quote(strangefile)).exitcode, 1);
}

TEST_F(GurdoZmd, CommandLineErrorsAndExitCodes) {
    const std::string cube = convert(dir, "cube", cubemqo(59.5));
    const struct {
        std::string arguments;
        int exitcode;
        const char* says;
    } cases[] = {
        {"", 2, "no command given (try 'gurdo_zmd help')"},
        {"--help", 0, "usage: gurdo_zmd COMMAND"},
        {"--version", 0, "gurdo_zmd "},
        {"frobnicate " + quote(cube), 2, "unknown command frobnicate (try 'gurdo_zmd help')"},
        {"info", 2, "no file given"},
        {"dump " + quote(cube) + " " + quote(cube), 2, "one file only"},
        {"verify " + quote(cube) + " --key sesame", 2, "verify: unknown option --key (try 'gurdo_zmd help verify')"},
        {"preview " + quote(cube) + " --size 0x600", 2, "--size"},
        {"preview " + quote(cube) + " --view sideways", 2, "--view"},
        {"verify " + quote(dir + "/missing.zmd"), 1, "unreadable"},
        {"dump " + quote(dir + "/missing.zmd"), 1, "unreadable"},
        {"verify " + quote(cube) + " --key-file " + quote(dir + "/missing.key"), 1, "cannot read key file"},
        {"verify " + quote(cube), 0, ": whole"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const runresult r = zmd(c.arguments);
        EXPECT_EQ(r.exitcode, c.exitcode) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    writefile(dir + "/empty.key", "\n");
    EXPECT_EQ(zmd("verify " + quote(cube) + " --key-file " + quote(dir + "/empty.key")).exitcode, 1);
}

// Each command's help names its own usage and an example, whichever of the
// three ways asks for it; a usage error is one line pointing at that help.
TEST_F(GurdoZmd, HelpPerCommandAndOneLineUsageErrors) {
    for (const char* command : {"info", "verify", "dump", "preview", "convert"}) {
        SCOPED_TRACE(command);
        const std::string usage = std::string("usage: gurdo_zmd ") + command;
        const std::string asked[] = {std::string("help ") + command, std::string(command) + " --help",
                                     std::string(command) + " -o x --help"};
        std::string first;
        for (const std::string& line : asked) {
            const runresult r = zmd(line);
            EXPECT_EQ(r.exitcode, 0) << line << "\n" << r.output;
            EXPECT_EQ(r.output.rfind(usage, 0), 0u) << line << "\n" << r.output;
            EXPECT_NE(r.output.find("example:\n  gurdo_zmd "), std::string::npos) << r.output;
            if (first.empty()) first = r.output;
            EXPECT_EQ(r.output, first) << line;
        }
    }
    EXPECT_EQ(zmd("help").output, zmd("--help").output);
    const struct {
        const char* arguments;
        const char* line;
    } errors[] = {
        {"help frobnicate", "gurdo_zmd: unknown command frobnicate (try 'gurdo_zmd help')\n"},
        {"help info verify", "gurdo_zmd: help takes one command at most (try 'gurdo_zmd help')\n"},
        {"convert -j 0 x.mqo",
         "gurdo_zmd: convert: -j wants a number of jobs, 1 to 4096; not 0 (try 'gurdo_zmd help convert')\n"},
        {"preview", "gurdo_zmd: preview: no file given (try 'gurdo_zmd help preview')\n"},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.arguments);
        const runresult r = zmd(e.arguments);
        EXPECT_EQ(r.exitcode, 2);
        EXPECT_EQ(r.output, e.line);
    }
}

// "-" is standard input for the reading commands and standard output for
// -o; a file named "-" is reached as ./-.
TEST_F(GurdoZmd, StandardInputAndOutput) {
    const std::string cube = convert(dir, "cube", cubemqo(59.5));
    const std::string text = readfile(dir + "/cube.zmd.txt");
    const std::string in = " < " + quote(cube);
    EXPECT_EQ(zmd("dump -" + in).output, text);
    EXPECT_EQ(zmd("dump -o - -" + in).output, text);
    EXPECT_EQ(zmd("verify -" + in).output, "-: whole\n");
    EXPECT_EQ(zmd("info -" + in).output, "-\n" + zmd("info " + quote(cube)).output.substr(cube.size() + 1));
    const runresult png = zmd("preview --size 64x48 -o - -" + in);
    EXPECT_EQ(png.exitcode, 0);
    EXPECT_EQ(png.output.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_FALSE(fs::exists(dir + "/-"));

    // ./- is a file of that name, for reading and for writing.
    fs::copy_file(cube, dir + "/-");
    EXPECT_EQ(run("cd " + quote(dir) + " && " + quote(inspector) + " verify ./- </dev/null").output, "./-: whole\n");
    EXPECT_EQ(run("cd " + quote(dir) + " && " + quote(inspector) + " dump -o ./-.txt ./-").exitcode, 0);
    EXPECT_EQ(readfile(dir + "/-.txt"), text);

    const struct {
        std::string arguments;
        int exitcode;
        const char* says;
    } cases[] = {
        {"verify - <&-", 1, "-: unreadable: cannot be read: an I/O error"},
        {"verify - < " + quote(dir), 1, "-: unreadable: cannot be read: a folder"},
        {"verify - < /dev/null", 1, "-: damaged"},
        {"dump - < /dev/null", 1, "gurdo_zmd: -: damaged"},
        {"verify --max-memory 1K -" + in, 1, "-: not checked: "},
        {"info - -" + in, 2, "- (standard input) given twice"},
        {"preview -" + in, 2, "preview of standard input needs -o"},
        {"convert -", 2, "convert reads model files, not standard input"},
        {"convert -o - " + quote(dir), 2, "-o of convert is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const runresult r = zmd(c.arguments);
        EXPECT_EQ(r.exitcode, c.exitcode) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

// info --json and verify --json: one document on standard output, valid
// JSON whatever the bytes of the names, with what the text form says.
TEST_F(GurdoZmd, InfoAndVerifyAsJson) {
    const std::string cube = convert(dir, "cube", twomaterialcube());
    ASSERT_FALSE(cube.empty());
    // A Latin-1 name, whose bytes are not UTF-8, and a damaged copy.
    const std::string odd = dir + "/caf\xe9.zmd";
    fs::copy_file(cube, odd);
    std::string bytes = readfile(cube);
    bytes[bytes.size() - 20] ^= 1;
    writefile(dir + "/bad.zmd", bytes);
    const std::string files = quote(odd) + " " + quote(dir + "/bad.zmd") + " " + quote(dir + "/missing.zmd");

    for (const char* command : {"info", "verify"}) {
        SCOPED_TRACE(command);
        const runresult r = run(quote(inspector) + " " + command + " --json " + files + " 2>/dev/null");
        EXPECT_EQ(r.exitcode, 1);
        bool ok = false;
        const json doc = parsejson(r.output, ok);
        ASSERT_TRUE(ok) << r.output;
        EXPECT_EQ(doc["tool"].string, "gurdo_zmd");
        EXPECT_EQ(doc["schema"].value, 1);
        ASSERT_EQ(doc["files"].items.size(), 3u);
        const json& first = doc["files"].items[0];
        // Written as \u00e9 (a raw 0xe9 would have failed the reader's UTF-8
        // check), which the reader turns back into the byte.
        EXPECT_EQ(first["path"].string, odd);
        EXPECT_EQ(first["path_bytes"].string.size(), 2 * odd.size());
        EXPECT_EQ(first["path_bytes"].string.substr(first["path_bytes"].string.size() - 10), "e92e7a6d64");
        EXPECT_EQ(first["state"].string, "whole");
        EXPECT_TRUE(first["whole"].flag);
        EXPECT_EQ(doc["files"].items[1]["state"].string, "damaged");
        EXPECT_EQ(doc["files"].items[2]["status"].string, "unreadable: cannot be read: no such file");
        EXPECT_EQ(doc["files"].items[2].members.count("path_bytes"), 0u);
        EXPECT_EQ(doc["totals"]["files"].value, 3);
        EXPECT_EQ(doc["totals"]["whole"].value, 1);
    }

    bool ok = false;
    const json doc = parsejson(zmd("info --json " + quote(cube)).output, ok);
    ASSERT_TRUE(ok);
    const json& f = doc["files"].items.at(0);
    EXPECT_EQ(f["file_bytes"].value, double(fs::file_size(cube)));
    EXPECT_EQ(f["mode_name"].string, "LZHAM");
    EXPECT_EQ(f["checksums"]["compressed"]["state"].string, "ok");
    EXPECT_EQ(f["checksums"]["tree"]["value"].string.size(), 8u);
    EXPECT_EQ(f["root_type"].string, "qxxglscene_impexp");
    ASSERT_EQ(f["materials"].items.size(), 2u);
    EXPECT_EQ(f["materials"].items[0]["name"].string, "wood");
    EXPECT_EQ(f["materials"].items[0]["textures"].items.at(0)["channel"].string, "diffuse");
    ASSERT_EQ(f["geometries"].items.size(), 2u);
    const json& patch = f["geometries"].items[1]["patches"].items.at(0);
    EXPECT_EQ(patch["material"].value, 1);
    EXPECT_EQ(patch["vertices"].value, 18);
    EXPECT_EQ(patch["triangles"].value, 6);
    EXPECT_EQ(patch["vertex_format"]["size"].value, 8);
    EXPECT_EQ(patch["vertex_format"]["attributes"]["texcoord0"].value, 2);
    // Half of the unit cube: three faces meet at one corner.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(std::abs(patch["bounds"]["min"].items.at(k).value), 0.5);
        EXPECT_EQ(std::abs(patch["bounds"]["max"].items.at(k).value), 0.5);
    }
    EXPECT_EQ(doc["totals"]["geometries"].value, 2);
    EXPECT_EQ(doc["totals"]["vertices"].value, 36);
    EXPECT_EQ(doc["totals"]["triangles"].value, 12);
}
