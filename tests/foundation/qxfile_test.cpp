#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/qxfile.h"
#include "tempfolder.h"

namespace fs = std::filesystem;

namespace {

qxstring q(const std::string& s) { return qxstring(s.data(), s.size()); }

std::string narrowed(const qxstring& s) {
    std::string out;
    for (uint64_t i = 0; i < s.length(); ++i) out.push_back(s[i] < 128 ? static_cast<char>(s[i]) : '?');
    return out;
}

void writebytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readbytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    tempfolder tmp;
    writebytes(tmp / "a.txt", "first\r\nsecond\n\nlast");
    qxfile file;
    ASSERT_TRUE(file.open(q(tmp / "a.txt"), qxfilemode_read));
    EXPECT_EQ(readalllines(file), (std::vector<std::string>{"first", "second", "", "last"}))
        << "a last line without a line end ends the file";
    file.close();

    writebytes(tmp / "b.txt", "one\ntwo\n");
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
    tempfolder tmp;
    writebytes(tmp / "a.txt", std::string("\xE9x\n", 3) + std::string("ab\0cd\nnext\n", 11));
    qxfile file;
    ASSERT_TRUE(file.open(q(tmp / "a.txt"), qxfilemode_read));
    qxstring first = file.readline();
    ASSERT_EQ(first.length(), 2u);
    EXPECT_EQ(first[0], 0xFFE9);
    EXPECT_EQ(narrowed(file.readline()), "ab");
    EXPECT_EQ(narrowed(file.readline()), "next");
}

TEST(qxfile, LongLinesComeInPiecesOf63998Bytes) {
    tempfolder tmp;
    writebytes(tmp / "long.txt", std::string(63998 * 2 + 5, 'a') + "\nz");
    qxfile file;
    ASSERT_TRUE(file.open(q(tmp / "long.txt"), qxfilemode_read));
    std::vector<uint64_t> lengths;
    while (!file.eof()) lengths.push_back(file.readline().length());
    EXPECT_EQ(lengths, (std::vector<uint64_t>{63998, 63998, 5, 1}));
}

// One string read into again and again must hold just the new line: no
// units of a longer line before it, its sign-widened bytes, its eof.
TEST(qxfile, ReadingIntoOneStringGivesTheSameLines) {
    tempfolder tmp;
    const std::string bytes = std::string(63998 + 40, 'a') + "\nshort\r\n\xE9\xFFz\n" + std::string("ab\0cd\n", 6) +
                              "\n\r\nlast";
    writebytes(tmp / "a.txt", bytes);
    qxfile fresh, reused;
    ASSERT_TRUE(fresh.open(q(tmp / "a.txt"), qxfilemode_read));
    ASSERT_TRUE(reused.open(q(tmp / "a.txt"), qxfilemode_read));
    qxstring line;
    int lines = 0;
    while (!fresh.eof()) {
        const qxstring expected = fresh.readline();
        reused.readline(line);
        ASSERT_TRUE(line == expected) << "line " << lines << ": " << narrowed(line);
        ASSERT_EQ(reused.eof(), fresh.eof()) << "line " << lines;
        ++lines;
    }
    EXPECT_EQ(lines, 8);
    EXPECT_EQ(narrowed(line), "last");
    reused.readline(line);
    EXPECT_TRUE(line.empty()) << "at the end the string is emptied";
    reused.close();
    line = q("stale");
    reused.readline(line);
    EXPECT_TRUE(line.empty()) << "and when no file is open";
}

TEST(qxfile, FoldersAndReadErrorsEndReading) {
    tempfolder tmp;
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
    tempfolder tmp;
    writebytes(tmp / "x", "1");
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
    tempfolder tmp;
    const qxstring name = q(tmp / "log.txt");
    writebytes(tmp / "log.txt", "old content");
    qxfile file;
    ASSERT_TRUE(file.open(name, qxfilemode_writetext));
    file.close();
    EXPECT_EQ(readbytes(tmp / "log.txt"), "");
    for (const char* piece : {"one ", "two"}) {
        ASSERT_TRUE(file.open(name, qxfilemode_appendtext));
        EXPECT_EQ(file.write(piece, std::strlen(piece)), std::strlen(piece));
        file.close();
    }
    EXPECT_EQ(readbytes(tmp / "log.txt"), "one two");
    // Opening again closes the file that was open.
    ASSERT_TRUE(file.open(name, qxfilemode_read));
    ASSERT_TRUE(file.open(name, qxfilemode_read));
    EXPECT_EQ(narrowed(file.readline()), "one two");
}

TEST(qxfile, SizeOfFiles) {
    tempfolder tmp;
    writebytes(tmp / "empty", "");
    writebytes(tmp / "five", "12345");
    EXPECT_EQ(qxfile::size(q(tmp / "empty")), 0);
    EXPECT_EQ(qxfile::size(q(tmp / "five")), 5);
    EXPECT_EQ(qxfile::size(q(tmp / "missing")), -2);
    EXPECT_EQ(qxfile::size(qxstring()), -1);
}

// A path of exactly n units inside the folder, through subfolders short
// enough for the system's limit on one name.
std::string pathofunits(const tempfolder& tmp, size_t n) {
    std::string path = tmp.path();
    while (n - path.size() > 201) {
        path += "/" + std::string(199, 'd');
        fs::create_directory(path);
    }
    return path + "/" + std::string(n - path.size() - 1, 'f');
}

TEST(qxfile, NamesOverTheLimitAreRefusedNotCut) {
    tempfolder tmp;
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
    EXPECT_EQ(readbytes(longest), "kept");
}

TEST(qxfile, NameUnitsBecomeTheBytesTheyCameFrom) {
    tempfolder tmp;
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
    tempfolder tmp;
    qxstring text;
    text.appendunit(0xE9);
    EXPECT_EQ(qxfile::writetext(q(tmp / "e.txt"), text), 1);
    EXPECT_EQ(readbytes(tmp / "e.txt"), "\xC3\xA9");

    qxstring broken("abc");
    broken.appendunit(0xD800);  // ends inside a surrogate pair
    EXPECT_EQ(qxfile::writetext(q(tmp / "broken.txt"), broken), 0);
    EXPECT_FALSE(fs::exists(tmp / "broken.txt")) << "no file is touched";
    EXPECT_EQ(qxfile::writetext(qxstring(), text), 0);
}

TEST(qxfile, WriteAllReplacesTheWholeFile) {
    tempfolder tmp;
    const qxstring name = q(tmp / "scene.zmd");
    EXPECT_TRUE(qxfile::writeall(name, qxslist<uint8_t>()));
    EXPECT_TRUE(fs::exists(tmp / "scene.zmd"));
    EXPECT_EQ(fs::file_size(tmp / "scene.zmd"), 0u);
    EXPECT_TRUE(qxfile::writeall(name, bytelist("a longer first version")));
    EXPECT_TRUE(qxfile::writeall(name, bytelist("short")));
    EXPECT_EQ(readbytes(tmp / "scene.zmd"), "short");
    EXPECT_EQ(namesin(tmp.path()), (std::vector<std::string>{"scene.zmd"})) << "no temporary file is left";
    EXPECT_FALSE(qxfile::writeall(qxstring(), bytelist("x")));
    EXPECT_FALSE(qxfile::writeall(q(tmp / "missing/scene.zmd"), bytelist("x")));
}

TEST(qxfile, WriteAllGivesNewFilesTheUsualPermissions) {
    tempfolder tmp;
    const mode_t previous = umask(027);
    EXPECT_TRUE(qxfile::writeall(q(tmp / "new"), bytelist("x")));
    umask(previous);
    struct stat st;
    ASSERT_EQ(stat((tmp / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(qxfile, FailedWritesLeaveTheTargetUntouched) {
    tempfolder tmp;
    const std::string target = tmp / "scene.zmd";
    writebytes(target, "previous");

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
    EXPECT_EQ(readbytes(target), "previous");
    EXPECT_EQ(namesin(tmp.path()), (std::vector<std::string>{"folder", "scene.zmd"}));
}

TEST(qxfile, WriteAllRefusesATargetWithoutWritePermission) {
    tempfolder tmp;
    const std::string target = tmp / "readonly.zmd";
    writebytes(target, "protected");
    chmod(target.c_str(), 0444);
    if (access(target.c_str(), W_OK) == 0) GTEST_SKIP() << "this user may write any file";
    EXPECT_FALSE(qxfile::writeall(q(target), bytelist("x")));
    EXPECT_EQ(qxfile::writetext(q(target), qxstring("x")), 0);
    EXPECT_EQ(readbytes(target), "protected");
}

TEST(qxfile, WriteAllReplacesTheFileALinkNames) {
    tempfolder tmp;
    writebytes(tmp / "real", "old");
    fs::create_symlink(tmp / "real", tmp / "link");
    EXPECT_TRUE(qxfile::writeall(q(tmp / "link"), bytelist("new")));
    EXPECT_TRUE(fs::is_symlink(tmp / "link"));
    EXPECT_EQ(readbytes(tmp / "real"), "new");
}

TEST(qxfile, ReadAllReadsEveryByte) {
    tempfolder tmp;
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));
    writebytes(tmp / "data", bytes);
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
