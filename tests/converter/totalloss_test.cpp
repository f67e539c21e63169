// A model that had faces but whose scene ends without any geometry fails
// (exit 1) with one line naming the model, after its files are written; a
// model that never had a face stays a successful, empty conversion.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/converter/converterrun.h"

namespace {

using namespace convertertest;

// Pieces that are joined into whole models. The header must come first; the tests add "Eof"
// themselves where a model is meant to have it.
const std::string header = "Metasequoia Document\nFormat Text Ver 1.0\n\n";
const std::string onematerial = "Material 1 {\n\t\"a\" col(1 0 0 1)\n}\n";
const std::string square = "\tvertex 4 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t\t0 1 0\n\t}\n";

// The square gives each object the vertices 0 to 3, so an index of 4 or 9 names no vertex. The
// count is written as passed and must match the number of lines in facelines. With closed false
// the final brace is left off, and whatever follows in the file still lies inside the object.
std::string object(const std::string& name, const std::string& facelines, int count, bool closed = true) {
    return "Object \"" + name + "\" {\n" + square + "\tface " + std::to_string(count) + " {\n" + facelines + "\t}\n" +
           (closed ? "}\n" : "");
}

// Both are matched to the letter, with the two spaces after "ERROR:" and the empty line that the
// newline at the start of closing makes.
const std::string lostline = "ERROR:  (no geometry exported from 'model.mqo')\n";
const std::string closing = "\ndone exporting. press enter to close window\n";

TEST(totalloss, EveryWayToLoseEverythingFails) {
    struct row {
        const char* name;
        std::string mqo;
        // The number expected after "materials=" in the log: 0 for a model without a Material
        // chunk, else 1.
        size_t materials;
    };
    // With one material only M(0) is valid, so M(1), M(7) and M(-1) each lose their face.
    const row rows[] = {
        {"nomaterialchunk", header + object("o", "\t\t4 V(0 1 2 3) M(0)\n", 1), 0},
        {"materialpastthelist", header + onematerial + object("o", "\t\t3 V(0 1 2) M(1)\n\t\t3 V(0 2 3) M(-1)\n", 2),
         1},
        {"missingvertices", header + onematerial + object("o", "\t\t3 V(0 1 4) M(0)\n\t\t4 V(0 1 2 -1) M(0)\n", 2), 1},
        {"nevercloses", header + onematerial + object("o", "\t\t4 V(0 1 2 3) M(0)\n", 1, false), 1},
        // one object of each kind; the open one is the last
        {"mix",
         header + onematerial + object("a", "\t\t3 V(0 1 2) M(7)\n", 1) + object("b", "\t\t3 V(0 1 9) M(0)\n", 1) +
             object("c", "\t\t3 V(0 1 2) M(0)\n", 1, false),
         1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fs::path folder;
        const runresult run = convertmodel(std::string("totalloss_") + r.name, r.mqo + "Eof\n", &folder);
        EXPECT_EQ(run.exitcode, 1);
        const std::string log = logtext(run.console);
        // Only the end of the log is compared. It fixes the order too: the line about writing,
        // then the error, then the closing text.
        const std::string ending =
            "writing zmd 'model.mqo' -> scale=100.00  objects=0  materials=" + std::to_string(r.materials) + "\n" +
            lostline + closing;
        // The sizes are unsigned: for a shorter log the subtraction below would wrap and substr
        // would throw.
        ASSERT_GE(log.size(), ending.size()) << log;
        EXPECT_EQ(log.substr(log.size() - ending.size()), ending) << log;
        // One line for the model, not one per object: the mix row loses three objects.
        EXPECT_EQ(countof(log, "ERROR:  (no geometry"), 1u);
        // the files are written as before, an empty scene
        EXPECT_NE(readfile(folder / "model.zmd.txt").find("qxxglscene_impexp"), std::string::npos);
        EXPECT_TRUE(fs::is_regular_file(folder / "model.zmd"));
        EXPECT_EQ(run.console, readfile(folder / "qx_mqo.log"));
    }
}

TEST(totalloss, ModelsWithoutFacesStaySuccessful) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(3);
    std::string noise(4096, '\0');
    for (char& b : noise) b = static_cast<char>(random());
    const std::pair<const char*, std::string> rows[] = {
        {"empty", ""},
        {"emptydocument", header + "Eof\n"},
        {"randombytes", noise},
        // vertices only, and a face line of two corners, which is no face
        {"nofaces", header + onematerial + "Object \"o\" {\n" + square + "}\n"},
        {"twocorners", header + onematerial + object("o", "\t\t2 V(0 1)\n", 1)},
    };
    for (const auto& [name, mqo] : rows) {
        SCOPED_TRACE(name);
        const runresult run = convertmodel(std::string("totalloss_") + name, mqo);
        EXPECT_EQ(run.exitcode, 0);
        EXPECT_EQ(logtext(run.console).find("no geometry"), std::string::npos);
        EXPECT_NE(run.console.find("done exporting"), std::string::npos);
    }
}

TEST(totalloss, OneKeptTriangleIsEnough) {
    // The unclosed object stands last, since an object after it would be read as part of it. Of
    // the four faces only the second one of "kept" has both its vertices and its material in a
    // closed object.
    const std::string mqo = header + onematerial + object("lost", "\t\t3 V(0 1 2) M(5)\n", 1) +
                            object("kept", "\t\t3 V(0 1 9) M(0)\n\t\t3 V(0 1 2) M(0)\n", 2) +
                            object("open", "\t\t3 V(0 1 2) M(0)\n", 1, false);
    const runresult run = convertmodel("totalloss_onekept", mqo);
    EXPECT_EQ(run.exitcode, 0);
    const std::string log = logtext(run.console);
    // As closing follows the count directly, no error line can stand between them. Its last
    // newline is cut off, so the match does not depend on it.
    EXPECT_NE(log.find("objects=1  materials=1\n" + closing.substr(0, closing.size() - 1)), std::string::npos) << log;
}

TEST(totalloss, ComesAfterTheWriteFailures) {
    const fs::path folder = scratch("totalloss_unwritable");
    writefile(folder / "model.mqo", header + object("o", "\t\t3 V(0 1 2) M(0)\n", 1) + "Eof\n");
    // Folders under both output names make the writes fail even for root, whom file permissions
    // would not stop.
    fs::create_directory(folder / "model.zmd.txt");
    fs::create_directory(folder / "model.zmd");
    const runresult run = convert(folder, {"model", "100"});
    EXPECT_EQ(run.exitcode, 1);
    const std::string log = logtext(run.console);
    // One unbroken match shows the order: both write failures, then the lost geometry, then the
    // closing text.
    EXPECT_NE(log.find("ERROR:  (could not write 'model.zmd.txt')\n"
                       "ERROR:  (could not write 'model.zmd')\n" +
                       lostline + closing),
              std::string::npos)
        << log;
}

}  // namespace
