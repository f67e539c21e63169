// What gurdo_zmd refuses to read, and how much it reads: the reasons a file
// cannot be read, the bounded key file, paths that are not regular files,
// and trees that would not fit the memory budget.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "gurdo_zmd_testing.h"
#include "reflection/qxcompress.h"
#include "reflection/qxcrc32.h"
#include "reflection/qxfile_compressed.h"
#include "reflection/qxproperties.h"
#include "scene/qxxglexport.h"
#include "tests/converter/converterrun.h"
#include "tests/support/specialfiles.h"
#include "tools/zmd_args.h"

using namespace gurdotest;
namespace fs = std::filesystem;

namespace {

// Every run is cut off after five minutes: a read that blocks fails the test
// instead of hanging it. Outside sanitizer builds the address space can be
// capped as well (in KiB, 0 for none).
runresult zmd(const std::string& arguments, uint64_t memorykib = 0) {
    std::string limit;
    if (memorykib && !convertertest::sanitized) limit = "ulimit -v " + std::to_string(memorykib) + " && ";
    return run(limit + "timeout 300 " + quote(inspector) + " " + arguments);
}

void append64(qxslist<uint8_t>& bytes, uint64_t v) { bytes.append(reinterpret_cast<const uint8_t*>(&v), 8); }

void appendhead(qxslist<uint8_t>& bytes, uint64_t type, uint64_t name, uint64_t a, uint64_t b) {
    for (uint64_t v : {type, name, a, b}) append64(bytes, v);
}

// The root block of an export scene with n empty geometries: 32 bytes each
// in the file, a whole geometry record each in memory.
qxslist<uint8_t> emptygeometries(uint64_t n) {
    const uint64_t scene = qxtypeof<qxxglscene_impexp>()->id, geometry = qxtypeof<qxxglgeometry_impexp>()->id;
    const uint64_t list = qxhashof("geometry_list");
    qxslist<uint8_t> block;
    block.reserve(64 + 32 * n);
    appendhead(block, scene, qxblocktag_object, 64 + 32 * n, 32);
    appendhead(block, geometry, list, 32 + 32 * n, 32);
    for (uint64_t i = 0; i < n; ++i) appendhead(block, geometry, list, 32, 32);
    return block;
}

// A compressed file around a root block, put together here because a
// tree that large would not fit the test either. The record of a
// compressed file, written in mode 0, is exactly such a file.
void writecompressed(const std::string& path, const qxslist<uint8_t>& rootblock) {
    qxfile_compressed record;
    ASSERT_TRUE(qxcompress::compress(rootblock, record.Compressed, qxcompress::method_deflate, 3, 0));
    record.SizeUncompressed = rootblock.count;
    record.SizeCompressed = record.Compressed.count;
    record.ChecksumUncompressed = qxcrc32(rootblock.data, rootblock.count);
    record.ChecksumCompressed = qxcrc32(record.Compressed.data, record.Compressed.count);
    qxpropertywriter writer;
    ASSERT_TRUE(
        qxwriteproperties(writer, qxstring(path.c_str()), {qxtypeof<qxfile_compressed>(), &record}, 0, qxstring()));
}

class GurdoZmdBounds : public ::testing::Test {
protected:
    std::string dir =
        scratchdir(std::string("bounds.") + ::testing::UnitTest::GetInstance()->current_test_info()->name());

    std::string fifo(const std::string& name) {
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(qxtest::makefifo(path));
        return path;
    }
};

}  // namespace

TEST_F(GurdoZmdBounds, UnreadableFilesNameTheirReason) {
    fs::create_directories(dir + "/folder.zmd");
    writefile(dir + "/locked.zmd", "x");
    qxtest::makeunreadable(dir + "/locked.zmd");
    const std::string pipe = fifo("pipe.zmd");
    const struct {
        std::string path;
        const char* reason;
        bool needsnonroot;  // root reads every file whatever its permissions
    } cases[] = {
        {dir + "/missing.zmd", "no such file", false},
        {dir + "/missing/cube.zmd", "no such file", false},
        {dir + "/folder.zmd", "a folder", false},
        {dir + "/locked.zmd", "permission denied", true},
        {pipe, "a FIFO, not a regular file", false},
        {"/dev/zero", "a device, not a regular file", false},
        // Opens as a regular file; reading at address 0 fails.
        {"/proc/self/mem", "an I/O error", false},
    };
    for (const auto& c : cases) {
        if (c.needsnonroot && qxtest::permissionsignored()) continue;
        SCOPED_TRACE(c.path);
        const runresult verified = zmd("verify " + quote(c.path));
        EXPECT_EQ(verified.exitcode, 1);
        EXPECT_EQ(verified.output, c.path + ": unreadable: cannot be read: " + c.reason + "\n");
        for (const char* command : {"info", "dump", "preview"}) {
            const runresult r = zmd(std::string(command) + " " + quote(c.path));
            EXPECT_EQ(r.exitcode, 1) << command;
            EXPECT_NE(r.output.find(std::string("cannot be read: ") + c.reason), std::string::npos) << r.output;
        }
    }
    EXPECT_FALSE(fs::exists(dir + "/pipe.preview.png"));
}

TEST_F(GurdoZmdBounds, KeyFileIsSmallRegularAndReadable) {
    const std::string cube = convert(dir, "cube", cubemqo(59.5));
    ASSERT_FALSE(cube.empty());
    writefile(dir + "/large.key", std::string(5000, 'k'));
    writefile(dir + "/limit.key", std::string(4096, 'k'));
    fs::create_directories(dir + "/folder.key");
    const std::string pipe = fifo("pipe.key");
    const struct {
        std::string keyfile;
        int exitcode;
        std::string says;
    } cases[] = {
        {dir + "/large.key", 1, "key file " + dir + "/large.key is too large (more than 4096 bytes)"},
        {dir + "/missing.key", 1, "cannot read key file " + dir + "/missing.key: no such file"},
        {dir + "/folder.key", 1, "cannot read key file " + dir + "/folder.key: a folder"},
        {pipe, 1, "cannot read key file " + pipe + ": a FIFO, not a regular file"},
        {"/dev/zero", 1, "cannot read key file /dev/zero: a device, not a regular file"},
        {"/dev/urandom", 1, "cannot read key file /dev/urandom: a device, not a regular file"},
        // A key up to the limit is taken; the plain file ignores it.
        {dir + "/limit.key", 0, ": whole"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyfile);
        const runresult r = zmd("verify " + quote(cube) + " --key-file " + quote(c.keyfile));
        EXPECT_EQ(r.exitcode, c.exitcode) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

// 3 million empty geometries: 96 MB of tree in a small file, over a
// gigabyte of objects once filled. Deflated, as that is quick to make; in
// LZHAM mode the file takes 7 KB.
TEST_F(GurdoZmdBounds, ATreeTooLargeForMemoryIsCheckedButNotFilled) {
    const std::string zmdfile = dir + "/many.zmd";
    writecompressed(zmdfile, emptygeometries(3000000));
    ASSERT_LT(fs::file_size(zmdfile), 250000u) << fs::file_size(zmdfile);
    const uint64_t cap = 768 << 10;  // KiB: room for the tree's bytes, not for its objects

    const runresult verified = zmd("verify " + quote(zmdfile), cap);
    EXPECT_EQ(verified.exitcode, 0);
    EXPECT_EQ(verified.output, zmdfile + ": whole\n");

    const runresult info = zmd("info " + quote(zmdfile), cap);
    EXPECT_EQ(info.exitcode, 0) << info.output;
    EXPECT_NE(info.output.find("  status      whole\n"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("  contents    not listed: reading it would take about "), std::string::npos)
        << info.output;
    EXPECT_EQ(info.output.find("  geometries"), std::string::npos) << info.output;

    for (const char* command : {"dump", "preview"}) {
        const runresult r = zmd(std::string(command) + " " + quote(zmdfile) + " -o " + quote(dir + "/out"), cap);
        EXPECT_EQ(r.exitcode, 1) << command;
        EXPECT_NE(r.output.find("GiB, more than the memory budget of 256.0 MiB (--max-memory BYTES raises it)"),
                  std::string::npos)
            << r.output;
        EXPECT_FALSE(fs::exists(dir + "/out")) << command;
    }
}

TEST_F(GurdoZmdBounds, MaxMemorySetsTheBudget) {
    const std::string cube = convert(dir, "cube", cubemqo(59.5));
    ASSERT_FALSE(cube.empty());
    const std::string text = readfile(dir + "/cube.zmd.txt");

    const runresult refused = zmd("dump " + quote(cube) + " --max-memory 1K");
    EXPECT_EQ(refused.exitcode, 1);
    EXPECT_NE(refused.output.find("not dumped: reading it would take about "), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("more than the memory budget of 1024 bytes"), std::string::npos) << refused.output;
    EXPECT_EQ(zmd("preview " + quote(cube) + " --max-memory 1024").exitcode, 1);
    EXPECT_FALSE(fs::exists(dir + "/cube.preview.png"));
    const runresult info = zmd("info " + quote(cube) + " --max-memory 1k");
    EXPECT_EQ(info.exitcode, 0);
    EXPECT_NE(info.output.find("  contents    not listed: "), std::string::npos) << info.output;

    // Reading takes the program's own share beside the file.
    EXPECT_EQ(zmd("dump " + quote(cube) + " --max-memory 32M").exitcode, 1);
    const runresult dumped = zmd("dump " + quote(cube) + " --max-memory 33M");
    EXPECT_EQ(dumped.exitcode, 0) << dumped.output;
    EXPECT_EQ(dumped.output, text);
}

TEST(GurdoZmdMaxMemory, ParsesBytesWithBinarySuffixes) {
    const struct {
        const char* text;
        bool ok;
        uint64_t bytes;
    } cases[] = {
        {"1", true, 1},
        {"4096", true, 4096},
        {"2k", true, 2048},
        {"2K", true, 2048},
        {"3M", true, 3ull << 20},
        {"5G", true, 5ull << 30},
        {"17179869183G", true, 17179869183ull << 30},
        {"17179869184G", false, 0},  // past 64 bits
        {"18446744073709551616", false, 0},
        {"0", false, 0},
        {"", false, 0},
        {"K", false, 0},
        {"1KB", false, 0},
        {"1T", false, 0},
        {"-1", false, 0},
        {"1.5G", false, 0},
        {" 1", false, 0},
    };
    for (const auto& c : cases) {
        uint64_t bytes = 0;
        EXPECT_EQ(zmd_parsememory(c.text, bytes), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
    zmd_args args;
    std::string error;
    const char* convert[] = {"gurdo_zmd", "convert", "a.mqo", "--max-memory", "1M"};
    EXPECT_FALSE(zmd_parseargs(5, convert, args, error));
    EXPECT_EQ(error, "unknown option --max-memory");
    const char* twice[] = {"gurdo_zmd", "dump", "a.zmd", "--max-memory", "1M", "--max-memory", "2M"};
    EXPECT_FALSE(zmd_parseargs(7, twice, args, error));
    EXPECT_EQ(error, "--max-memory given twice");
}

#ifndef _WIN32
namespace {

// The peak resident memory of a child running the command, in bytes.
uint64_t peakof(const std::string& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 0;
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

}  // namespace

// The figure a budget is compared with covers what the process really
// holds: a budget just above it is enough, and the command stays below it.
TEST_F(GurdoZmdBounds, TheEstimateCoversTheMeasuredPeak) {
    if (convertertest::sanitized) GTEST_SKIP() << "the sanitizers' shadow memory is no part of the estimate";
    const std::string scene = convert(dir, "grid", gridmqo(220));
    ASSERT_FALSE(scene.empty());
    // A budget that lets the tree be decompressed but not filled makes dump
    // say its whole estimate.
    const runresult listed = zmd("info " + quote(scene));
    const size_t tree = listed.output.find("  tree        ");
    ASSERT_NE(tree, std::string::npos) << listed.output;
    const uint64_t unwrap = 2 * fs::file_size(scene) + std::stoull(listed.output.substr(tree + 14)) + (32 << 20);
    // The estimate a command states when the budget is just too small for it.
    const auto estimateof = [&](const std::string& command, uint64_t budget) -> uint64_t {
        const runresult refused = zmd(command + " " + quote(scene) + " --max-memory " + std::to_string(budget) +
                                      " -o " + quote(dir + "/refused"));
        const std::string about = "would take about ";
        const size_t at = refused.output.find(about);
        EXPECT_NE(at, std::string::npos) << refused.output;
        if (at == std::string::npos) return 0;
        return static_cast<uint64_t>(std::stod(refused.output.substr(at + about.size())) * (1 << 20));
    };
    const uint64_t estimate = estimateof("dump", unwrap);
    ASSERT_GT(estimate, 0u);
    // Drawing adds its triangles and pixels to the filled tree.
    const uint64_t drawing = estimateof("preview", estimate + (1 << 20));
    EXPECT_GT(drawing, estimate);
    const struct {
        const char* command;
        uint64_t estimate;
        const char* output;
    } cases[] = {
        {"verify", estimate, ""},
        {"info", estimate, ""},
        {"dump", estimate, "out.txt"},
        {"preview", drawing, "out.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string arguments = std::string(c.command) + " " + quote(scene) + " --max-memory " +
                                      std::to_string(c.estimate + (1 << 20)) +
                                      (*c.output ? " -o " + quote(dir + "/" + c.output) : "");
        EXPECT_EQ(zmd(arguments).exitcode, 0);
        const uint64_t peak = peakof(quote(inspector) + " " + arguments + " >/dev/null 2>&1");
        EXPECT_GT(peak, 0u);
        EXPECT_LE(peak, c.estimate) << peak << " bytes measured, " << c.estimate << " estimated";
    }
}

// A tree far over the budget is still checked, as it is decompressed, by
// verify and info, within the budget; damage at its very end is found.
TEST_F(GurdoZmdBounds, VerifyChecksATreeLargerThanItsBudget) {
    if (convertertest::sanitized) GTEST_SKIP() << "the sanitizers' shadow memory is no part of the estimate";
    const uint64_t n = 3000000;
    const std::string whole = dir + "/many.zmd", damaged = dir + "/damaged.zmd";
    {
        // Dropped before the measuring: a forked child counts the pages it
        // shares with this process.
        qxslist<uint8_t> tree = emptygeometries(n);
        writecompressed(whole, tree);
        qxstorele64(tree.data + tree.count - 16, 40);  // the last geometry overruns its list
        writecompressed(damaged, tree);
    }
    const std::string budget = " --max-memory 40M";
    const struct {
        std::string file;
        std::string status;
        int exitcode;
    } cases[] = {
        {whole, "whole", 0},
        {damaged, "damaged: block extents do not fit their parent", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const runresult verified = zmd("verify " + quote(c.file) + budget);
        EXPECT_EQ(verified.exitcode, c.exitcode);
        EXPECT_EQ(verified.output, c.file + ": " + c.status + "\n");
        const runresult info = zmd("info " + quote(c.file) + budget);
        EXPECT_NE(info.output.find("  status      " + c.status + "\n"), std::string::npos) << info.output;
        for (const char* command : {"verify", "info"}) {
            const uint64_t peak =
                peakof(quote(inspector) + " " + command + " " + quote(c.file) + budget + " >/dev/null 2>&1");
            EXPECT_GT(peak, 0u);
            EXPECT_LE(peak, uint64_t(40) << 20) << command << ": " << peak << " bytes measured";
        }
    }
    const runresult info = zmd("info " + quote(whole) + budget);
    EXPECT_NE(info.output.find("  contents    not listed: reading it would take about "), std::string::npos)
        << info.output;
}
#endif
