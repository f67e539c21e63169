#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/qxfile.h"
#include "tests/support/bytelist.h"
#include "tests/support/logtext.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/specialfiles.h"
#include "tests/support/wholefile.h"

namespace fs = std::filesystem;

namespace {

qxstring q(const std::string& s) { return qxstring(s.data(), s.size()); }

using qxtest::bytelist;
using qxtest::namesin;
using qxtest::narrowed;
using qxtest::readfile;
using qxtest::scratchfolder;
using qxtest::writefile;

// The end is known only after a read has met it, so a file that ends in a line end gives one more,
// empty string: "one\ntwo\n" comes back as "one", "two" and "".
std::vector<std::string> readalllines(qxfile& file) {
    std::vector<std::string> lines;
    while (!file.eof()) lines.push_back(narrowed(file.readline()));
    return lines;
}

TEST(qxfile, ReadsLinesWithoutTheirEnds) {
    scratchfolder tmp;
    // One line ends in CR LF, one in LF alone, one is empty and the last has no end at all.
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
    // A closed file counts as ended, so a loop that waits for eof also stops on a file that is not
    // open.
    EXPECT_TRUE(file.eof());
    EXPECT_TRUE(file.readline().empty());
}

TEST(qxfile, LineBytesBecomeUnitsOfTheirValueAndEndAtAZero) {
    scratchfolder tmp;
    writefile(tmp / "a.txt", std::string("\x80\xE9\xFFx\n", 5) + std::string("ab\0cd\nnext\n", 11));
    qxfile file;
    ASSERT_TRUE(file.open(q(tmp / "a.txt"), qxfilemode_read));
    qxstring first = file.readline();
    ASSERT_EQ(first.length(), 4u);
    EXPECT_EQ(first[0], 0x80);
    EXPECT_EQ(first[1], 0xE9);
    EXPECT_EQ(first[2], 0xFF);
    EXPECT_EQ(first[3], 'x');
    EXPECT_EQ(narrowed(file.readline()), "ab");
    EXPECT_EQ(narrowed(file.readline()), "next");
}

TEST(qxfile, LongLinesComeInPiecesOf63998Bytes) {
    scratchfolder tmp;
    // 128001 bytes before the line end: two full pieces of 63998, a rest of 5, and then the line
    // "z" of length 1.
    writefile(tmp / "long.txt", std::string(63998 * 2 + 5, 'a') + "\nz");
    qxfile file;
    ASSERT_TRUE(file.open(q(tmp / "long.txt"), qxfilemode_read));
    std::vector<uint64_t> lengths;
    while (!file.eof()) lengths.push_back(file.readline().length());
    EXPECT_EQ(lengths, (std::vector<uint64_t>{63998, 63998, 5, 1}));
}

// One string read into again and again must hold just the new line: no
// units of a longer line before it, its sign-widened bytes, its eof.
TEST(qxfile, ReadingIntoOneStringGivesTheSameLines) {
    qxtest::scratchfolder tmp;
    // Eight reads in all: the long line comes in two pieces, then "short", the two high bytes with
    // z, "ab" cut at its zero, two empty lines and "last".
    const std::string bytes =
        std::string(63998 + 40, 'a') + "\nshort\r\n\xE9\xFFz\n" + std::string("ab\0cd\n", 6) + "\n\r\nlast";
    qxtest::writefile(tmp / "a.txt", bytes);
    qxfile fresh, reused;
    // Two handles on the same file, each with its own position, are read in step: fresh returns a
    // new string each time and reused fills the same one.
    ASSERT_TRUE(fresh.open(q(tmp / "a.txt"), qxfilemode_read));
    ASSERT_TRUE(reused.open(q(tmp / "a.txt"), qxfilemode_read));
    qxstring line;
    int lines = 0;
    while (!fresh.eof()) {
        const qxstring expected = fresh.readline();
        reused.readline(line);
        ASSERT_TRUE(line == expected) << "line " << lines << ": " << narrowed(line);
        // The loop asks only fresh for its end, so reused must reach its own at the same read.
        ASSERT_EQ(reused.eof(), fresh.eof()) << "line " << lines;
        ++lines;
    }
    EXPECT_EQ(lines, 8);
    EXPECT_EQ(narrowed(line), "last");
    reused.readline(line);
    EXPECT_TRUE(line.empty()) << "at the end the string is emptied";
    reused.close();
    // The read before has already emptied the string; without new content in it, this check would
    // pass even if the call did nothing.
    line = q("stale");
    reused.readline(line);
    EXPECT_TRUE(line.empty()) << "and when no file is open";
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
    // Opening reads nothing and so does not find the end; it is the failed read below that sets
    // it.
    EXPECT_FALSE(file.eof());
    EXPECT_TRUE(file.readline().empty());
    EXPECT_TRUE(file.eof()) << "a failed read must end a loop that waits for the end";
}

TEST(qxfile, OpenRefusesBadNamesAndModes) {
    scratchfolder tmp;
    // The file exists, so the refusals of mode 6 and of the name with a zero come from the mode
    // and the name, not from a missing file.
    writefile(tmp / "x", "1");
    qxfile file;
    EXPECT_FALSE(file.open(qxstring(), qxfilemode_read));
    EXPECT_FALSE(file.open(q(tmp / "x"), 6));
    EXPECT_FALSE(file.open(q(tmp / "missing"), qxfilemode_read));
    // Cut at the zero, this name would be that of the existing file "x" and the open would
    // succeed.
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
    // Opening in this mode is enough to empty the file; nothing is written before it is closed.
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

// A negative result tells why there is no size: -1 for an empty name, -2 when no regular file is
// found under the name.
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
    // Each round adds 200 units, a slash and 199 letters, and leaves 2 to 201 units for the last
    // slash and name. With a folder path of 23 units and n = 1023, the 1000 missing units become
    // four folders and a final name of 199 letters. n must be at least 2 more than the length of
    // the folder's path, or the unsigned difference wraps or the name is empty.
    while (n - path.size() > 201) {
        path += "/" + std::string(199, 'd');
        fs::create_directory(path);
    }
    // Only the folders are created; the file itself is left to the caller.
    return path + "/" + std::string(n - path.size() - 1, 'f');
}

TEST(qxfile, NamesOverTheLimitAreRefusedNotCut) {
    scratchfolder tmp;
    // 1023 units is the longest name that is accepted, as the write below shows.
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
    // Had either write cut its name, "lost" would stand here.
    EXPECT_EQ(readfile(longest), "kept");
}

TEST(qxfile, NameUnitsBecomeTheBytesTheyCameFrom) {
    scratchfolder tmp;
    // Units below 256 and sign-widened bytes become one byte, other units UTF-8. Taken as a
    // character, 0xFFE9 would give the three bytes EF BF A9 instead of E9. The first letters
    // differ because the first two cases end in the same byte and would otherwise name one file.
    struct {
        std::vector<uint16_t> units;
        std::string bytes;
    } cases[] = {
        {{'a', 0xE9}, "a\xE9"},                        // a byte of a typed name
        {{'b', 0xFFE9}, "b\xE9"},                      // the same byte widened with its sign
        {{'c', 0x263A}, "c\xE2\x98\xBA"},              // wide text as UTF-8
        {{'d', 0xD83D, 0xDE00}, "d\xF0\x9F\x98\x80"},  // a surrogate pair as one character
    };
    for (const auto& c : cases) {
        // The units are appended as they are, so no conversion from bytes hides what the file
        // functions do with them.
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
    // In text the unit 0xE9 is a character and takes two bytes, while in a file name it stands for
    // the single byte E9.
    EXPECT_EQ(readfile(tmp / "e.txt"), "\xC3\xA9");

    qxstring broken("abc");
    // A high surrogate needs a low one after it. Text that cannot be converted must be refused
    // before a file is created.
    broken.appendunit(0xD800);  // ends inside a surrogate pair
    EXPECT_EQ(qxfile::writetext(q(tmp / "broken.txt"), broken), 0);
    EXPECT_FALSE(fs::exists(tmp / "broken.txt")) << "no file is touched";
    EXPECT_EQ(qxfile::writetext(qxstring(), text), 0);
}

TEST(qxfile, WriteAllReplacesTheWholeFile) {
    scratchfolder tmp;
    const qxstring name = q(tmp / "scene.zmd");
    // An empty list is valid content and makes an empty file; it is not taken as a failure.
    EXPECT_TRUE(qxfile::writeall(name, qxslist<uint8_t>()));
    EXPECT_TRUE(fs::exists(tmp / "scene.zmd"));
    EXPECT_EQ(fs::file_size(tmp / "scene.zmd"), 0u);
    EXPECT_TRUE(qxfile::writeall(name, bytelist("a longer first version")));
    // The shorter content shows that nothing of the longer version stays behind it.
    EXPECT_TRUE(qxfile::writeall(name, bytelist("short")));
    EXPECT_EQ(readfile(tmp / "scene.zmd"), "short");
    EXPECT_EQ(namesin(tmp.path()), (std::vector<std::string>{"scene.zmd"})) << "no temporary file is left";
    EXPECT_FALSE(qxfile::writeall(qxstring(), bytelist("x")));
    // A missing parent folder is not created; the write fails.
    EXPECT_FALSE(qxfile::writeall(q(tmp / "missing/scene.zmd"), bytelist("x")));
}

TEST(qxfile, WriteAllGivesNewFilesTheUsualPermissions) {
    scratchfolder tmp;
    // A new file should get 0666 without the bits of the umask: with 027 that is 0640. A temporary
    // file kept private to its owner and then renamed would show 0600. The umask belongs to the
    // whole process, so it is restored at once.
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
    // A write past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write return an error that writeall can report.
    auto oldhandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so that it can be raised again without special rights.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit also holds for any regular file that
    // the test's own output may go to.
    const bool written = qxfile::writeall(q(target), bytelist(std::string(100000, 'n')));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldhandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(readfile(target), "previous");
    // The half-written temporary file must be gone as well.
    EXPECT_EQ(namesin(tmp.path()), (std::vector<std::string>{"folder", "scene.zmd"}));
}

// Root too, who passes every access check: a file no one may write is
// read-only to the converter for everyone.
TEST(qxfile, WriteAllRefusesATargetWithoutWritePermission) {
    scratchfolder tmp;
    const std::string target = tmp / "readonly.zmd";
    writefile(target, "protected");
    qxtest::makereadonly(target);
    EXPECT_FALSE(qxfile::writeall(q(target), bytelist("x")));
    EXPECT_EQ(qxfile::writetext(q(target), qxstring("x")), 0);
    EXPECT_EQ(readfile(target), "protected");
}

TEST(qxfile, WriteAllReplacesTheFileALinkNames) {
    scratchfolder tmp;
    writefile(tmp / "real", "old");
    fs::create_symlink(tmp / "real", tmp / "link");
    // A rename onto the link's own name would replace the link and leave "real" with its old text,
    // so the write has to go to the file the link leads to.
    EXPECT_TRUE(qxfile::writeall(q(tmp / "link"), bytelist("new")));
    EXPECT_TRUE(fs::is_symlink(tmp / "link"));
    EXPECT_EQ(readfile(tmp / "real"), "new");
}

using qxtest::makespecial;
using qxtest::specialkind;
using qxtest::specialname;

// The kind of file a path ends at (links followed), to see that nothing
// was replaced.
mode_t kindat(const std::string& path) {
    struct stat st;
    // 0 stands for a path that leads to nothing, a link with a missing target included.
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

const specialkind allspecials[] = {specialkind::fifo, specialkind::device, specialkind::folder, specialkind::linktofifo,
                                   specialkind::linktodevice};

// The suffix alone has 7 characters, so a name must have something before it to count.
bool istemporary(const std::string& name) { return name.size() > 7 && name.ends_with(".qxpart"); }

// Keeps the order of namesin; the staging test relies on it to tell the two temporary files apart.
std::vector<std::string> temporariesin(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : namesin(folder))
        if (istemporary(name)) found.push_back(name);
    return found;
}

// A FIFO is never opened (that would block until a reader comes), a device
// never replaced, a folder never entered: each is refused and stays.
TEST(qxfile, WritesRefuseAnythingButARegularFile) {
    for (specialkind kind : allspecials) {
        qxtest::scratchfolder tmp;
        const std::string target = tmp / "scene.zmd";
        if (!makespecial(kind, target)) {
            std::cout << "[ skipped  ] " << specialname(kind) << ": cannot be made here\n";
            continue;
        }
        const mode_t before = kindat(target);
        EXPECT_FALSE(qxfile::writeall(q(target), bytelist("x"))) << specialname(kind);
        EXPECT_EQ(qxfile::writetext(q(target), qxstring("x")), 0) << specialname(kind);
        qxstagedfiles files;
        EXPECT_FALSE(files.stage(q(target), bytelist("x"))) << specialname(kind);
        EXPECT_EQ(kindat(target), before) << specialname(kind);
        EXPECT_EQ(qxfile::size(q(target)), -2) << specialname(kind) << ": a size is asked of regular files only";
        qxfile log;
        EXPECT_FALSE(log.openappend(q(target), true)) << specialname(kind);
        EXPECT_EQ(kindat(target), before) << specialname(kind);
        EXPECT_TRUE(temporariesin(tmp.path()).empty()) << specialname(kind);
    }
}

TEST(qxfile, AReplacedFileKeepsItsModeAndOwner) {
    qxtest::scratchfolder tmp;
    const std::string target = tmp / "scene.zmd";
    qxtest::writefile(target, "old");
    chmod(target.c_str(), 0600);
    const bool root = qxtest::permissionsignored();
    if (root) {
        ASSERT_EQ(chown(target.c_str(), 1234, 5678), 0);
    }
    const mode_t previous = umask(022);
    EXPECT_TRUE(qxfile::writeall(q(target), bytelist("new")));
    umask(previous);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "not made readable by everyone";
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
    EXPECT_EQ(qxtest::readfile(target), "new");
}

// Unlike writeall, which writes to the file behind a link, openappend refuses the link itself,
// whether it is to truncate (true) or to append (false).
TEST(qxfile, OpenAppendNeverFollowsALink) {
    qxtest::scratchfolder tmp;
    qxtest::writefile(tmp / "victim", "precious");
    fs::create_symlink(tmp / "victim", tmp / "log.txt");
    qxfile file;
    EXPECT_FALSE(file.openappend(q(tmp / "log.txt"), true));
    EXPECT_FALSE(file.openappend(q(tmp / "log.txt"), false));
    EXPECT_EQ(qxtest::readfile(tmp / "victim"), "precious");

    // a regular file: created, appended to, emptied by truncate
    const qxstring name = q(tmp / "real.log");
    for (const char* piece : {"one ", "two"}) {
        ASSERT_TRUE(file.openappend(name, false));
        file.write(piece, std::strlen(piece));
        file.close();
    }
    EXPECT_EQ(qxtest::readfile(tmp / "real.log"), "one two");
    ASSERT_TRUE(file.openappend(name, true));
    file.close();
    EXPECT_EQ(qxtest::readfile(tmp / "real.log"), "");
}

TEST(qxstagedfiles, NoTargetChangesBeforeCommitThenAllDoInOrder) {
    qxtest::scratchfolder tmp;
    qxtest::writefile(tmp / "a.txt", "old text");
    qxtest::writefile(tmp / "a.bin", "old binary");
    qxstagedfiles files;
    ASSERT_TRUE(files.stagetext(q(tmp / "a.txt"), qxstring("new text")));
    ASSERT_TRUE(files.stage(q(tmp / "a.bin"), bytelist("new binary")));
    EXPECT_EQ(qxtest::readfile(tmp / "a.txt"), "old text");
    EXPECT_EQ(qxtest::readfile(tmp / "a.bin"), "old binary");
    const std::vector<std::string> staged = temporariesin(tmp.path());
    ASSERT_EQ(staged.size(), 2u) << "each staged file lies beside its target";
    // The names are compared from the start: a dot, the target's name and the process id. The one
    // for a.bin comes first although it was staged second, since the list follows the names and
    // not the order of staging.
    EXPECT_EQ(staged[0].find(".a.bin." + std::to_string(getpid()) + "-"), 0u) << staged[0];
    EXPECT_EQ(staged[1].find(".a.txt." + std::to_string(getpid()) + "-"), 0u) << staged[1];

    // the files are whole on disk before the renames
    EXPECT_EQ(qxtest::readfile(tmp / staged[0]), "new binary");
    EXPECT_EQ(qxtest::readfile(tmp / staged[1]), "new text");

    EXPECT_TRUE(files.commit());
    EXPECT_EQ(qxtest::readfile(tmp / "a.txt"), "new text");
    EXPECT_EQ(qxtest::readfile(tmp / "a.bin"), "new binary");
    EXPECT_EQ(namesin(tmp.path()), (std::vector<std::string>{"a.bin", "a.txt"}));
}

TEST(qxstagedfiles, OneFailedStagingTouchesNoTarget) {
    qxtest::scratchfolder tmp;
    qxtest::writefile(tmp / "a.txt", "old text");
    fs::create_directory(tmp / "a.bin");
    // 99 is no index of a staged file here, so it shows whether commit has set the value.
    uint64_t failed = 99;
    {
        qxstagedfiles files;
        EXPECT_TRUE(files.stage(q(tmp / "a.txt"), bytelist("new text")));
        EXPECT_FALSE(files.stage(q(tmp / "a.bin"), bytelist("new binary")));
        // One refused staging spoils the whole set: commit fails, reports 0 although it was the
        // second file that was refused, and no staged file is counted afterwards.
        EXPECT_FALSE(files.commit(&failed));
        EXPECT_EQ(files.count(), 0u);
    }
    EXPECT_EQ(failed, 0u);
    EXPECT_EQ(qxtest::readfile(tmp / "a.txt"), "old text");
    EXPECT_EQ(namesin(tmp.path()), (std::vector<std::string>{"a.bin", "a.txt"}));

    // Left uncommitted, staged files vanish with their owner.
    {
        qxstagedfiles files;
        EXPECT_TRUE(files.stage(q(tmp / "a.txt"), bytelist("new text")));
        // The temporary file exists inside the block and must vanish when files goes out of scope.
        EXPECT_EQ(temporariesin(tmp.path()).size(), 1u);
    }
    EXPECT_EQ(namesin(tmp.path()), (std::vector<std::string>{"a.bin", "a.txt"}));
    EXPECT_EQ(qxtest::readfile(tmp / "a.txt"), "old text");
}

// A target that turns into something else between staging and commit is
// found by the check before the renames.
TEST(qxstagedfiles, ATargetChangedBeforeCommitStopsAllRenames) {
    qxtest::scratchfolder tmp;
    qxtest::writefile(tmp / "a.txt", "old text");
    qxstagedfiles files;
    ASSERT_TRUE(files.stage(q(tmp / "a.txt"), bytelist("new text")));
    ASSERT_TRUE(files.stage(q(tmp / "a.bin"), bytelist("new binary")));
    ASSERT_TRUE(qxtest::makefifo(tmp / "a.bin"));
    uint64_t failed = 99;
    EXPECT_FALSE(files.commit(&failed));
    EXPECT_EQ(failed, 1u);
    EXPECT_EQ(qxtest::readfile(tmp / "a.txt"), "old text");
    EXPECT_EQ(kindat(tmp / "a.bin"), static_cast<mode_t>(S_IFIFO));
    EXPECT_TRUE(temporariesin(tmp.path()).empty());
}

TEST(qxfile, ReadAllReadsEveryByte) {
    scratchfolder tmp;
    std::string bytes;
    // As 7 is odd, each run of 256 bytes holds every byte value once, zeros and line ends among
    // them, which reading by lines would not give back unchanged.
    for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));
    writefile(tmp / "data", bytes);
    qxslist<uint8_t> out;
    ASSERT_TRUE(qxfile::readall(q(tmp / "data"), out));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), out.count), bytes);
    EXPECT_FALSE(qxfile::readall(q(tmp / "missing"), out));
}

TEST(qxpath, DirectoryAndTitle) {
    // The directory runs up to and including the last slash or backslash, but a separator at the
    // very start is left in the title: "/car" has no directory. The title loses what follows its
    // last dot and the dot itself, so "car.old.mqo" gives "car.old". A dot that begins the name,
    // as in ".hidden", starts no extension, and neither does one in a folder's name.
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

// A file staged in pieces keeps the pair rule: it takes its place in the
// order it was closed, and a piece that fails keeps every target as it was.
TEST(qxstagedfiles, AFileStagedInPiecesJoinsThePair) {
    qxtest::scratchfolder tmp;
    qxtest::writefile(tmp / "a.txt", "old text");
    qxtest::writefile(tmp / "a.bin", "old binary");
    {
        qxstagedfiles files;
        qxstagedstream text;
        ASSERT_TRUE(files.open(q(tmp / "a.txt"), text));
        // An empty piece is accepted like the others and adds nothing.
        for (const char* piece : {"new ", "", "text", " in pieces"}) EXPECT_TRUE(text.write(piece, std::strlen(piece)));
        EXPECT_EQ(qxtest::readfile(tmp / "a.txt"), "old text");
        // Closing is what puts the stream among the staged files, so it comes before the commit;
        // here it takes the first place, ahead of a.bin.
        ASSERT_TRUE(files.close(text));
        ASSERT_TRUE(files.stage(q(tmp / "a.bin"), bytelist("new binary")));
        uint64_t failed = 99;
        EXPECT_TRUE(files.commit(&failed));
        // A commit that succeeds leaves the index as it was.
        EXPECT_EQ(failed, 99u);
    }
    EXPECT_EQ(qxtest::readfile(tmp / "a.txt"), "new text in pieces");
    EXPECT_EQ(qxtest::readfile(tmp / "a.bin"), "new binary");

    // a stream that lost a piece (as a full disk does) fails its close
    {
        qxstagedfiles files;
        qxstagedstream text;
        ASSERT_TRUE(files.open(q(tmp / "a.txt"), text));
        EXPECT_TRUE(text.write("lost", 4));
        // Clearing the flag by hand stands in for a failed write, after which close must refuse
        // the file.
        text.written = false;
        EXPECT_FALSE(files.close(text));
        // A later file can still be staged after the failure, yet the commit must not let it
        // through alone.
        EXPECT_TRUE(files.stage(q(tmp / "a.bin"), bytelist("newer binary")));
        uint64_t failed = 99;
        EXPECT_FALSE(files.commit(&failed));
        EXPECT_EQ(failed, 0u);
    }
    // a refused target fails at once; a stream never closed leaves nothing
    {
        fs::create_directory(tmp / "d.txt");
        qxstagedfiles files;
        qxstagedstream refused, abandoned;
        EXPECT_FALSE(files.open(q(tmp / "d.txt"), refused));
        EXPECT_FALSE(refused.write("x", 1));
        // This stream is neither closed nor written to; the list of names at the end shows that
        // its temporary file went away with the block.
        EXPECT_TRUE(files.open(q(tmp / "a.txt"), abandoned));
        EXPECT_FALSE(files.commit());
    }
    EXPECT_EQ(qxtest::readfile(tmp / "a.txt"), "new text in pieces");
    EXPECT_EQ(qxtest::readfile(tmp / "a.bin"), "new binary");
    EXPECT_EQ(namesin(tmp.path()), (std::vector<std::string>{"a.bin", "a.txt", "d.txt"}));
}
