// What gurdo_zmd accepts on its command line, and what it rejects as a
// usage error (exit code 2) before any file is touched.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tools/zmd_args.h"

namespace {

bool parse(std::initializer_list<const char*> words, zmd_args& args, std::string& error) {
    // argv is gone on return, but the words are string literals, so the pointers to them that the
    // tests read from args afterwards stay valid.
    std::vector<const char*> argv{"gurdo_zmd"};
    argv.insert(argv.end(), words);
    return zmd_parseargs(static_cast<int>(argv.size()), argv.data(), args, error);
}

}  // namespace

TEST(CommandLine, AcceptsEachCommandWithItsOptions) {
    // One args serves all the calls, so the later checks also show that each parse starts from the
    // defaults.
    zmd_args args;
    std::string error;
    ASSERT_TRUE(parse({"info", "a.zmd", "b.zmd", "--key-file", "k.txt"}, args, error)) << error;
    EXPECT_EQ(args.command, zmd_command::info);
    ASSERT_EQ(args.files.size(), 2u);
    EXPECT_STREQ(args.keyfile, "k.txt");

    ASSERT_TRUE(parse({"verify", "a.zmd"}, args, error)) << error;
    EXPECT_EQ(args.command, zmd_command::verify);
    // The call before set k.txt, so a null here means the parser cleared it.
    EXPECT_EQ(args.keyfile, nullptr);

    // Options may stand before the file as well as after it.
    ASSERT_TRUE(parse({"dump", "-o", "out.txt", "a.zmd"}, args, error)) << error;
    EXPECT_EQ(args.command, zmd_command::dump);
    EXPECT_STREQ(args.output, "out.txt");

    ASSERT_TRUE(parse({"preview", "a.zmd"}, args, error)) << error;
    EXPECT_EQ(args.preview.width, 800);
    EXPECT_EQ(args.preview.height, 600);
    EXPECT_EQ(args.preview.view, preview_view::iso);
    EXPECT_FALSE(args.preview.flat);
    // Null again after the out.txt of the dump call.
    EXPECT_EQ(args.output, nullptr);

    ASSERT_TRUE(
        parse({"preview", "a.zmd", "--size", "1920x1080", "--view", "top", "--flat", "-o", "p.png"}, args, error))
        << error;
    EXPECT_EQ(args.preview.width, 1920);
    EXPECT_EQ(args.preview.height, 1080);
    EXPECT_EQ(args.preview.view, preview_view::top);
    EXPECT_TRUE(args.preview.flat);
    EXPECT_STREQ(args.output, "p.png");

    // The widest side accepted, with 16384 * 4096 = 2^26 pixels in all. The rejected cases below
    // go one past the side, 16385, or keep both sides at 16384 and reach 2^28 pixels.
    ASSERT_TRUE(parse({"preview", "a.zmd", "--size", "16384x4096"}, args, error)) << error;
    ASSERT_TRUE(parse({"preview", "a.zmd", "--size", "1x1"}, args, error)) << error;

    // After -- a word with a leading dash is a file name, not an option.
    ASSERT_TRUE(parse({"verify", "--", "-odd-name.zmd"}, args, error)) << error;
    ASSERT_EQ(args.files.size(), 1u);
    EXPECT_STREQ(args.files[0], "-odd-name.zmd");
}

TEST(CommandLine, HelpAndVersionWinWherever) {
    zmd_args args;
    std::string error;
    // The bad size comes before --help and would be an error by itself, but help still wins.
    ASSERT_TRUE(parse({"preview", "--size", "bad", "--help"}, args, error));
    EXPECT_EQ(args.command, zmd_command::help);
    ASSERT_TRUE(parse({"--version"}, args, error));
    EXPECT_EQ(args.command, zmd_command::version);
    ASSERT_TRUE(parse({"-h"}, args, error));
    EXPECT_EQ(args.command, zmd_command::help);
}

TEST(CommandLine, RejectsUsageErrors) {
    // By groups: no command or an unknown one, no file, an option without its value or given
    // twice, too many files for dump, options that belong to another command, malformed or
    // oversized sizes, and unknown views or options. The case with --key shows that a shortened
    // --key-file is not accepted.
    const std::vector<std::vector<const char*>> cases = {
        {},
        {"frobnicate", "a.zmd"},
        {"info"},
        {"verify", "--key-file"},
        {"verify", "a.zmd", "--key-file", "k1", "--key-file", "k2"},
        {"dump"},
        {"dump", "a.zmd", "b.zmd"},
        {"dump", "a.zmd", "--flat"},
        {"dump", "a.zmd", "-o"},
        {"info", "a.zmd", "-o", "x"},
        {"preview", "a.zmd", "--size", "800"},
        {"preview", "a.zmd", "--size", "0x600"},
        {"preview", "a.zmd", "--size", "800x-6"},
        {"preview", "a.zmd", "--size", "16385x10"},
        {"preview", "a.zmd", "--size", "16384x16384"},
        {"preview", "a.zmd", "--size", "80x60x"},
        {"preview", "a.zmd", "--size", "x600"},
        {"preview", "a.zmd", "--view", "diagonal"},
        {"preview", "a.zmd", "--key", "secret"},
        {"preview", "a.zmd", "-o", "a.png", "-o", "b.png"},
    };
    // Built by hand because parse takes an initializer_list, which cannot be made from a vector.
    for (const auto& words : cases) {
        std::vector<const char*> argv{"gurdo_zmd"};
        argv.insert(argv.end(), words.begin(), words.end());
        std::string joined;
        for (const char* w : words) joined += std::string(w) + " ";
        // Adds the joined words to a failure message, since all cases share the same two checks.
        SCOPED_TRACE(joined);
        // New for each case, so an error text left by an earlier case cannot satisfy the last
        // check.
        zmd_args args;
        std::string error;
        EXPECT_FALSE(zmd_parseargs(static_cast<int>(argv.size()), argv.data(), args, error));
        EXPECT_FALSE(error.empty());
    }
}
