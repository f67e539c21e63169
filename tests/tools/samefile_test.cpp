// The batch's piecewise compare and copy of its outputs: equal only for two
// regular files with the same bytes, differences found past the first
// piece, and a staged copy that arrives whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratchfolder.h"
#include "tools/zmd_pathtext.h"
#include "tools/zmd_samefile.h"

namespace fs = std::filesystem;

namespace {

void writebytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string readbytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Over two pieces of the compare, so that the last piece is a short one.
std::string large() {
    std::string s((5u << 20) / 2 + 17, '\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 7 + i / 4096);
    return s;
}

}  // namespace

TEST(ZmdSameFile, SameOnlyForRegularFilesWithTheSameBytes) {
    const qxtest::scratchfolder dir("zmdsamefile");
    const std::string bytes = large();
    std::string lastdiffers = bytes, firstpiece = bytes;
    lastdiffers.back() ^= 1;
    firstpiece[(1u << 20) - 1] ^= 1;
    writebytes(dir / "a", bytes);
    writebytes(dir / "same", bytes);
    writebytes(dir / "last", lastdiffers);
    writebytes(dir / "edge", firstpiece);
    writebytes(dir / "shorter", bytes.substr(0, bytes.size() - 1));
    writebytes(dir / "empty1", "");
    writebytes(dir / "empty2", "");
    fs::create_directory(dir / "folder");
    std::error_code ec;
    fs::create_symlink(dir / "same", dir / "link", ec);
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"a", "same", true},     {"empty1", "empty2", true}, {"a", "last", false},    {"a", "edge", false},
        {"a", "shorter", false}, {"shorter", "a", false},    {"a", "missing", false}, {"missing", "a", false},
        {"a", "folder", false},  {"a", "link", false},       {"a", "a", true},
    };
    for (const auto& c : cases) {
        if (std::string(c.b) == "link" && ec) continue;  // no links here
        EXPECT_EQ(zmd_samefile(zmd_path(dir / c.a), zmd_path(dir / c.b)), c.same) << c.a << " " << c.b;
    }
}

TEST(ZmdSameFile, AStagedCopyArrivesWholeOnCommitOnly) {
    const qxtest::scratchfolder dir("zmdstagecopy");
    const std::string bytes = large();
    writebytes(dir / "from", bytes);
    writebytes(dir / "target", "old");
    {
        qxstagedfiles staged;
        ASSERT_TRUE(zmd_stagecopy(staged, zmd_path(dir / "from"), zmd_path(dir / "target")));
        EXPECT_EQ(readbytes(dir / "target"), "old");
        ASSERT_TRUE(staged.commit());
    }
    EXPECT_EQ(readbytes(dir / "target"), bytes);
    qxstagedfiles staged;
    EXPECT_FALSE(zmd_stagecopy(staged, zmd_path(dir / "missing"), zmd_path(dir / "target2")));
    EXPECT_FALSE(fs::exists(dir / "target2"));
}
