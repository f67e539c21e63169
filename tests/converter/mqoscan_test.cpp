// The MQO reader's line handling: scan copy, keyword-group removal, quoted
// spans and the reading of each kind of line.
#include "converter/mqoscan.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/converter/materialrows.h"
#include "tests/support/logtext.h"

namespace {

qxstring text(const std::string& s) { return qxstring(s.c_str(), s.size()); }

using convertertest::expectmateriallines;
using convertertest::materialrow;
using qxtest::narrowed;

TEST(mqoscan, ScanCopyNarrowsAndStopsAt2047Units) {
    qxstring line = text(std::string(3000, 'a'));
    line[5] = 0x0080;  // a byte of 128 or more
    line[6] = 0x0100;
    mqoscancopy copy;
    std::memset(copy.text, 'x', sizeof copy.text);
    mqomakescancopy(line, copy);
    EXPECT_EQ(copy.text[4], 'a');
    EXPECT_EQ(copy.text[5], '?');
    EXPECT_EQ(copy.text[6], '?');
    EXPECT_EQ(copy.text[2046], 'a');
    EXPECT_EQ(copy.text[2047], 0);
}

TEST(mqoscan, UnknownGroupsBecomeBlanksOfTheSameLength) {
    struct row {
        const char* line;
        const char* expected;
    };
    const row rows[] = {
        {"\"m\" vcol(1) col(1 1 1 1)", "\"m\"         col(1 1 1 1)"},
        // nested parentheses, and a ')' inside quotes does not close the group
        {"\"m\" a_1(x (y) \")\" z) tex(\"t\")", "\"m\"                  tex(\"t\")"},
        // a group without its ')' runs to the end of the line
        {"\"m\" col(1) bump(1 2", "\"m\" col(1)         "},
        // unknown groups inside a known one go too; the known one stays
        {"\"m\" col(1 x(5) 1)", "\"m\" col(1      1)"},
        // keywords inside quotes are not keywords
        {"\"m\" tex(\"bump(1).png\") \"vcol(1)\"", "\"m\" tex(\"bump(1).png\") \"vcol(1)\""},
        // case matters, and a keyword must touch its '('
        {"\"m\" Col(1) col (2)", "\"m\"        col (2)"},
        // a keyword is the whole run: xcol is not col
        {"\"m\" xcol(1) col(2)", "\"m\"         col(2)"},
    };
    for (const row& r : rows) {
        qxstring line = text(r.line);
        mqoblankunknowngroups(line, mqotokenend(line, 0));
        EXPECT_EQ(narrowed(line), r.expected) << r.line;
    }
}

TEST(mqoscan, RemovalStartsAfterTheNameToken) {
    qxstring line = text("\"a(b) c(d)\" foo(1) col(1)");
    mqoblankunknowngroups(line, mqotokenend(line, 0));
    EXPECT_EQ(narrowed(line), "\"a(b) c(d)\"        col(1)");
    qxstring plain = text("name(1) foo(1)");
    mqoblankunknowngroups(plain, mqotokenend(plain, 0));
    EXPECT_EQ(narrowed(plain), "name(1)       ");
}

TEST(mqoscan, QuotedSpansMustCloseWithinTheScannedUnits) {
    const std::string inside = "\"" + std::string(2040, 'a') + "\"";
    EXPECT_TRUE(mqofindquotedspan(text(inside), 0).found);
    const std::string outside = "\"" + std::string(2046, 'a') + "\"";
    EXPECT_FALSE(mqofindquotedspan(text(outside), 0).found);
    EXPECT_FALSE(mqofindquotedspan(text("\"abc"), 0).found);
    EXPECT_FALSE(mqofindquotedspan(text("abc\""), 0).found);
}

TEST(mqoscan, MaterialLines) {
    const materialrow rows[] = {
        // the old format
        {"\t\"mat1\" shader(3) col(1.000 0.282 0.298 0.762) dif(0.863) amb(0.625) emi(0.325) spc(0.325) "
         "power(3.75) tex(\"tex/wood_color.png\")",
         "mat1", 1.0f, 0.282f, 0.298f, "wood_color"},
        {"\"m\" col(0.1 0.2 0.3 1) dif(1) amb(1) emi(1) spc(1) power(1)", "m", 0.1f, 0.2f, 0.3f, ""},
        // a directory with back slashes and a name with two dots
        {"\"m\" shader(3) col(1 1 1 1) dif(1) amb(1) emi(1) spc(1) power(1) tex(\"C:\\img\\a.b.png\")", "m", 1, 1, 1,
         "a.b"},
        // tex not touching its parenthesis gives no texture
        {"\"m\" col(0.5 0.5 0.5 1) dif(1) amb(1) emi(1) spc(1) power(1) tex (\"t.png\")", "m", 0.5f, 0.5f, 0.5f, ""},
        // no token at all
        {"", "", 1, 1, 1, ""},
        {"   ", "", 1, 1, 1, ""},
        // bytes of 128 or more narrow to '?', as the log shows them
        {"\"\xe8\xb5\xa4\" col(0.5 0.5 0.5 1)", "???", 0.5f, 0.5f, 0.5f, ""},
    };
    expectmateriallines(rows);
}

TEST(mqoscan, CurrentModellerMaterialLineReadsLikeTheOldOne) {
    const char* old =
        "\t\"mat1\" shader(3) col(1.000 0.282 0.298 0.762) dif(0.863) amb(0.625) emi(0.325) spc(0.325) power(3.75) "
        "tex(\"texture.png\")";
    const char* current =
        "\t\"mat1\" shader(3) vcol(1) dbls(1) col(1.000 0.282 0.298 0.762) dif(0.863) amb(0.625) emi(0.325) "
        "spc(0.325) power(3.75) reflect(0.188) refract(1.300) tex(\"texture.png\") bump(\"b.png\") aplane(\"a.png\") "
        "proj_type(1) proj_pos(0.000 0.000 0.000) proj_scale(100.000 100.000 100.000) proj_angle(0.000 0.000 0.000)";
    const mqomaterialline a = mqoreadmaterialline(text(old));
    const mqomaterialline b = mqoreadmaterialline(text(current));
    EXPECT_EQ(narrowed(b.name), "mat1");
    EXPECT_EQ(b.red, a.red);
    EXPECT_EQ(b.green, a.green);
    EXPECT_EQ(b.blue, a.blue);
    EXPECT_EQ(b.alpha, a.alpha);
    EXPECT_EQ(narrowed(b.texture), "texture");
    EXPECT_EQ(narrowed(a.texture), "texture");
}

TEST(mqoscan, QuotedNamesAndPathsKeepBlanksAndParentheses) {
    const materialrow rows[] = {
        {"\"left arm\" col(0.5 0.25 1 1) dif(1) amb(1) emi(1) spc(1) power(1) tex(\"my tex/wood (old).png\")",
         "left arm", 0.5f, 0.25f, 1, "wood (old)"},
        {"\"arm (left)\" shader(3) col(0.5 0.25 1 1) dif(1) amb(1) emi(1) spc(1) power(1) tex(\"a(1).png\")",
         "arm (left)", 0.5f, 0.25f, 1, "a(1)"},
        // text right after the closing quote is part of the token, not of the name
        {"\"abc\"xyz col(0.5 0.5 0.5 1)", "abc", 0.5f, 0.5f, 0.5f, ""},
        // a blank after tex( leaves the plain reading
        {"\"m\" col(1 1 1 1) dif(1) amb(1) emi(1) spc(1) power(1) tex( \"a b.png\")", "m", 1, 1, 1, ""},
    };
    expectmateriallines(rows);
}

TEST(mqoscan, ObjectNames) {
    const std::pair<const char*, const char*> rows[] = {
        {"Object \"obj1\" {", "obj1"},
        {"Object \"left arm\" {", "left arm"},
        {"Object \"a (b)\" {", "a (b)"},
        {"Object obj {", "b"},  // the plain rule drops a last and a first character
        {"Object", ""},
        {"Object \"\xff\" {", "?"},
    };
    for (const auto& [line, name] : rows) EXPECT_EQ(narrowed(mqoreadobjectname(text(line))), name) << line;
}

// The units of a name as bytes; a unit of 256 or more (which no line
// holds) shows as '#'.
std::string unitbytes(const qxstring& s) {
    std::string out;
    for (uint64_t i = 0; i < s.length(); ++i) out += s[i] < 256 ? static_cast<char>(s[i]) : '#';
    return out;
}

// Names and paths are the line's own units where the scan found them, by
// whichever way the line is read; the numbers read as they always did.
TEST(mqoscan, NamesAndPathsKeepTheirBytes) {
    struct row {
        std::string line, name, texture;
        float red;
    };
    const row materials[] = {
        // quoted name and path (Shift-JIS, whose second bytes may be ASCII)
        {"\t\"\x90\xed\x8e\xd4\" shader(3) col(0.5 1 1 1) dif(1) amb(1) emi(1) spc(1) power(1) "
         "tex(\"tex\\\x83S\x81[_color.png\")",
         "\x90\xed\x8e\xd4", "\x83S\x81[_color", 0.5f},
        // UTF-8, the old format without shader
        {"\"\xe6\x88\xa6\xe8\xbb\x8a\" col(0.25 1 1 1) dif(1) amb(1) emi(1) spc(1) power(1) tex(\"\xe2\x98\xba.bmp\")",
         "\xe6\x88\xa6\xe8\xbb\x8a", "\xe2\x98\xba", 0.25f},
        // no quotes: the plain rule drops the first and the last byte
        {"\x90\xed\x8e\xd4 col(0.75 1 1 1)", "\xed\x8e", "", 0.75f},
        // a path whose quote never closes comes from the scan's token
        {"\"m\" col(1 1 1 1) dif(1) amb(1) emi(1) spc(1) power(1) tex(\"d/\xe9t\xe9.png", "m", "\xe9t\xe9", 1.0f},
    };
    for (const row& r : materials) {
        const mqomaterialline m = mqoreadmaterialline(text(r.line));
        EXPECT_EQ(unitbytes(m.name), r.name) << r.line;
        EXPECT_EQ(unitbytes(m.texture), r.texture) << r.line;
        EXPECT_EQ(m.red, r.red) << r.line;
    }
    const std::pair<std::string, std::string> objects[] = {
        {"Object \"\x8e\xd4\x91\xcc\" {", "\x8e\xd4\x91\xcc"},
        {"Object \"\xe8\xbb\x8a \xe4\xbd\x93\" {", "\xe8\xbb\x8a \xe4\xbd\x93"},
        {"Object \xff\x8e\xd4\xfe {", "\x8e\xd4"},
        {"  Object\t\"\x80\"", "\x80"},
    };
    for (const auto& [line, name] : objects) EXPECT_EQ(unitbytes(mqoreadobjectname(text(line))), name) << line;
}

TEST(mqoscan, CountsFacetAndVertices) {
    EXPECT_EQ(mqoreadcount(text("\tvertex 8 {")), 8);
    EXPECT_EQ(mqoreadcount(text("Material 2 {")), 2);
    EXPECT_EQ(mqoreadcount(text("face x")), 0);
    EXPECT_EQ(mqoreadcount(text("face -3")), -3);

    // 59.5 degrees in radians, multiplied in 32 bits: 1.03847086.
    EXPECT_EQ(mqoreadfacet(text("\tfacet 59.5")), 0x1.09d93ap+0f);
    EXPECT_EQ(mqoreadfacet(text("\tfacet")), 0.0f);

    float xyz[3];
    mqoreadvertex(text("\t\t1 2 3"), xyz);
    EXPECT_EQ(xyz[0], 1.0f);
    EXPECT_EQ(xyz[1], 2.0f);
    EXPECT_EQ(xyz[2], 3.0f);
    mqoreadvertex(text("0.1 x 3"), xyz);
    EXPECT_EQ(xyz[0], 0.1f);
    EXPECT_EQ(xyz[1], 0.0f);
    EXPECT_EQ(xyz[2], 0.0f);
}

TEST(mqoscan, FaceLinesCarryIndicesOver) {
    mqofaceline face;
    mqoreadface(text("\t\t4 V(0 2 3 1) M(1) UV(0 0.5 1 0 1.5 1 0 2.5)"), face);
    EXPECT_EQ(face.n, 4);
    EXPECT_EQ(face.vertex[0], 0);
    EXPECT_EQ(face.vertex[3], 1);
    EXPECT_EQ(face.material, 1);
    EXPECT_EQ(face.uv[4], 1.5f);
    EXPECT_EQ(face.uv[7], 2.5f);

    // no M and UV parts: the material of the previous line, coordinates 0
    mqoreadface(text("4 V 5 6 7 8"), face);
    EXPECT_EQ(face.vertex[0], 5);
    EXPECT_EQ(face.material, 1);
    EXPECT_EQ(face.uv[4], 0.0f);

    mqoreadface(text("3 V(1 2 3) M(-1)"), face);
    EXPECT_EQ(face.n, 3);
    EXPECT_EQ(face.vertex[2], 3);
    EXPECT_EQ(face.vertex[3], 8);
    EXPECT_EQ(face.material, -1);

    mqoreadface(text("2 V(0 1)"), face);
    EXPECT_EQ(face.n, 2);
    EXPECT_EQ(face.vertex[0], 1);

    // before any face line the indices are -1
    mqofaceline fresh;
    mqoreadface(text("3"), fresh);
    EXPECT_EQ(fresh.n, 3);
    EXPECT_EQ(fresh.vertex[0], -1);
    EXPECT_EQ(fresh.material, -1);
}

TEST(mqoscan, HugeLinesAreReadWithinTheCopy) {
    std::string line = "\"" + std::string(100000, 'n') + "\" col(0.5 0.5 0.5 1)";
    const mqomaterialline m = mqoreadmaterialline(text(line));
    // The closing quote lies beyond what the scans see: the plain rule applies
    // to a token the scan cut at 2047 characters.
    EXPECT_EQ(m.name.length(), 2045u);
    EXPECT_EQ(m.red, 1.0f);
    EXPECT_EQ(narrowed(mqoreadobjectname(text("Object " + std::string(100000, 'o')))).size(), 2038u);
}

}  // namespace
