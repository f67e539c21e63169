#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/qxfile.h"
#include "tests/support/logtext.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/wholefile.h"

namespace fs = std::filesystem;

namespace {

qxstring q(const std::string& s) { return qxstring(s.data(), s.size()); }

using qxtest::narrowed;
using qxtest::readfile;
using qxtest::scratchfolder;
using qxtest::writefile;

qxslist<uint8_t> bytelist(const std::string& s) {
    qxslist<uint8_t> list;
    list.append(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    return list;
}

std::vector<std::string> namesin(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> readalllines(qxfile& file) {
    std::vector<std::string> lines;
    while (!file.eof()) lines.push_back(narrowed(file.readline()));
    return lines;
}

TEST(qxfile, ReadsLinesWithoutTheirEnds) {
    scratchfolder tmp;
    writefile(tmp / "a.txt", "first\r\nsecond\n\nlast");
    qxfile file;
    ASSERT_TRUE(file.open(q(tmp / "a.txt"), qxfilemode_read));
    EXPECT_EQ(readalllines(file), (std::vector<std::string>{"first", "second", "", "last"}))
        << "a last line without a line end ends the file";
    file.close();

    writefile(tmp / "b.txt", "one\ntwo\n");
    ASSERT_TRUE(file.open(q(tmp / "b.txt"), qxfilemode_read));
    EXPECT_EQ(narrowed(file.readline()), "one");
    EXPECT_EQ(narrowed(file.readline()), "two");
    EXPECT_FALSE(file.eof()) << "the end is only seen by the next read";
    EXPECT_TRUE(file.readline().empty());
    EXPECT_TRUE(file.eof());
    file.close();
    EXPECT_TRUE(file.eof());
    EXPECT_TRUE(file.readline().empty());
}

TEST(qxfile, LineBytesAreWidenedWithTheirSignAndEndAtAZero) {
    scratchfolder tmp;
    writefile(tmp / "a.txt", std::string("\xE9x\n", 3) + std::string("ab\0cd\nnext\n", 11));
    qxfile file;
    ASSERT_TRUE(file.open(q(tmp / "a.txt"), qxfilemode_read));
    qxstring first = file.readline();
    ASSERT_EQ(first.length(), 2u);
    EXPECT_EQ(first[0], 0xFFE9);
    EXPECT_EQ(narrowed(file.readline()), "ab");
    EXPECT_EQ(narrowed(file.readline()), "next");
}

TEST(qxfile, LongLinesComeInPiecesOf63998Bytes) {
    scratchfolder tmp;
    writefile(tmp / "long.txt", std::string(63998 * 2 + 5, 'a') + "\nz");
    qxfile file;
    ASSERT_TRUE(file.open(q(tmp / "long.txt"), qxfilemode_read));
    std::vector<uint64_t> lengths;
    while (!file.eof()) lengths.push_back(file.readline().length());
    EXPECT_EQ(lengths, (std::vector<uint64_t>{63998, 63998, 5, 1}));
}

TEST(qxfile, FoldersAndReadErrorsEndReading) {
    scratchfolder tmp;
    fs::create_directory(tmp / "car.mqo");
    qxfile file;
    EXPECT_FALSE(file.open(q(tmp / "car.mqo"), qxfilemode_read));
    EXPECT_FALSE(file.isopen());
    EXPECT_EQ(qxfile::size(q(tmp / "car.mqo")), -2);

    // Reading this process's memory at address 0 fails with an I/O error.
    if (!file.open(qxstring("/proc/self/mem"), qxfilemode_read)) GTEST_SKIP() << "no /proc/self/mem";
    EXPECT_FALSE(file.eof());
    EXPECT_TRUE(file.readline().empty());
    EXPECT_TRUE(file.eof()) << "a failed read must end a loop that waits for the end";
}

TEST(qxfile, OpenRefusesBadNamesAndModes) {
    scratchfolder tmp;
    writefile(tmp / "x", "1");
    qxfile file;
    EXPECT_FALSE(file.open(qxstring(), qxfilemode_read));
    EXPECT_FALSE(file.open(q(tmp / "x"), 6));
    EXPECT_FALSE(file.open(q(tmp / "missing"), qxfilemode_read));
    qxstring withzero = q(tmp / "x");
    withzero.appendunit(0);
    withzero.appendunit('y');
    EXPECT_FALSE(file.open(withzero, qxfilemode_read)) << "a name must not be cut at a zero unit";
}

TEST(qxfile, TextModesTruncateAndAppend) {
    scratchfolder tmp;
    const qxstring name = q(tmp / "log.txt");
    writefile(tmp / "log.txt", "old content");
    qxfile file;
    ASSERT_TRUE(file.open(name, qxfilemode_writetext));
    file.close();
    EXPECT_EQ(readfile(tmp / "log.txt"), "");
    for (const char* piece : {"one ", "two"}) {
        ASSERT_TRUE(file.open(name, qxfilemode_appendtext));
        EXPECT_EQ(file.write(piece, std::strlen(piece)), std::strlen(piece));
        file.close();
    }
    EXPECT_EQ(readfile(tmp / "log.txt"), "one two");
    // Opening again closes the file that was open.
    ASSERT_TRUE(file.open(name, qxfilemode_read));
    ASSERT_TRUE(file.open(name, qxfilemode_read));
    EXPECT_EQ(narrowed(file.readline()), "one two");
}

TEST(qxfile, SizeOfFiles) {
    scratchfolder tmp;
    writefile(tmp / "empty", "");
    writefile(tmp / "five", "12345");
    EXPECT_EQ(qxfile::size(q(tmp / "empty")), 0);
    EXPECT_EQ(qxfile::size(q(tmp / "five")), 5);
    EXPECT_EQ(qxfile::size(q(tmp / "missing")), -2);
    EXPECT_EQ(qxfile::size(qxstring()), -1);
}

// A path of exactly n units inside the folder, through subfolders short
// enough for the system's limit on one name.
std::string pathofunits(const scratchfolder& tmp, size_t n) {
    std::string path = tmp.path();
    while (n - path.size() > 201) {
        path += "/" + std::string(199, 'd');
        fs::create_directory(path);
    }
    return path + "/" + std::string(n - path.size() - 1, 'f');
}

TEST(qxfile, NamesOverTheLimitAreRefusedNotCut) {
    scratchfolder tmp;
    const std::string longest = pathofunits(tmp, 1023);
    ASSERT_EQ(longest.size(), 1023u);
    ASSERT_TRUE(qxfile::writeall(q(longest), bytelist("kept")));
    EXPECT_EQ(qxfile::size(q(longest)), 4);

    // One unit more: cut to 1023 units it would name the file above.
    const qxstring over = q(longest + "g");
    qxfile file;
    EXPECT_FALSE(file.open(over, qxfilemode_read));
    EXPECT_EQ(qxfile::size(over), -2);
    EXPECT_FALSE(qxfile::writeall(over, bytelist("lost")));
    EXPECT_EQ(qxfile::writetext(over, qxstring("lost")), 0);
    EXPECT_EQ(readfile(longest), "kept");
}

TEST(qxfile, NameUnitsBecomeTheBytesTheyCameFrom) {
    scratchfolder tmp;
    struct {
        std::vector<uint16_t> units;
        std::string bytes;
    } cases[] = {
        {{'a', 0xE9}, "a\xE9"},                     // a byte of a typed name
        {{'b', 0xFFE9}, "b\xE9"},                   // the same byte widened with its sign
        {{'c', 0x263A}, "c\xE2\x98\xBA"},           // wide text as UTF-8
        {{'d', 0xD83D, 0xDE00}, "d\xF0\x9F\x98\x80"},  // a surrogate pair as one character
    };
    for (const auto& c : cases) {
        qxstring name = q(tmp.path() + "/");
        name.append(c.units.data(), c.units.size());
        EXPECT_TRUE(qxfile::writeall(name, bytelist("x")));
        EXPECT_TRUE(fs::exists(tmp / c.bytes)) << c.bytes;
        EXPECT_EQ(qxfile::size(name), 1);
    }
    // A UTF-8 name typed on a command line arrives as bytes below 256.
    EXPECT_EQ(qxfile::size(q(tmp / "c\xE2\x98\xBA")), 1);
}

TEST(qxfile, WriteTextWritesUtf8WithoutByteOrderMark) {
    scratchfolder tmp;
    qxstring text;
    text.appendunit(0xE9);
    EXPECT_EQ(qxfile::writetext(q(tmp / "e.txt"), text), 1);
    EXPECT_EQ(readfile(tmp / "e.txt"), "\xC3\xA9");

    qxstring broken("abc");
    broken.appendunit(0xD800);  // ends inside a surrogate pair
    EXPECT_EQ(qxfile::writetext(q(tmp / "broken.txt"), broken), 0);
    EXPECT_FALSE(fs::exists(tmp / "broken.txt")) << "no file is touched";
    EXPECT_EQ(qxfile::writetext(qxstring(), text), 0);
}

TEST(qxfile, WriteAllReplacesTheWholeFile) {
    scratchfolder tmp;
    const qxstring name = q(tmp / "scene.zmd");
    EXPECT_TRUE(qxfile::writeall(name, qxslist<uint8_t>()));
    EXPECT_TRUE(fs::exists(tmp / "scene.zmd"));
    EXPECT_EQ(fs::file_size(tmp / "scene.zmd"), 0u);
    EXPECT_TRUE(qxfile::writeall(name, bytelist("a longer first version")));
    EXPECT_TRUE(qxfile::writeall(name, bytelist("short")));
    EXPECT_EQ(readfile(tmp / "scene.zmd"), "short");
    EXPECT_EQ(namesin(tmp.path()), (std::vector<std::string>{"scene.zmd"})) << "no temporary file is left";
    EXPECT_FALSE(qxfile::writeall(qxstring(), bytelist("x")));
    EXPECT_FALSE(qxfile::writeall(q(tmp / "missing/scene.zmd"), bytelist("x")));
}

TEST(qxfile, WriteAllGivesNewFilesTheUsualPermissions) {
    scratchfolder tmp;
    const mode_t previous = umask(027);
    EXPECT_TRUE(qxfile::writeall(q(tmp / "new"), bytelist("x")));
    umask(previous);
    struct stat st;
    ASSERT_EQ(stat((tmp / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(qxfile, FailedWritesLeaveTheTargetUntouched) {
    scratchfolder tmp;
    const std::string target = tmp / "scene.zmd";
    writefile(target, "previous");

    fs::create_directory(tmp / "folder");
    EXPECT_FALSE(qxfile::writeall(q(tmp / "folder"), bytelist("x")));
    EXPECT_TRUE(fs::is_directory(tmp / "folder"));

    // Writing more than the file-size limit allows fails part way.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldhandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = qxfile::writeall(q(target), bytelist(std::string(100000, 'n')));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldhandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(readfile(target), "previous");
    EXPECT_EQ(namesin(tmp.path()), (std::vector<std::string>{"folder", "scene.zmd"}));
}

TEST(qxfile, WriteAllRefusesATargetWithoutWritePermission) {
    scratchfolder tmp;
    const std::string target = tmp / "readonly.zmd";
    writefile(target, "protected");
    chmod(target.c_str(), 0444);
    if (access(target.c_str(), W_OK) == 0) GTEST_SKIP() << "this user may write any file";
    EXPECT_FALSE(qxfile::writeall(q(target), bytelist("x")));
    EXPECT_EQ(qxfile::writetext(q(target), qxstring("x")), 0);
    EXPECT_EQ(readfile(target), "protected");
}

TEST(qxfile, WriteAllReplacesTheFileALinkNames) {
    scratchfolder tmp;
    writefile(tmp / "real", "old");
    fs::create_symlink(tmp / "real", tmp / "link");
    EXPECT_TRUE(qxfile::writeall(q(tmp / "link"), bytelist("new")));
    EXPECT_TRUE(fs::is_symlink(tmp / "link"));
    EXPECT_EQ(readfile(tmp / "real"), "new");
}

TEST(qxfile, ReadAllReadsEveryByte) {
    scratchfolder tmp;
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));
    writefile(tmp / "data", bytes);
    qxslist<uint8_t> out;
    ASSERT_TRUE(qxfile::readall(q(tmp / "data"), out));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), out.count), bytes);
    EXPECT_FALSE(qxfile::readall(q(tmp / "missing"), out));
}

TEST(qxpath, DirectoryAndTitle) {
    struct {
        const char* path;
        const char* directory;
        const char* title;
    } cases[] = {
        {"", "", ""},
        {"/", "", "/"},
        {"/car", "", "/car"},
        {"car", "", "car"},
        {"a/b/c.mqo", "a/b/", "c"},
        {"models\\car.mqo", "models\\", "car"},
        {"dir/", "dir/", ""},
        {"a/", "a/", ""},
        {"car.old.mqo", "", "car.old"},
        {".mqo", "", ".mqo"},
        {"dir/.hidden", "dir/", ".hidden"},
        {"a.b/name", "a.b/", "name"},
        {"x.", "", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(narrowed(qxpath::directory(qxstring(c.path))), c.directory) << c.path;
        EXPECT_EQ(narrowed(qxpath::title(qxstring(c.path))), c.title) << c.path;
    }
}

}  // namespace
