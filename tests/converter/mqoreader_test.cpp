// The MQO reader: the events it delivers, and through the real program on
// small models, what it logs and what the text dump holds.
#include "converter/mqoreader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/converter/converterrun.h"

namespace {

using namespace convertertest;

const std::string header = "Metasequoia Document\nFormat Text Ver 1.0\n\n";

// The count is written as given and not checked against the lines, so a caller has to keep the two
// equal. The lines must bring their own line breaks, or the closing brace would land on the last
// material's line.
std::string materials(const std::string& lines, int count) {
    return "Material " + std::to_string(count) + " {\n" + lines + "}\n";
}

// Material 0 has no texture and material 1 has one. The reader keeps neither folder nor extension:
// tex/wood_color.png is expected back as wood_color.
const std::string twomaterials = materials(
    "\t\"a\" col(1 0 0 1) dif(1) amb(1) emi(1) spc(1) power(1)\n"
    "\t\"b\" shader(3) col(0 1 0 1) dif(1) amb(1) emi(1) spc(1) power(1) tex(\"tex/wood_color.png\")\n",
    2);

const std::string squarevertices = "\tvertex 4 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t\t0 1 0\n\t}\n";

// With closed false the final brace is left out, so whatever is appended next arrives while the
// object is still open.
std::string object(const std::string& name, const std::string& body, bool closed = true) {
    return "Object \"" + name + "\" {\n" + body + (closed ? "}\n" : "");
}

std::string faces(const std::string& lines, int count) {
    return "\tface " + std::to_string(count) + " {\n" + lines + "\t}\n";
}

struct converted {
    runresult run;
    std::string log;   // without prefixes
    std::string dump;  // model.zmd.txt
    fs::path folder;
};

// The scale is a string, like the arguments given to convert further down. 100 stands for a factor
// of 1, 50 for 0.5. The exit code is not checked here; that is left to the callers.
converted convertfixture(const std::string& name, const std::string& mqo, const std::string& scale = "100") {
    converted c;
    c.run = convertmodel("reader_" + name, mqo, &c.folder, scale);
    c.log = logtext(c.run.console);
    c.dump = readfile(c.folder / "model.zmd.txt");
    return c;
}

using qxtest::narrowed;

// Every event of one read as a line of text: "material <name> <texture>",
// "object <name> <triangles>" or "end".
std::vector<std::string> events(const std::string& name, const std::string& mqo) {
    const fs::path file = scratch("reader_events_" + name) / "model.mqo";
    writefile(file, mqo);
    mqoreader reader;
    // A failed open becomes a list of one entry, so it shows as a mismatch in the caller's
    // comparison and the loop below does not read from an unopened reader.
    if (!mqoreaderopen(reader, qxstring(file.c_str()), 100)) return {"not opened"};
    std::vector<std::string> out;
    for (;;) {
        const mqoevent event = mqoreadnext(reader);
        if (event.kind == mqoevent_material)
            out.push_back("material " + narrowed(event.material.name) + " " + narrowed(event.material.texture));
        // facematerials has one entry per triangle, not per face, so a quad counts as two.
        if (event.kind == mqoevent_object)
            out.push_back("object " + narrowed(event.object->name) + " " +
                          std::to_string(event.object->facematerials.size()));
        if (event.kind == mqoevent_end) break;
    }
    // One more read past the end has to give the end event again, so a caller that reads on gets
    // no leftover material or object.
    out.push_back(mqoreadnext(reader).kind == mqoevent_end ? "end" : "more after the end");
    return out;
}

TEST(mqoreader, EventsComeInFileOrder) {
    const std::string triangle = squarevertices + faces("\t\t3 V(0 1 2) M(0)\n", 1);
    // The object "first" has two face chunks, a triangle and then a quad, and is expected with 2
    // triangles, not 3: the later face chunk replaces the earlier one. "dropped" is still open
    // when "second" starts, and "open at end" when the text stops, so neither yields an event.
    const auto seen =
        events("order", header + twomaterials + object("first", triangle + faces("\t\t4 V(0 1 2 3) M(1)\n", 1)) +
                            materials("\t\"c\" col(1 1 1 1)\n", 1) + object("dropped", triangle, false) +
                            object("second", triangle) + object("open at end", triangle, false));
    EXPECT_EQ(seen, (std::vector<std::string>{"material a ", "material b wood_color", "object first 2", "material c ",
                                              "object second 1", "end"}));
    // A material chunk cut short delivers the lines there are.
    EXPECT_EQ(events("cut", header + "Material 3 {\n\t\"a\" col(1 1 1 1)\n"),
              (std::vector<std::string>{"material a ", "material  ", "end"}));
    mqoreader missing;
    EXPECT_FALSE(mqoreaderopen(missing, qxstring(fs::path(scratch("reader_events_missing") / "none.mqo").c_str()), 1));
}

TEST(mqoreader, MaterialsAndOneGeometryPerUsedMaterial) {
    // The object has one quad of each material, so it is split into two geometries. Each quad
    // becomes two triangles with three vertices of their own, hence verts=6 and faces=2, and the
    // second geometry gets 01 added to its name.
    const auto c = convertfixture(
        "materials", header + twomaterials +
                         object("obj", squarevertices + faces("\t\t4 V(0 1 2 3) M(0) UV(0 0 1 0 1 1 0 1)\n"
                                                              "\t\t4 V(0 1 2 3) M(1) UV(0 0 1 0 1 1 0 1)\n",
                                                              2)) +
                         "Eof\n");
    EXPECT_EQ(c.run.exitcode, 0);
    // There is no (notex) here although material 'a' has no texture: these faces carry UV, and the
    // mark appears in the tests whose faces have none.
    EXPECT_NE(c.log.find("0: 'a' (1.00,0.00,0.00) (t='')\n"
                         "1: 'b' (0.00,1.00,0.00) (t='wood_color')\n"
                         "object 00: (name=obj)  verts=6  faces=2\n"
                         "object 01: (name=obj01)  verts=6  faces=2\n"),
              std::string::npos)
        << c.log;
    EXPECT_NE(c.log.find("writing zmd 'model.mqo' -> scale=100.00  objects=2  materials=2\n"), std::string::npos);
    EXPECT_EQ(countof(c.dump, "<[qxxglgeometry_impexp][element]"), 2u);
    EXPECT_TRUE(fs::exists(c.folder / "model.zmd"));
}

TEST(mqoreader, VertexIsScaledAndTurned) {
    const auto c = convertfixture("vertex", header + twomaterials +
                                                object("o", "\tvertex 3 {\n\t\t1 2 3\n\t\t0 0 0\n\t\t1 0 0\n\t}\n" +
                                                                faces("\t\t3 V(0 1 2) M(0)\n", 1)) +
                                                "Eof\n");
    // (x, y, z) becomes (x, -z, y) times scale 100 * 0.01; the first corner
    // is the face's last vertex (1, 0, 0), whose z of 0 becomes -0.
    EXPECT_NE(c.dump.find("<[list_float64][vertex_list][1 -0 0 "), std::string::npos) << c.dump;
    // The vertex (1, 2, 3) turns into (1, -3, 2). The blanks around the pattern keep it from
    // matching inside longer numbers, as in 11 -3 25.
    EXPECT_NE(c.dump.find(" 1 -3 2 "), std::string::npos);
    const auto half = convertfixture(
        "vertexhalf",
        header + twomaterials +
            object("o", "\tvertex 3 {\n\t\t1 2 3\n\t\t0 0 0\n\t\t1 0 0\n\t}\n" + faces("\t\t3 V(0 1 2) M(0)\n", 1)) +
            "Eof\n",
        "50");
    // Scale 50 gives 50 * 0.01 = 0.5, so the same vertex (1, 2, 3) comes out as (0.5, -1.5, 1).
    EXPECT_NE(half.dump.find(" 0.5 -1.5 1 "), std::string::npos);
}

TEST(mqoreader, ObjectsThatAreNotClosedOrNotObjects) {
    const std::string triangle = squarevertices + faces("\t\t3 V(0 1 2) M(0)\n", 1);
    // The first object never gets its closing brace before the next one.
    const auto open = convertfixture(
        "openobject", header + twomaterials + object("first", triangle, false) + object("second", triangle) + "Eof\n");
    // There is one object line, and it has the number 00: the dropped object uses up no number.
    EXPECT_EQ(countof(open.log, "object 0"), 1u) << open.log;
    EXPECT_NE(open.log.find("object 00: (name=second)"), std::string::npos);
    // Still open at the end of the file: not exported either.
    const auto last = convertfixture("openatend", header + twomaterials + object("first", triangle, false));
    EXPECT_NE(last.log.find("objects=0"), std::string::npos);
    // The word Material in an object's name makes the line a material chunk.
    const auto named =
        convertfixture("namedmaterial", header + twomaterials + object("Material x", triangle) + "Eof\n");
    // The count stays at 2, so the line with "Material x" adds no material, and the vertex and
    // face chunks after it belong to no object.
    EXPECT_NE(named.log.find("objects=0  materials=2"), std::string::npos) << named.log;
}

TEST(mqoreader, FaceLinesCarryTheMaterialOfTheLineBefore) {
    // The second face line has neither parentheses nor an M part and takes material 1 from the
    // line before. A triangle and a quad make 1 + 2 = 3 triangles with 9 vertices, in a single
    // geometry because the material is the same.
    const auto c = convertfixture(
        "carry", header + twomaterials +
                     object("o", squarevertices + faces("\t\t3 V(0 1 2) M(1)\n\t\t4 V 0 1 2 3\n", 2)) + "Eof\n");
    EXPECT_NE(c.log.find("object 00: (name=o) (notex)  verts=9  faces=3\n"), std::string::npos) << c.log;
    EXPECT_EQ(countof(c.log, "object 0"), 1u);
    EXPECT_NE(c.dump.find("<[int32][material_id][1]>"), std::string::npos);
}

TEST(mqoreader, GeometryNamesAndMaterialIdsFollowTheMaterials) {
    const std::string three = materials("\t\"m0\" col(1 1 1 1)\n\t\"m1\" col(1 1 1 1)\n\t\"m2\" col(1 1 1 1)\n", 3);
    // The faces name material 2 first and then 0, yet the geometries come in the order of the
    // materials: o for material 0, o01 for material 2. So the 01 is not the material's number.
    const auto c = convertfixture(
        "names", header + three + object("o", squarevertices + faces("\t\t3 V(0 1 2) M(2)\n\t\t3 V(0 2 3) M(0)\n", 2)) +
                     "Eof\n");
    EXPECT_NE(c.log.find("object 00: (name=o) (notex)  verts=3  faces=1\n"
                         "object 01: (name=o01) (notex)  verts=3  faces=1\n"),
              std::string::npos)
        << c.log;
    // material 1 is used by nothing and still listed
    EXPECT_EQ(countof(c.dump, "<[qxxglmaterial_impexp][element]"), 3u);
    const size_t first = c.dump.find("<[int32][material_id][");
    const size_t second = c.dump.find("<[int32][material_id][", first + 1);
    // 26 is the length of the expected text with its line break, so an id of two digits would not
    // pass.
    EXPECT_EQ(c.dump.substr(first, 26), "<[int32][material_id][0]>\n");
    EXPECT_EQ(c.dump.substr(second, 26), "<[int32][material_id][2]>\n");
    EXPECT_NE(c.dump.find("<[string8][name][o01]>"), std::string::npos);
}

TEST(mqoreader, MaterialChunksAppendAndRestartTheirNumbers) {
    // Each chunk numbers its materials from 0 again in the log, while the list itself grows over
    // both: two lines numbered 0, and materials=2 in the summary.
    const auto c = convertfixture("twochunks", header + materials("\t\"a\" col(1 1 1 1)\n", 1) +
                                                   materials("\t\"b\" col(1 1 1 1)\n", 1) + "Eof\n");
    EXPECT_NE(c.log.find("0: 'a' (1.00,1.00,1.00) (t='')\n0: 'b' (1.00,1.00,1.00) (t='')\n"), std::string::npos)
        << c.log;
    EXPECT_NE(c.log.find("objects=0  materials=2"), std::string::npos);
}

TEST(mqoreader, ModelWithoutObjectsStillWritesBothFiles) {
    const auto c = convertfixture("noobjects", header + twomaterials + "Eof\n");
    EXPECT_EQ(c.run.exitcode, 0);
    EXPECT_NE(c.dump.find("<[list_qxxglgeometry_impexp][geometry_list][]\n        >\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(c.folder / "model.zmd"));
}

TEST(mqoreader, CurrentModellerMaterialLineLogsLikeTheOldOne) {
    const std::string old =
        "\t\"mat1\" shader(3) col(1.000 0.282 0.298 0.762) dif(0.863) amb(0.625) emi(0.325) spc(0.325) power(3.75) "
        "tex(\"tex/texture.png\")\n";
    // vcol ends in col and stands before the real col group, so a search for the bare letters col(
    // would take its 1 for the colour. The other added groups stand between the known ones and
    // after tex.
    const std::string current =
        "\t\"mat1\" shader(3) vcol(1) dbls(1) col(1.000 0.282 0.298 0.762) dif(0.863) amb(0.625) emi(0.325) "
        "spc(0.325) power(3.75) reflect(0.188) refract(1.300) tex(\"tex/texture.png\") bump(\"b.png\") "
        "aplane(\"a.png\") proj_type(1) proj_pos(0.000 0.000 0.000) proj_scale(100.000 100.000 100.000)\n";
    const auto a = convertfixture("oldline", header + materials(old, 1) + "Eof\n");
    const auto b = convertfixture("currentline", header + materials(current, 1) + "Eof\n");
    // The old line is checked against known text first; otherwise two runs that failed alike would
    // pass the comparisons below.
    EXPECT_NE(a.log.find("0: 'mat1' (1.00,0.28,0.30) (t='texture')\n"), std::string::npos) << a.log;
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.dump, b.dump);
}

TEST(mqoreader, QuotedNamesAndPathsComeOutWhole) {
    // Blanks and parentheses inside quotes must not end a name or a group. Of "my tex/wood
    // (old).png" the folder and the extension go, and wood (old) stays.
    const auto c = convertfixture(
        "quoted", header +
                      materials("\t\"left arm (L)\" col(0.5 0.5 0.5 1) dif(1) amb(1) emi(1) spc(1) power(1) "
                                "tex(\"my tex/wood (old).png\")\n",
                                1) +
                      object("left arm", squarevertices + faces("\t\t3 V(0 1 2) M(0)\n", 1)) + "Eof\n");
    EXPECT_NE(c.log.find("0: 'left arm (L)' (0.50,0.50,0.50) (t='wood (old)')\n"), std::string::npos) << c.log;
    EXPECT_NE(c.log.find("object 00: (name=left arm) (notex)"), std::string::npos);
    EXPECT_NE(c.dump.find("<[string8][name][left arm (L)]>"), std::string::npos);
    EXPECT_NE(c.dump.find("<[string8][name][wood (old)]>"), std::string::npos);
}

TEST(mqoreader, LostFacesAndTrianglesAreReportedInOrder) {
    // Faces naming vertex 7, a face before any vertex chunk, and triangles
    // of no material (-1 and past the list).
    const auto c = convertfixture(
        "lost", header + twomaterials +
                    object("o", faces("\t\t3 V(0 1 2) M(0)\n", 1) + squarevertices +
                                    faces("\t\t3 V(0 1 7) M(0)\n\t\t4 V(0 1 2 3) M(-1)\n\t\t3 V(0 1 2) M(2)\n"
                                          "\t\t3 V(0 1 2) M(1)\n\t\t3 V(-1 1 2) M(1)\n",
                                          5)) +
                    object("early", faces("\t\t3 V(0 1 2) M(0)\n\t\t3 V(0 1 2) M(0)\n", 2) + squarevertices) + "Eof\n");
    EXPECT_EQ(c.run.exitcode, 0);
    // Two of the five faces name missing vertices, 7 and -1. The quad with M(-1) gives two
    // triangles and M(2) one more, which makes the 3 without a material, as the list ends at 1.
    // One triangle with M(1) is left to export. The face before the vertex chunk is not among the
    // 2 skipped faces: the next face chunk counts afresh.
    EXPECT_NE(c.log.find("ERROR:  (object 'o': 2 faces refer to missing vertices and were skipped)\n"
                         "ERROR:  (object 'o': 3 triangles have no material and were not exported)\n"
                         "object 00: (name=o)"),
              std::string::npos)
        << c.log;
    // A face chunk before the vertices skips every face; the line comes even
    // though nothing of the object is exported.
    EXPECT_NE(c.log.find("ERROR:  (object 'early': 2 faces refer to missing vertices and were skipped)\n"
                         "automatically"),
              std::string::npos);
    // Without a material chunk even M(0) lies past the end of the list, and the quad is lost as
    // two triangles.
    const auto none = convertfixture(
        "nomaterial", header + object("o", squarevertices + faces("\t\t4 V(0 1 2 3) M(0)\n", 1)) + "Eof\n");
    EXPECT_NE(none.log.find("ERROR:  (object 'o': 2 triangles have no material and were not exported)\n"),
              std::string::npos)
        << none.log;
    EXPECT_NE(none.log.find("objects=0  materials=0"), std::string::npos);
}

TEST(mqoreader, ChunksCutShortByTheEndOfTheFile) {
    struct row {
        const char* name;
        std::string mqo;
        const char* expected;
        // A chunk cut short is logged as an error but does not by itself make the run fail; of
        // these rows, cutface alone expects 1.
        int exitcode = 0;
    };
    // The lines missing are the stated count less the lines read, where the read that meets the
    // end counts as one. In cutvertex two vertices and the empty line after them give 5 - 3 = 2.
    // In cutvertexnolf the second vertex itself meets the end, so 5 - 2 = 3. hugevertex ends
    // within its heading line, so nothing is read and the full count is missing.
    const row rows[] = {
        // the read that meets the end still yields one (empty) line
        {"cutvertex", header + twomaterials + "Object \"o\" {\n\tvertex 5 {\n\t\t0 0 0\n\t\t1 0 0\n",
         "ERROR:  (mqo file ended inside a vertex chunk: 2 of 5 lines missing)\n"},
        {"cutvertexnolf", header + twomaterials + "Object \"o\" {\n\tvertex 5 {\n\t\t0 0 0\n\t\t1 0 0",
         "ERROR:  (mqo file ended inside a vertex chunk: 3 of 5 lines missing)\n"},
        // the face read belongs to an object that never closes: nothing is exported
        {"cutface", header + twomaterials + "Object \"o\" {\n" + squarevertices + "\tface 3 {\n\t\t3 V(0 1 2) M(0)",
         "ERROR:  (mqo file ended inside a face chunk: 2 of 3 lines missing)\n", 1},
        {"cutmaterial", header + "Material 4 {\n\t\"a\" col(1 1 1 1)\n",
         "0: 'a' (1.00,1.00,1.00) (t='')\n1: '' (1.00,1.00,1.00) (t='')\n"
         "ERROR:  (mqo file ended inside a material chunk: 2 of 4 lines missing)\n"},
        {"hugevertex", header + "Object \"o\" {\n\tvertex 2000000000",
         "ERROR:  (mqo file ended inside a vertex chunk: 2000000000 of 2000000000 lines missing)\n"},
        {"hugeface", header + "Object \"o\" {\n\tface 2000000000\n",
         "ERROR:  (mqo file ended inside a face chunk: 1999999999 of 2000000000 lines missing)\n"},
        {"hugematerial", header + "Material 2000000000",
         "ERROR:  (mqo file ended inside a material chunk: 2000000000 of 2000000000 lines missing)\n"},
    };
    // The huge counts still fit in 32 bits. They show that reading stops at the end of the file
    // and not after the stated number of lines.
    for (const row& r : rows) {
        const auto c = convertfixture(r.name, r.mqo);
        EXPECT_EQ(c.run.exitcode, r.exitcode) << r.name;
        EXPECT_NE(c.log.find(r.expected), std::string::npos) << r.name << "\n" << c.log;
        EXPECT_NE(c.log.find("done exporting"), std::string::npos) << r.name;
    }
}

TEST(mqoreader, FilesThatCannotBeReadOrWritten) {
    // no model file
    const fs::path missing = scratch("reader_missing");
    const runresult a = convert(missing, {"model", "100"});
    EXPECT_EQ(a.exitcode, 1);
    EXPECT_NE(logtext(a.console).find("ERROR:  (mqo file 'model.mqo' not found)\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(missing / "model.zmd.txt"));
    EXPECT_FALSE(fs::exists(missing / "model.zmd"));

    // a folder where the model file should be
    const fs::path folder = scratch("reader_folder");
    // The name exists but is a folder, so a mere test for existence would pass; the message has to
    // be the same as for a missing file.
    fs::create_directory(folder / "model.mqo");
    const runresult b = convert(folder, {"model", "100"});
    EXPECT_EQ(b.exitcode, 1);
    EXPECT_NE(logtext(b.console).find("ERROR:  (mqo file 'model.mqo' not found)\n"), std::string::npos);

    // a folder in the way of the text dump: the pair is not written, so no
    // binary file appears without its text
    const fs::path blocked = scratch("reader_blocked");
    writefile(blocked / "model.mqo", header + twomaterials + "Eof\n");
    fs::create_directory(blocked / "model.zmd.txt");
    const runresult c = convert(blocked, {"model", "100"});
    EXPECT_EQ(c.exitcode, 1);
    const std::string log = logtext(c.console);
    EXPECT_NE(log.find("ERROR:  (could not write 'model.zmd.txt')\n\ndone exporting."), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(blocked / "model.zmd"));
}

}  // namespace

// Geometry the reader cannot take is lost as before, byte for byte, but
// every such loss now gives an ERROR line. Each row pairs a model with the
// model the reader in effect reads instead: both give the same scene and
// exit code, and only the first says what was lost.
TEST(mqoreader, GeometryLossIsReportedAndTheOutputStaysAsItWas) {
    struct row {
        const char* name;
        std::string mqo;
        std::string asread;
        const char* expected;
    };
    const std::string triangle = "\t\t3 V(0 1 2) M(0)\n";
    const std::string quad = "\t\t4 V(0 1 2 3) M(1)\n";
    const std::string fivevertices = "\tvertex 5 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t\t0 1 0\n\t\t0 0 1\n\t}\n";
    auto model = [&](const std::string& body) { return header + twomaterials + object("o", body) + "Eof\n"; };
    const row rows[] = {
        {"pentagon", model(fivevertices + faces("\t\t5 V(0 1 2 3 4) M(0)\n" + triangle, 2)),
         model(fivevertices + faces(triangle, 1)), "(object 'o': 1 faces of 5 or more corners were not exported)"},
        {"tencorners", model(fivevertices + faces("\t\t10 V(0 1 2 3 4 0 1 2 3 4) M(0)\n", 1)),
         model(fivevertices + faces("", 0)), "(object 'o': 1 faces of 5 or more corners were not exported)"},
        // the blanks past the limit come as a line of their own, a vertex at the origin
        {"paddedvertex",
         model("\tvertex 4 {\n\t\t0 0 0\n\t\t1 0 0" + std::string(64000, ' ') + "\n\t\t1 1 0\n\t\t0 1 0\n\t}\n" +
               faces(quad, 1)),
         model("\tvertex 4 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 0 0\n\t\t1 1 0\n\t}\n\t\t0 1 0\n\t}\n" + faces(quad, 1)),
         "(object 'o': a line of more than 63998 bytes was read as 2 lines)"},
        {"vertexcountwraps",
         model("\tvertex 4294967300 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t\t0 1 0\n\t}\n" + faces(quad, 1)),
         model(squarevertices + faces(quad, 1)), "(object 'o': vertex count of 2^31 or more, read as 4)"},
        {"vertexcountnegative",
         model("\tvertex 3000000000 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t\t0 1 0\n\t}\n" + faces(quad, 1)),
         model("\tvertex 0 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t\t0 1 0\n\t}\n" + faces(quad, 1)),
         "(object 'o': vertex count of 2^31 or more, read as -1294967296)"},
        {"facecounthuge", model(squarevertices + faces(quad, 0).replace(6, 1, "2147483648")),
         model(squarevertices + faces(quad, 0).replace(6, 1, "0")),
         "(object 'o': face count of 2^31 or more, read as -2147483648)"},
        // the vertex chunk takes its closing brace and the face line as vertices
        {"countabovethechunk",
         model("\tvertex 6 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t\t0 1 0\n\t}\n" + faces(quad, 1)),
         model("\tvertex 6 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t\t0 1 0\n\t\t0 0 0\n\t\t0 0 0\n" + quad + "\t}\n"),
         "(object 'o': vertex chunk of 6 lines closes after 4; the lines after it were read as its own)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto lossy = convertfixture(std::string("loss_") + r.name, r.mqo);
        const auto plain = convertfixture(std::string("loss_asread_") + r.name, r.asread);
        EXPECT_EQ(lossy.run.exitcode, plain.run.exitcode);
        EXPECT_EQ(lossy.dump, plain.dump);
        EXPECT_EQ(readfile(lossy.folder / "model.zmd"), readfile(plain.folder / "model.zmd"));
        EXPECT_NE(lossy.log.find(std::string("ERROR:  ") + r.expected + "\n"), std::string::npos) << lossy.log;
        EXPECT_EQ(plain.log.find(r.expected), std::string::npos) << plain.log;
    }
}
