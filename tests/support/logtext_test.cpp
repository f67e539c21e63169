// Log text as the tests compare it: times masked, prefixes cut, and the
// codec vectors' manifest as read from the shared folder.
#include "tests/support/logtext.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/qxstring.h"
#include "tests/support/codecvectors.h"
#include "tests/support/sharedskip.h"

namespace {

// Runs of under ten seconds and of hours mask alike: a loaded machine
// must not change the masked log.
TEST(logtext, TimesAreMaskedInTheFirstTwelveColumnsOnly) {
    const std::string log =
        "       12.34:                         took 5 s\n"
        "        0.07-qxmodule:                 2 modules\n"
        "    12345.67:  \n"
        "\n"
        "123";
    EXPECT_EQ(qxtest::masklogtimes(log),
              "        #.##:                         took 5 s\n"
              "        #.##-qxmodule:                 2 modules\n"
              "        #.##:  \n"
              "\n"
              "###");
    EXPECT_EQ(qxtest::masklogtimes("x\n"), "x\n");
    EXPECT_EQ(qxtest::masklogtimes(""), "");
}

TEST(logtext, MessagesLoseTheirPrefix) {
    // The prefix is 38 columns wide, so "short" has nothing left after the cut and becomes an
    // empty line. The last message gets a newline though its input had none.
    const std::string prefix(38, ' ');
    EXPECT_EQ(qxtest::logmessages(prefix + "one\n" + "short\n" + prefix + "two"), "one\n\ntwo\n");
    EXPECT_EQ(qxtest::logmessages(""), "");
}

TEST(logtext, NarrowingMarksUnitsOf128AndMore) {
    qxstring s("a");
    s.appendunit(0x80);
    s.appendunit(0);
    s.appendunit(0x263A);
    // The length 4 is given because a plain literal would end at the zero unit, which narrowing
    // keeps as it is.
    EXPECT_EQ(qxtest::narrowed(s), std::string("a?\0?", 4));
}

TEST(codecvectors, ManifestRowsAndFiles) {
    const std::vector<qxtest::codecvector> rows = qxtest::readcodecmanifest();
    QX_SKIP_WITHOUT_SHARED(!rows.empty()) << "no vectors in " << qxtest::codecvectordir();
    const qxtest::codecvector& first = rows.front();
    EXPECT_EQ(first.name, "empty");
    EXPECT_EQ(first.inputsize, 0u);
    EXPECT_EQ(first.compressedsize, 7u);
    EXPECT_TRUE(first.mainsettings());
    EXPECT_EQ(first.adler32, 1u);
    for (const qxtest::codecvector& row : rows) {
        qxtest::codecvectorfiles files;
        ASSERT_TRUE(qxtest::loadcodecvector(row.name, files)) << row.name;
        EXPECT_EQ(files.input.size(), row.inputsize) << row.name;
        EXPECT_EQ(files.stream.size(), row.compressedsize) << row.name;
    }
    qxtest::codecvectorfiles none;
    EXPECT_FALSE(qxtest::loadcodecvector("no_such_vector", none));
}

}  // namespace
