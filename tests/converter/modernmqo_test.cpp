// Files of current modeller versions: vertices in a binary BVertex chunk,
// and keyword groups glued to a material's quoted name.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "converter/mqoscan.h"
#include "tests/converter/converterrun.h"
#include "tests/converter/materialrows.h"
#include "tests/support/sharedskip.h"

namespace {

using namespace convertertest;

qxstring text(const std::string& s) { return qxstring(s.c_str(), s.size()); }

// ---- BVertex -------------------------------------------------------------

// Values whose bytes hold line ends, a closing brace and zero bytes, as
// binary data may; every one of them is used by a face.
const float vertexvalues[] = {
    1.5f,
    -2.25f,
    0.1f,
    std::bit_cast<float>(0x7D0A7D0Au),
    0.0f,
    std::bit_cast<float>(0x7D090A0Du),
    std::bit_cast<float>(0x0A0D7D00u),
    3.0f,
    -4.0f,
    -0.0f,
    1e-3f,
    7.0f,
};
// Three floats of vertexvalues make one vertex, so the two must change together; the faces below
// use the indices 0 to 3.
constexpr int vertexcount = 4;

// Writes the vertices as text that reads back to exactly the same floats, without which the two
// models could not convert to identical bytes.
std::string textvertices() {
    std::string out = "\tvertex " + std::to_string(vertexcount) + " {\r\n";
    for (int v = 0; v < vertexcount; ++v) {
        out += "\t\t";
        for (int k = 0; k < 3; ++k) {
            char number[32];
            // Without a precision, to_chars gives the shortest digits that restore the same float,
            // such as "0.1" for 0.1f. It writes no terminating zero, so the string is built up to
            // the returned end.
            const auto end = std::to_chars(number, number + sizeof number, vertexvalues[3 * v + k]).ptr;
            out += std::string(number, end) + (k < 2 ? " " : "\r\n");
        }
    }
    return out + "\t}\r\n";
}

// Puts the lowest byte first by shifting, whatever the byte order of the machine: 1.5f is
// 0x3FC00000 and becomes 00 00 C0 3F.
std::string floatbytes(const float* values, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t bits = std::bit_cast<uint32_t>(values[i]);
        for (int b = 0; b < 4; ++b) out += static_cast<char>((bits >> (8 * b)) & 0xFF);
    }
    return out;
}

// The same vertices as a BVertex chunk, with a binary and a text sub-chunk
// of the kind that is skipped.
std::string binaryvertices() {
    // Starts at the fourth value so that the skipped data also holds line ends and closing braces.
    // A reader that looked for those instead of skipping 16 bytes would lose its place.
    std::string weights = floatbytes(vertexvalues + 3, 4);  // 16 bytes, line ends inside
    // Each vertex takes 12 bytes, so the Vector line announces 48, and the data begins right after
    // its line end. The brace that closes "color" must not be taken for the end of the BVertex
    // chunk.
    return "\tBVertex " + std::to_string(vertexcount) + " {\r\n\t\tVector " + std::to_string(vertexcount) + " [" +
           std::to_string(12 * vertexcount) + "]\r\n" + floatbytes(vertexvalues, 3 * vertexcount) +
           "\r\n\t\tweit 4 [16]\r\n" + weights + "\r\n\t\tcolor 1 {\r\n\t\t\t0 0 0\r\n\t\t}\r\n\t}\r\n";
}

// Leaves the object open: a vertex chunk goes in between, and modelfaces closes the object.
const std::string modelhead =
    "Metasequoia Document\r\nFormat Text Ver 1.1\r\n\r\nMaterial 1 {\r\n\t\"m\" col(1 0.5 0.25 1)\r\n}\r\n"
    "Object \"o\" {\r\n\tfacet 59.5\r\n";
// A triangle and a quad, which becomes two triangles, so a full conversion has three triangles
// with nine corners.
const std::string modelfaces =
    "\tface 2 {\r\n\t\t3 V(0 1 2) M(0) UV(0 0 1 0 1 1)\r\n\t\t4 V(0 1 2 3) M(0) UV(0 0 1 0 1 1 0 1)\r\n\t}\r\n}\r\n"
    "Eof\r\n";

// The folder is kept so that a test can read the output files after the run.
struct converted {
    runresult run;
    std::string log;
    fs::path folder;
};

// The model head, then rest: the vertex chunk and whatever follows it.
converted convertvertices(const std::string& name, const std::string& rest) {
    // The name becomes part of the scratch folder's name, so two runs whose files are compared
    // need different names. A signal or error output fails the test for damaged input as well.
    // EXPECT is used because ASSERT cannot return from a function with a result.
    converted c;
    c.run = convertmodel("modern_" + name, modelhead + rest, &c.folder);
    c.log = logtext(c.run.console);
    EXPECT_EQ(c.run.signal, 0) << name;
    EXPECT_EQ(c.run.errors, "") << name;
    return c;
}

TEST(bvertex, ConvertsToTheSameBytesAsTextVertices) {
    const converted plain = convertvertices("textvertices", textvertices() + modelfaces);
    const converted binary = convertvertices("bvertex", binaryvertices() + modelfaces);
    EXPECT_EQ(plain.run.exitcode, 0);
    EXPECT_EQ(binary.run.exitcode, 0);
    EXPECT_NE(plain.log.find("object 00: (name=o)  verts=9  faces=3\n"), std::string::npos) << plain.log;
    // Times differ from run to run and are masked; everything else in the console text must match,
    // so the skipped sub-chunks may not leave a message.
    EXPECT_EQ(masktimes(binary.run.console), masktimes(plain.run.console));
    EXPECT_EQ(masktimes(readfile(binary.folder / "qx_mqo.log")), masktimes(readfile(plain.folder / "qx_mqo.log")));
    EXPECT_EQ(readfile(binary.folder / "model.zmd.txt"), readfile(plain.folder / "model.zmd.txt"));
    EXPECT_EQ(readfile(binary.folder / "model.zmd"), readfile(plain.folder / "model.zmd"));
}

// A wrong size or count costs the object its vertices but lets reading go on to the faces, which
// are then reported as lost. A chunk that runs past the end of the file gives one error and no
// face is reached.
TEST(bvertex, DamagedChunksAreReportedAndLeaveNoVertices) {
    const std::string data = floatbytes(vertexvalues, 3 * vertexcount);
    // Starts with the brace that closes the BVertex chunk, so a row that uses it shows whether the
    // reader is still in step after the damage.
    const std::string facesafter = "\r\n\t}\r\n" + modelfaces;
    const std::string missing = "ERROR:  (object 'o': 2 faces refer to missing vertices and were skipped)\n";
    struct row {
        const char* name;
        std::string rest;
        std::vector<std::string> lines;
        // 1 when faces follow, all of which are then lost; 0 when the file
        // ends inside the chunk, so no face is ever read
        int exitcode = 1;
    };
    // The missing bytes are the announced size less what is there: 48 - 20 = 28, and 1000 - 48 =
    // 952 for the sub-chunk. The huge size does not fit 32 bits. In "sizenot12n" the data is cut
    // to the announced 47 bytes, so the faces after it are still found. In "unbalanced" three
    // braces are open: the chunk's own closing brace ends "x", the object's ends "color", and
    // BVertex stays open.
    const row rows[] = {
        {"pastend",
         "\tBVertex 4 {\r\n\t\tVector 4 [48]\r\n" + data.substr(0, 20),
         {"ERROR:  (mqo file ended inside a BVertex chunk: 28 of 48 bytes missing)\n"},
         0},
        {"hugepastend",
         "\tBVertex 2000000000 {\r\n\t\tVector 2000000000 [24000000000]\r\n" + data,
         {"ERROR:  (mqo file ended inside a BVertex chunk: 23999999952 of 24000000000 bytes missing)\n"},
         0},
        {"sizenot12n",
         "\tBVertex 4 {\r\n\t\tVector 4 [47]\r\n" + data.substr(0, 47) + facesafter,
         {"ERROR:  (object 'o': BVertex data of 47 bytes does not hold 4 vertices)\n", missing}},
        {"countsdiffer",
         "\tBVertex 4 {\r\n\t\tVector 3 [48]\r\n" + data + facesafter,
         {"ERROR:  (object 'o': BVertex data of 48 bytes does not hold 4 vertices)\n", missing}},
        {"negativecount",
         "\tBVertex -4 {\r\n\t\tVector -4 [48]\r\n" + data + facesafter,
         {"ERROR:  (object 'o': BVertex data of 48 bytes does not hold -4 vertices)\n", missing}},
        {"nosize",
         "\tBVertex 4 {\r\n\t\tVector 4" + facesafter,
         {"ERROR:  (object 'o': BVertex data of 0 bytes does not hold 4 vertices)\n", missing}},
        {"novectorline",
         "\tBVertex 4 {\r\n" + facesafter.substr(2),
         {"ERROR:  (object 'o': BVertex chunk without a Vector line)\n", missing}},
        {"subchunkpastend",
         "\tBVertex 4 {\r\n\t\tVector 4 [48]\r\n" + data + "\r\n\t\tweit 4 [1000]\r\n" + data,
         {"ERROR:  (mqo file ended inside a BVertex chunk: 952 of 1000 bytes missing)\n"},
         0},
        // sub-chunks that never close take the rest of the file with them
        {"unbalanced",
         "\tBVertex 4 {\r\n\t\tVector 4 [48]\r\n" + data + "\r\n\t\tcolor 1 {\r\n\t\t\tx {" + facesafter,
         {"ERROR:  (mqo file ended inside a BVertex chunk: its closing brace is missing)\n"},
         0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const converted c = convertvertices(r.name, r.rest);
        EXPECT_EQ(c.run.exitcode, r.exitcode);
        // The lines are joined before the search, so they must follow each other directly in the
        // log, in this order.
        std::string expected;
        for (const std::string& line : r.lines) expected += line;
        EXPECT_NE(c.log.find(expected), std::string::npos) << c.log;
        // Even a damaged model is exported to the end, including the rows that expect exit code 1.
        EXPECT_NE(c.log.find("done exporting"), std::string::npos);
    }
}

TEST(bvertex, CorpusModelReadsLikeItsTextTwin) {
    const fs::path corpus = fs::path(QX_SHARED_DIR) / "mqo-corpus";
    const fs::path text = corpus / "bmqo_single_object.mqo", binary = corpus / "bmqo_single_object_with_bvertex.mqo";
    QX_SKIP_WITHOUT_SHARED(fs::exists(text) && fs::exists(binary)) << "no corpus at " << corpus;
    const runresult a = convertmodel("modern_corpustext", readfile(text));
    const runresult b = convertmodel("modern_corpusbvertex", readfile(binary));
    EXPECT_EQ(masktimes(b.console), masktimes(a.console));
    EXPECT_EQ(logtext(b.console).find("missing vertices"), std::string::npos);
    EXPECT_EQ(readfile(scratchpath("modern_corpusbvertex") / "model.zmd.txt"),
              readfile(scratchpath("modern_corpustext") / "model.zmd.txt"));
}

// A size counts only as digits in brackets at the end of the line, with nothing but blanks or tabs
// after it.
TEST(bvertex, BinarySizeAtTheLineEnd) {
    struct row {
        const char* line;
        bool found;
        uint64_t bytes;
    };
    // "[0]" is found with the value 0, which differs from not found. A number too large for 64
    // bits gives UINT64_MAX instead of wrapping to a small size that might look valid.
    const row rows[] = {
        {"\t\tVector 8 [96]", true, 96},
        {"\t\tVector 8 [96] \t", true, 96},
        {"[0]", true, 0},
        {"weit 1 [99999999999999999999999]", true, UINT64_MAX},
        {"Vector 8 96]", false, 0},
        {"Vector 8 []", false, 0},
        {"Vector 8 [96] x", false, 0},
        {"Vector 8 [9a6]", false, 0},
        {"Vector 8 [-96]", false, 0},
        {"]", false, 0},
        {"", false, 0},
    };
    for (const row& r : rows) {
        uint64_t bytes = 0;
        EXPECT_EQ(mqoreadbinarysize(text(r.line), bytes), r.found) << r.line;
        // The value is compared only for a found size; what bytes holds otherwise is left open.
        if (r.found) {
            EXPECT_EQ(bytes, r.bytes) << r.line;
        }
    }
}

// ---- keyword groups glued to the name ------------------------------------

TEST(gluedgroups, UnknownGroupRightAfterTheQuotedNameIsBlanked) {
    // Blanking "vcol(1)" lets the later col be read, hence 0.5 0.25 1. The second row has two
    // groups glued in a row. In the third, the quoted ")" does not end the group, and the
    // parentheses inside the name stay. In the last row the glued col is not read, so the colour
    // remains 1 1 1.
    const materialrow rows[] = {
        {"\t\"m\"vcol(1) col(0.5 0.25 1 1) dif(1) amb(1) emi(1) spc(1) power(1) tex(\"t.png\")", "m", 0.5f, 0.25f, 1,
         "t"},
        {"\"left arm\"vcol(1)dbls(1) shader(3) col(0.5 0.25 1 1) dif(1)", "left arm", 0.5f, 0.25f, 1, ""},
        {"\"a(b)\"proj_type(\")\") col(0.5 0.25 1 1)", "a(b)", 0.5f, 0.25f, 1, ""},
        // a glued group the scan knows is not blanked, and the line reads as it always did
        {"\"m\"col(0.5 0.25 1 1)", "m", 1, 1, 1, ""},
    };
    expectmateriallines(rows);
}

}  // namespace
