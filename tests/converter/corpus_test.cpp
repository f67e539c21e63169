// Every real model of the shared corpus converts: exit 0, a complete text
// dump, and as many geometries in it as "object" lines in the log.
#include <gtest/gtest.h>

#include <string>

#include "tests/converter/converterrun.h"

namespace {

using namespace convertertest;

const fs::path corpus = fs::path(QX_SHARED_DIR) / "mqo-corpus";

// The dump's blocks open and close in pairs and the file ends its root.
bool complete(const std::string& dump) {
    if (dump.rfind("<[file][][]\n    <[qxxglscene_impexp][][]\n", 0) != 0) return false;
    if (dump.size() < 8 || dump.substr(dump.size() - 8) != "    >\n>\n") return false;
    long depth = 0;
    size_t at = 0;
    while (at < dump.size()) {
        const size_t end = dump.find('\n', at);
        const std::string line = dump.substr(at, end - at);
        const size_t text = line.find_first_not_of(' ');
        if (text == std::string::npos) return false;
        if (line.compare(text, std::string::npos, ">") == 0) --depth;
        else if (line.size() < 2 || line.substr(line.size() - 2) != "]>") ++depth;
        if (depth < 0) return false;
        at = end + 1;
    }
    return depth == 0;
}

TEST(corpus, EveryModelConverts) {
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    int models = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".mqo") continue;
        ++models;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const fs::path dir = scratch("corpus_" + name);
        fs::copy_file(entry.path(), dir / "model.mqo");
        const runresult r = convert(dir, {"model", "100"});
        EXPECT_EQ(r.exitcode, 0) << r.errors;
        EXPECT_EQ(r.errors, "");
        const std::string dump = readfile(dir / "model.zmd.txt");
        EXPECT_TRUE(complete(dump));
        const std::string log = logtext(r.console);
        const size_t objects = countof(log, "\nobject ");
        EXPECT_EQ(countof(dump, "<[qxxglgeometry_impexp][element]"), objects);
        EXPECT_NE(log.find("  objects=" + std::to_string(objects) + "  materials="), std::string::npos);
        EXPECT_TRUE(fs::is_regular_file(dir / "model.zmd"));
    }
    EXPECT_GT(models, 0);
}

}  // namespace
