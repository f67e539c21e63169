// Wildcards as a POSIX shell expands them, which the Windows build does for
// its arguments itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "gurdo_zmd_testing.h"
#include "tools/zmd_wildcards.h"

TEST(Wildcards, PatternsMatchAsAShellDoes) {
    const struct {
        const char* pattern;
        const char* name;
        bool folded, exact;
    } cases[] = {
        {"*.mqo", "car.mqo", true, true},
        {"*.mqo", "car.mqo.bak", false, false},
        {"*.MQO", "car.mqo", true, false},
        {"c?r.mqo", "car.mqo", true, true},
        {"c?r.mqo", "cr.mqo", false, false},
        {"*a*b*c", "xaxxbyyc", true, true},
        {"*a*b*c", "xaxxbyycd", false, false},
        {"*", ".hidden", false, false},
        {".*", ".hidden", true, true},
        {"*", "", true, true},
        {"a**b", "ab", true, true},
        {"\xc3\xa9*.mqo", "\xc3\xa9t\xc3\xa9.mqo", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
        EXPECT_EQ(zmd_wildcardmatch(c.pattern, c.name, true), c.folded);
        EXPECT_EQ(zmd_wildcardmatch(c.pattern, c.name, false), c.exact);
    }
}

TEST(Wildcards, ArgumentsExpandToTheMatchesInNameOrder) {
    const std::string dir = gurdotest::scratchdir("wildcards");
    for (const char* f : {"b.mqo", "a.mqo", "c.txt", ".h.mqo"}) gurdotest::writefile(dir + "/" + f, "x");
    const std::vector<std::string> got =
        zmd_expandwildcards({"-o", dir + "/*.mqo", dir + "/*.none", dir + "/?.txt"}, false);
    const std::vector<std::string> expected{"-o", dir + "/a.mqo", dir + "/b.mqo", dir + "/*.none", dir + "/c.txt"};
    EXPECT_EQ(got, expected);
#ifndef _WIN32
    // A file really named so is the file, as the shell leaves it.
    gurdotest::writefile(dir + "/*.odd", "x");
    EXPECT_EQ(zmd_expandwildcards({dir + "/*.odd"}, false), std::vector<std::string>{dir + "/*.odd"});
#endif
}
