// The scene file as the converter writes it: the wrapper record, its sizes
// and checksums, the framing of the compressed payload, and a payload that
// is the scene's root block; and the earlier files kept when writing fails.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <set>

#include "converterrun.h"
#include "reflection/qxcompress.h"
#include "reflection/qxproperties.h"
#include "reflection/qxpropertiestext.h"
#include "reflection/qxreadproperties.h"
#include "scene/qxxglexport.h"
#include "tests/support/bytelist.h"
#include "tests/support/specialfiles.h"

namespace {

using namespace convertertest;

const std::string cube =
    "Metasequoia Document\nFormat Text Ver 1.0\n\n"
    "Material 2 {\n"
    "\t\"wood\" col(0.800 0.500 0.200 1.000) dif(0.800) amb(0.600) emi(0.000) spc(0.000) power(5.00) "
    "tex(\"wood_color.png\")\n"
    "\t\"paint\" col(0.200 0.300 0.900 1.000) dif(0.800) amb(0.600) emi(0.000) spc(0.000) power(5.00)\n"
    "}\n"
    "Object \"box\" {\n\tfacet 59.5\n"
    "\tvertex 8 {\n"
    "\t\t-1 -1 -1\n\t\t1 -1 -1\n\t\t1 1 -1\n\t\t-1 1 -1\n"
    "\t\t-1 -1 1\n\t\t1 -1 1\n\t\t1 1 1\n\t\t-1 1 1\n\t}\n"
    "\tface 6 {\n"
    "\t\t4 V(0 3 2 1) M(0) UV(0 0 0 1 1 1 1 0)\n"
    "\t\t4 V(4 5 6 7) M(0) UV(0 0 1 0 1 1 0 1)\n"
    "\t\t4 V(0 1 5 4) M(1)\n"
    "\t\t4 V(1 2 6 5) M(1)\n"
    "\t\t4 V(2 3 7 6) M(0) UV(0.5 0.5 1 0.5 1 1 0.5 1)\n"
    "\t\t4 V(3 0 4 7) M(1)\n"
    "\t}\n}\nEof\n";

uint32_t zlibcrc32(const void* data, size_t size) {
    return static_cast<uint32_t>(crc32(0, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

uint64_t u64(const std::string& b, size_t at) {
    uint64_t v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}
uint32_t u32(const std::string& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A bumpy grid of quads: large enough that its scene files outgrow the
// console output and the log.
std::string grid(int n) {
    std::string mqo =
        "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\" col(1 1 1 1)\n}\n"
        "Object \"grid\" {\n\tfacet 30\n\tvertex " +
        std::to_string((n + 1) * (n + 1)) + " {\n";
    uint32_t r = 12345;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            r = r * 1103515245u + 12345u;
            mqo += "\t\t" + std::to_string(x) + " " + std::to_string((r >> 16) % 1000 / 100.0) + " " +
                   std::to_string(y) + "\n";
        }
    mqo += "\t}\n\tface " + std::to_string(n * n) + " {\n";
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x;
            mqo += "\t\t4 V(" + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + n + 2) +
                   " " + std::to_string(a + n + 1) + ") M(0)\n";
        }
    return mqo + "\t}\n}\nEof\n";
}

TEST(binaryoutput, WrapperChecksumsFramingAndPayloadOfAConvertedModel) {
    fs::path folder;
    const runresult run = convertmodel("binaryoutput_cube", cube, &folder);
    ASSERT_EQ(run.exitcode, 0) << run.console << run.errors;
    const std::string file = readfile(folder / "model.zmd");
    ASSERT_GE(file.size(), 256u);

    // file block and the record's object block
    const uint64_t recordid = 0xb7eb3cb7c724feb5ull;
    EXPECT_EQ(u64(file, 0), recordid);
    EXPECT_EQ(u64(file, 8), 0xec5f6d20cb86e3c3ull);
    EXPECT_EQ(u64(file, 16), file.size());
    EXPECT_EQ(u64(file, 24), 32u);
    EXPECT_EQ(u64(file, 32), recordid);
    EXPECT_EQ(u64(file, 40), qxhashof("object"));
    EXPECT_EQ(u64(file, 48), file.size() - 32);

    // the four number blocks in member order, then the payload
    struct block {
        uint64_t type, name, a, b;
    };
    auto head = [&](size_t at) {
        return block{u64(file, at), u64(file, at + 8), u64(file, at + 16), u64(file, at + 24)};
    };
    const block sizeu = head(64), sizec = head(104), crcu = head(144), crcc = head(184), payload = head(224);
    EXPECT_EQ(sizeu.name, 0xe014b2ea6efa52ceull);
    EXPECT_EQ(sizec.name, 0xa08f53b2ac520083ull);
    EXPECT_EQ(crcu.name, 0x7c0d820a3f615ae8ull);
    EXPECT_EQ(crcc.name, 0x9ce2efab6ae05f19ull);
    EXPECT_EQ(payload.name, 0x34f2f18984d8b79cull);
    EXPECT_EQ(sizeu.a, 40u);
    EXPECT_EQ(crcu.a, 36u);
    EXPECT_EQ(crcu.b, 40u);
    const uint64_t sizeuncompressed = u64(file, 96), sizecompressed = u64(file, 136);
    const uint32_t checksumuncompressed = u32(file, 176), checksumcompressed = u32(file, 216);
    EXPECT_EQ(payload.a, 32 + sizecompressed);
    EXPECT_EQ(file.size(), 256 + ((sizecompressed + 7) & ~7ull));
    const std::string compressed = file.substr(256, sizecompressed);
    // zlib's CRC-32 stands apart from the writer's own.
    EXPECT_EQ(zlibcrc32(compressed.data(), compressed.size()), checksumcompressed);

    // the 64-byte framing header in front of the LZHAM stream
    EXPECT_EQ(u32(compressed, 0), 64u);
    EXPECT_EQ(u32(compressed, 4), 0xa810bef4u);
    EXPECT_EQ(u64(compressed, 8), sizeuncompressed);
    EXPECT_EQ(u64(compressed, 16), sizecompressed);
    EXPECT_EQ(u64(compressed, 24), 0u);
    EXPECT_EQ(u64(compressed, 32), 0u);
    EXPECT_EQ(u64(compressed, 40), 0x17f34df32797945cull);
    EXPECT_EQ(u32(compressed, 48), 21u);
    EXPECT_EQ(u32(compressed, 52), 20u);
    EXPECT_EQ(u64(compressed, 56), 0u);

    // The payload decodes to a root block with the right checksum, and it is
    // exactly the block written anew from the tree read back, whose text is
    // the dump the converter wrote from its own scene.
    qxslist<uint8_t> rootblock;
    ASSERT_TRUE(qxcompress::decompress(qxtest::bytelist(compressed), rootblock, 1, sizeuncompressed));
    EXPECT_EQ(zlibcrc32(rootblock.data, rootblock.count), checksumuncompressed);
    qxxglscene_impexp scene;
    const qxtyped_pointer root{qxtypeof<qxxglscene_impexp>(), &scene};
    ASSERT_EQ(qxreadrootblock(rootblock.data, rootblock.count, root), qxreadstatus::ok);
    qxslist<uint8_t> rewritten;
    qxwriterootblock(rewritten, root);
    ASSERT_EQ(rewritten.count, rootblock.count);
    EXPECT_EQ(std::memcmp(rewritten.data, rootblock.data, rootblock.count), 0);
    qxstring text;
    qxpropertiestext(text, root);
    qxslist<uint8_t> utf8;
    ASSERT_EQ(text.toutf8(utf8, false), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(utf8.data), utf8.count), readfile(folder / "model.zmd.txt"));
    EXPECT_EQ(scene.geometry_list.size(), 2u);
}

TEST(binaryoutput, AFailedWriteKeepsTheEarlierFilesAndLeavesNoTemporaryFile) {
    fs::path folder;
    ASSERT_EQ(convertmodel("binaryoutput_keep", cube, &folder).exitcode, 0);
    const std::string earlierbinary = readfile(folder / "model.zmd");
    const std::string earliertext = readfile(folder / "model.zmd.txt");

    // a changed model whose files cannot be written: every file of the run is
    // capped below their sizes (but above the log's), as on a full disk
    const std::string changed = grid(40);
    writefile(folder / "model.mqo", changed);
    const uint64_t cap = 16 << 10;
    const runresult run = convert(folder, {"model", "100"}, qxtest::processlimits{}.seconds, 4ull << 30, cap);
    EXPECT_EQ(run.exitcode, 1) << run.console;
    const std::string log = logtext(run.console);
    EXPECT_NE(log.find("ERROR:  (could not write 'model.zmd.txt')\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR:  (could not write 'model.zmd')\n"), std::string::npos) << log;
    EXPECT_EQ(readfile(folder / "model.zmd"), earlierbinary);
    EXPECT_EQ(readfile(folder / "model.zmd.txt"), earliertext);

    // without the cap the same model gives files larger than it
    const fs::path free = scratch("binaryoutput_uncapped");
    writefile(free / "model.mqo", changed);
    ASSERT_EQ(convert(free, {"model", "100"}).exitcode, 0);
    EXPECT_GT(fs::file_size(free / "model.zmd"), cap);
    EXPECT_GT(fs::file_size(free / "model.zmd.txt"), cap);

    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"model.mqo", "model.zmd", "model.zmd.txt", "qx_mqo.log"}));
}

TEST(binaryoutput, AReadOnlyFolderRefusesTheFiles) {
    if (qxtest::permissionsignored()) GTEST_SKIP() << "permission bits do not stop root";
    fs::path folder;
    ASSERT_EQ(convertmodel("binaryoutput_readonly", cube, &folder).exitcode, 0);
    const std::string earlier = readfile(folder / "model.zmd");
    ASSERT_TRUE(qxtest::makereadonly(folder));
    const runresult run = convert(folder, {"model", "100"});
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(run.exitcode, 1);
    EXPECT_NE(logtext(run.console).find("ERROR:  (could not write 'model.zmd')\n"), std::string::npos);
    EXPECT_EQ(readfile(folder / "model.zmd"), earlier);
}

}  // namespace
