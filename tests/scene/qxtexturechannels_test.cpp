/*
 * Checks the table of 40 texture channels, first against the rules its rows follow and then
 * against rows written out by hand. The functions that rest on the table come next: making a
 * single row, finding one by short name, and the self-check that each row's index equals its
 * position. The table is one shared object, so the tests only read it, and rows with wrong numbers
 * are made in a copy.
 */
#include "scene/qxtexturechannels.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "qxscenetesttext.h"

namespace {

struct expectedrow {
    uint32_t index;
    const char* longname;
    const char* shortname;
    uint32_t kind;
    uint32_t group;
};

// Rows picked where the naming or the carried numbers are irregular.
const expectedrow spotrows[] = {
    {0, "QX_TEXTURE_0", "0", 0, 2},
    {10, "QX_TEXTURE_10", "10", 0, 2},
    {11, "QX_TEXTURE_ARRAY_0", "array_0", 1, 2},
    {12, "QX_TEXTURE_DIFFUSE", "diffuse", 0, 2},
    {17, "QX_TEXTURE_ENVIRONMENT", "environment", 2, 2},
    {21, "QX_TEXTURE_DIFFUSE1", "diffuse1", 0, 2},
    {26, "QX_TEXTURE_VERTEX_DATA", "vertex_data", 0, 1},
    {28, "QX_TEXTURE_TREE_DATA_POSITION", "tree_data_position", 5, 1},
    {31, "QX_TEXTURE_TREE_DATA_2D_OTHER", "tree_data_2d_other", 0, 1},
    {32, "QX_TEXTURE_TREE_IMAGES", "tree_images", 1, 2},
    {37, "QX_TEXTURE_SHADOWMAP_MAP", "shadowmap_map", 3, 2},
    {38, "QX_TEXTURE_SHADOWMAP_MAP_ARRAY", "shadowmap_map_array", 4, 2},
    {39, "QX_TEXTURE_SHADOWMAP_LOOKUP", "shadowmap_lookup", 0, 2},
};

// Rows not listed have kind 0, so a new row of another kind needs a case here as well as in the
// table.
uint32_t expectedkind(uint32_t i) {
    switch (i) {
        case 11:
        case 18:
        case 32:
        case 33:
        case 34:
        case 36:
            return 1;
        case 17:
            return 2;
        case 37:
            return 3;
        case 38:
            return 4;
        case 28:
        case 29:
            return 5;
        default:
            return 0;
    }
}

// Drops the 11 characters of the prefix and lowers the rest, so "QX_TEXTURE_ARRAY_0" gives
// "array_0". The name must be at least as long as the prefix. The cast to unsigned char is needed
// because tolower is undefined for negative values.
std::string shortfromlong(const std::string& longname) {
    std::string s = longname.substr(std::string("QX_TEXTURE_").size());
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(qxtexturechannels, FortyRowsFollowTheNamingAndNumberingRules) {
    const qxslist<qxtexturechannel>& table = qxtexturechannels();
    // An assertion, since the loop below indexes up to row 39.
    ASSERT_EQ(table.size(), 40u);
    for (uint32_t i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const qxtexturechannel& c = table[i];
        const std::string shortname = narrowed(c.shortname);
        EXPECT_EQ(c.index, i);
        // With a start position of 0, rfind can match only at the front, which makes this a prefix
        // test.
        EXPECT_EQ(narrowed(c.longname).rfind("QX_TEXTURE_", 0), 0u);
        EXPECT_EQ(shortname, shortfromlong(narrowed(c.longname)));
        if (i <= 10) {
            EXPECT_EQ(shortname, std::to_string(i));
        }
        EXPECT_EQ(c.kind, expectedkind(i));
        EXPECT_EQ(c.group, (i >= 26 && i <= 31) ? 1u : 2u);
        EXPECT_EQ(c.shortnamehash, qxhash(shortname.c_str(), shortname.size()));
    }
    // The loop above derives the short name from the long one, so a misspelling shared by both
    // would pass it. These literal names catch that.
    for (const expectedrow& r : spotrows) {
        SCOPED_TRACE(r.shortname);
        EXPECT_EQ(narrowed(table[r.index].longname), r.longname);
        EXPECT_EQ(narrowed(table[r.index].shortname), r.shortname);
        EXPECT_EQ(table[r.index].kind, r.kind);
        EXPECT_EQ(table[r.index].group, r.group);
    }
}

TEST(qxtexturechannels, MadeRowsEqualTheTablesRows) {
    const qxtexturechannel diffuse = qxtexturechannel_make(qxtexturechannel_diffuse);
    EXPECT_EQ(diffuse.index, 12u);
    EXPECT_EQ(narrowed(diffuse.longname), "QX_TEXTURE_DIFFUSE");
    EXPECT_EQ(narrowed(diffuse.shortname), "diffuse");
    const qxslist<qxtexturechannel>& table = qxtexturechannels();
    // Made rows and table rows must agree in all six fields, whichever way a caller gets one.
    for (uint32_t i = 0; i < qxtexturechannelcount; ++i) {
        SCOPED_TRACE(i);
        const qxtexturechannel made = qxtexturechannel_make(qxtexturechannelrow(i));
        EXPECT_EQ(made.index, table[i].index);
        EXPECT_EQ(made.longname, table[i].longname);
        EXPECT_EQ(made.kind, table[i].kind);
        EXPECT_EQ(made.group, table[i].group);
        EXPECT_EQ(made.shortnamehash, table[i].shortnamehash);
        EXPECT_EQ(made.shortname, table[i].shortname);
    }
}

// Both calls must return the same address, so pointers and references to rows can be kept between
// calls.
TEST(qxtexturechannels, BuiltOnce) { EXPECT_EQ(&qxtexturechannels(), &qxtexturechannels()); }

TEST(qxtexturechannels, FindMatchesShortNamesOnlyAndCaseSensitively) {
    const qxtexturechannel* diffuse = qxtexturechannel_find(qxstring("diffuse"));
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(diffuse->index, 12u);
    ASSERT_NE(qxtexturechannel_find(qxstring("10")), nullptr);
    EXPECT_EQ(qxtexturechannel_find(qxstring("10"))->index, 10u);
    // The last two names show that spaces are neither trimmed nor skipped.
    for (const char* miss : {"Diffuse", "QX_TEXTURE_DIFFUSE", "uninitialized", "", "diffuse ", "1 0"}) {
        EXPECT_EQ(qxtexturechannel_find(qxstring(miss)), nullptr) << miss;
    }
}

// The edit is made in a copy; changing the shared table would upset the other tests in this
// process.
qxslist<qxtexturechannel> tablewithindex(uint64_t row, uint32_t index) {
    qxslist<qxtexturechannel> copy(qxtexturechannels());
    copy[row].index = index;
    return copy;
}

TEST(qxtexturechannels, SelfCheckFindsTheFirstMisnumberedRow) {
    EXPECT_EQ(qxtexturechannels_firstmismatch(qxtexturechannels()), -1);
    // Rows 5 and 9 are both wrong, and the answer must be 5, the first one. A result of -1 means
    // no mismatch, which is also the answer for an empty table.
    qxslist<qxtexturechannel> broken = tablewithindex(5, 7);
    broken[9].index = 0;
    EXPECT_EQ(qxtexturechannels_firstmismatch(broken), 5);
    qxslist<qxtexturechannel> empty;
    EXPECT_EQ(qxtexturechannels_firstmismatch(empty), -1);
}

TEST(qxtexturechannels, SelfCheckReportsStoredIndexThenPosition) {
    const uint64_t mark = logmark();
    // The two arguments differ so that a swapped order would show: 7 is the stored index, 5 the
    // position.
    qxtexturechannels_reportmismatch(7, 5);
    const std::string logged = loggedsince(mark);
    EXPECT_NE(logged.find("-qxxgl:"), std::string::npos) << logged;
    const std::string tail = "ERROR:  7  5\n";
    // Guards the unsigned subtraction below against a log shorter than the tail.
    ASSERT_GE(logged.size(), tail.size());
    EXPECT_EQ(logged.substr(logged.size() - tail.size()), tail) << logged;
}

TEST(qxtexturechannelsDeathTest, MisnumberedTableEndsTheProcessWithCode13) {
    // Only the last row is wrong, so the check has to reach the end of the table to find it.
    const qxslist<qxtexturechannel> broken = tablewithindex(39, 40);
    // The statement runs in a child process, so its exit does not end the test run. The empty
    // pattern accepts whatever is printed to stderr.
    EXPECT_EXIT(qxtexturechannels_verify(broken), testing::ExitedWithCode(13), "");
}

}  // namespace
