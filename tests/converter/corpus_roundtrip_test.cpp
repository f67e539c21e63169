// Every real model of the shared corpus, read back through the library:
// its .zmd passes every check of the property reader (file block, record,
// both sizes, both CRC-32 values, framing header, stream, block extents),
// and the text form of the tree read back is the .zmd.txt byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "foundation/qxfile.h"
#include "reflection/qxproperties.h"
#include "reflection/qxpropertiestext.h"
#include "reflection/qxreadproperties.h"
#include "scene/qxxglexport.h"
#include "tests/converter/converterrun.h"

namespace {

using namespace convertertest;

const fs::path corpus = fs::path(QX_SHARED_DIR) / "mqo-corpus";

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

TEST(corpusroundtrip, ZmdVerifiesAndDumpsToItsText) {
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    int models = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".mqo") continue;
        ++models;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const fs::path dir = scratch("roundtrip_" + name);
        fs::copy_file(entry.path(), dir / "model.mqo");
        const runresult r = convert(dir, {"model", "100"});
        ASSERT_EQ(r.exitcode, 0) << r.errors;

        qxpropertyfileinfo info;
        qxreadstatus status = qxreadstatus::unreadable;
        const std::string dump = dumpasread(dir / "model.zmd", info, status);
        EXPECT_EQ(status, qxreadstatus::ok) << qxreadstatustext(status);
        EXPECT_EQ(info.mode, qxpropertymode_lzham);
        EXPECT_TRUE(info.checksumcompressedok && info.checksumuncompressedok);
        EXPECT_EQ(info.filesize, fs::file_size(dir / "model.zmd"));
        EXPECT_TRUE(dump == readfile(dir / "model.zmd.txt")) << "the text read back differs from model.zmd.txt";
    }
    EXPECT_GT(models, 0);
}

}  // namespace
