// Every real model of the shared corpus converts: exit 0 (1 when every face
// it has is lost), a complete text dump with as many geometries as "object"
// lines in the log, and a .zmd that passes every check of the property
// reader (file block, record, both sizes, both CRC-32 values, framing
// header, stream, block extents) and whose tree, read back, gives the
// .zmd.txt byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "foundation/qxfile.h"
#include "reflection/qxproperties.h"
#include "reflection/qxpropertiestext.h"
#include "reflection/qxreadproperties.h"
#include "scene/qxxglexport.h"
#include "tests/converter/converterrun.h"
#include "tests/support/shareddata.h"
#include "tests/support/sharedskip.h"

namespace {

using namespace convertertest;

const fs::path corpus = qxtest::mqocorpusdir();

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
        if (line.compare(text, std::string::npos, ">") == 0)
            --depth;
        else if (line.size() < 2 || line.substr(line.size() - 2) != "]>")
            ++depth;
        if (depth < 0) return false;
        at = end + 1;
    }
    return depth == 0;
}

std::string dumpasread(const fs::path& zmd, qxpropertyfileinfo& info, qxreadstatus& status) {
    qxslist<uint8_t> file;
    if (!qxfile::readall(qxstring(zmd.c_str()), file)) return "(unreadable)";
    qxxglscene_impexp scene;
    status = qxparseproperties(file, {qxtypeof<qxxglscene_impexp>(), &scene}, qxstring(), &info);
    qxstring text;
    qxpropertiestext(text, {qxtypeof<qxxglscene_impexp>(), &scene});
    qxslist<uint8_t> utf8;
    text.toutf8(utf8, false);
    return std::string(reinterpret_cast<const char*>(utf8.data), utf8.size());
}

TEST(corpus, EveryModelConvertsVerifiesAndReadsBack) {
    QX_SKIP_WITHOUT_SHARED(fs::is_directory(corpus)) << "no corpus at " << corpus;
    int models = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".mqo") continue;
        ++models;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const fs::path dir = scratch("corpus_" + name);
        fs::copy_file(entry.path(), dir / "model.mqo");
        const runresult r = convert(dir, {"model", "100"});
        EXPECT_EQ(r.errors, "");
        const std::string dump = readfile(dir / "model.zmd.txt");
        EXPECT_TRUE(complete(dump));
        const std::string log = logtext(r.console);
        const size_t objects = countof(log, "\nobject ");
        // Models whose every face is lost (several have faces but no
        // material) still write their files, but fail and say so.
        const bool lostfaces = log.find(" faces refer to missing vertices") != std::string::npos ||
                               log.find(" triangles have no material") != std::string::npos;
        const bool lostall = objects == 0 && lostfaces;
        EXPECT_EQ(r.exitcode, lostall ? 1 : 0) << r.errors;
        EXPECT_EQ(log.find("ERROR:  (no geometry exported from 'model.mqo')\n\ndone exporting") != std::string::npos,
                  lostall);
        EXPECT_EQ(countof(dump, "<[qxxglgeometry_impexp][element]"), objects);
        EXPECT_NE(log.find("  objects=" + std::to_string(objects) + "  materials="), std::string::npos);

        qxpropertyfileinfo info;
        qxreadstatus status = qxreadstatus::unreadable;
        const std::string readback = dumpasread(dir / "model.zmd", info, status);
        EXPECT_EQ(status, qxreadstatus::ok) << qxreadstatustext(status);
        EXPECT_EQ(info.mode, qxpropertymode_lzham);
        EXPECT_TRUE(info.checksumcompressedok && info.checksumuncompressedok);
        EXPECT_EQ(info.filesize, fs::file_size(dir / "model.zmd"));
        EXPECT_TRUE(readback == dump) << "the text read back differs from model.zmd.txt";
    }
    EXPECT_GT(models, 0);
}

}  // namespace
