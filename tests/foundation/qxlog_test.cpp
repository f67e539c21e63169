#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/qxlog.h"
#include "tests/support/logtext.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/wholefile.h"

namespace {

using qxtest::narrowed;
using qxtest::readfile;

// The line prefix before the timer module runs: time 0.00.
std::string prefix(const std::string& source = "t") {
    std::string p = "        0.00-" + source + ":";
    // The time takes 12 columns, '-' and ':' two more, which leaves 24 for the source. A longer
    // source gets no padding and is not cut.
    if (p.size() < 38) p.append(38 - p.size(), ' ');
    return p;
}
const std::string bareprefix = "        0.00:" + std::string(25, ' ');

constexpr qxhashedtext src = qxht("t");

// Each test logs into its own file, which holds exactly that test's output.
class qxlogtest : public testing::Test {
protected:
    void SetUp() override {
        qxlog::setsourceprefix(true);
        // Must come before setfilename, or the line feed would open this test's file. Without it,
        // a line still open would leave this test's first message without a prefix.
        closeline();  // into the previous test's file, which is gone
        qxlog::setfilename(qxstring(file().c_str()));
    }
    void TearDown() override { closeline(); }

    static void closeline() {
        // The end of the history, not of the file, tells whether a line is open.
        qxstring h = qxlog::historycopy();
        if (!h.empty() && h.last() != '\n') qxlogf(src, qxht("\n"));
    }
    std::string file() const { return tmp / "test.log"; }
    std::string logged() const { return qxtest::readlogfile(file()); }

    // What one message prints after its prefix.
    template <typename... A>
    std::string formatted(const qxhashedtext& format, const A&... args) {
        // The format must hold no line feed, since the second message adds the only one. The final
        // cut drops 38 columns in front and that line feed behind: for "[05]" the new text is 43
        // long, and 43 - 39 = 4 remain.
        const std::string before = logged();
        qxlogf(src, format, args...);
        qxlogf(src, qxht("\n"));
        std::string text = logged().substr(before.size());
        EXPECT_EQ(text.substr(0, 38), prefix());
        return text.substr(38, text.size() - 39);
    }

    // Destroyed only after TearDown, so the closing line feed still has its folder.
    qxtest::scratchfolder tmp;
};

TEST_F(qxlogtest, PrefixIs38ColumnsWithTimeAndSource) {
    qxlogf(qxht("qxmodule"), qxht("done\n"));
    EXPECT_EQ(logged(), "        0.00-qxmodule:" + std::string(16, ' ') + "done\n");
}

// The file is text: on Windows every line ends in CR LF, never in LF alone.
TEST_F(qxlogtest, FileLinesEndInTheSystemsLineEnd) {
    qxlogf(src, qxht("one\ntwo "));
    // Continues the line that "two " left open, hence no second prefix in the expected text.
    qxlogf(src, qxht("and more\n"));
    const std::string end = qxtest::loglineend;
    EXPECT_EQ(readfile(file()), prefix() + "one" + end + prefix() + "two and more" + end);
}

TEST_F(qxlogtest, LongSourcesMakeTheLinePrefixLongerNotCut) {
    qxlogf(qxht("qxfile_properties_compressed"), qxht("a\n"));  // 28 characters
    qxlogf(qxht("abcdefghijklmnopqrstuvwx"), qxht("b\n"));      // 24: exactly 38
    EXPECT_EQ(logged(),
              "        0.00-qxfile_properties_compressed:a\n"
              "        0.00-abcdefghijklmnopqrstuvwx:b\n");
}

TEST_F(qxlogtest, SourcePrefixOffKeepsTheTime) {
    qxlog::setsourceprefix(false);
    qxlogf(qxht("gurdo_mqo_to_zmd"), qxht("line\n"));
    qxlog::setsourceprefix(true);
    EXPECT_EQ(logged(), bareprefix + "line\n");
}

TEST_F(qxlogtest, ArgumentsPrintByTheirTagNotTheirLetter) {
    const double pi = 3.14159, one = 1.5;
    const float tenth = 0.1f;
    const double v[4] = {1, 2, 3, 4};
    // The first text has a zero inside its length of 7, the second no zero after its 3 counted
    // characters; both must print "abc".
    const qxtextref withzero{"abc\0def", 7}, counted{"abcdef", 3};
    const char* none = nullptr;
    EXPECT_EQ(formatted(qxht("100%% %d"), 5), "100% 5") << "%% takes no argument";
    EXPECT_EQ(formatted(qxht("[%02d]"), 5), "[05]");
    EXPECT_EQ(formatted(qxht("%x"), 255), "255") << "every integer prints in decimal";
    EXPECT_EQ(formatted(qxht("%s"), 42), "42");
    EXPECT_EQ(formatted(qxht("%d"), "text"), "text");
    EXPECT_EQ(formatted(qxht("%u"), -1), "-1") << "a signed argument stays signed";
    EXPECT_EQ(formatted(qxht("%d"), UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(formatted(qxht("%d"), qxloguint8{200}), "200");
    EXPECT_EQ(formatted(qxht("%.2f %f"), pi, one), "3.14 1.500000");
    EXPECT_EQ(formatted(qxht("%.3f"), tenth), "0.100");
    EXPECT_EQ(formatted(qxht("%d"), 2.0), "2.000000") << "a float prints in fixed point";
    // The conversion is applied to each component in turn; brackets and spaces come from the log.
    EXPECT_EQ(formatted(qxht("%.1f"), qxlogvector3{v}), "(1.0 2.0 3.0)");
    EXPECT_EQ(formatted(qxht("%.0f %.0f"), qxlogvector2{v}, qxlogvector4{v}), "(1 2) (1 2 3 4)");
    EXPECT_EQ(formatted(qxht("%s|%s"), withzero, counted), "abc|abc");
    EXPECT_EQ(formatted(qxht("[%s]"), none), "[]");
    EXPECT_EQ(formatted(qxht("%ld"), 7), "7") << "the number is always 64 bits wide";
}

TEST_F(qxlogtest, StringArgumentsKeepTheirUnitsUntilOutput) {
    qxstring s("caf");
    s.appendunit(0xE9);
    const uint64_t before = qxlog::historycopy().length();
    qxlogf(src, qxht("<%s>\n"), s);
    const qxstring history = qxlog::historycopy();
    // The message ends in 0xE9, '>' and line feed, so the unit stands third from the end. The file
    // shows it as '?'.
    EXPECT_EQ(history[history.length() - 3], 0xE9);
    EXPECT_GT(history.length(), before);
    EXPECT_EQ(logged(), prefix() + "<caf?>\n");
}

TEST_F(qxlogtest, MissingAndSurplusConversions) {
    EXPECT_EQ(formatted(qxht("%d %d"), 7), "7 0") << "an unfilled slot is the integer 0";
    EXPECT_EQ(formatted(qxht("[%5d]")), "[    0]");
    // Ten slots exist. The eleventh conversion has none, so it does not even print the 0 of an
    // unfilled slot.
    EXPECT_EQ(formatted(qxht("%d%d%d%d%d%d%d%d%d%d%d!"), 0, 1, 2, 3, 4, 5, 6, 7, 8, 9), "0123456789!")
        << "an eleventh conversion prints nothing";
}

TEST_F(qxlogtest, UnusableConversionsPrintNothing) {
    const double v[3] = {1, 2, 3};
    // Counted without the '%': "000005d" is 7 bytes and prints, "0000005d" below is 8 and does
    // not.
    EXPECT_EQ(formatted(qxht("[%000005d]"), 5), "[00005]") << "a conversion of 7 bytes still prints";
    EXPECT_EQ(formatted(qxht("[%0000005d]"), 5), "[]");
    EXPECT_EQ(formatted(qxht("[%.1234567f]"), qxlogvector3{v}), "[(  )]");
    EXPECT_EQ(formatted(qxht("[%*d]"), 5), "[]");
    // 63 characters of the number and the '|' make 64.
    EXPECT_EQ(formatted(qxht("%999d|"), 1).size(), 64u) << "at most 63 characters per number";
}

TEST_F(qxlogtest, UnfinishedConversionDropsTheRest) { EXPECT_EQ(formatted(qxht("abc %5 more"), 1), "abc "); }

TEST_F(qxlogtest, UnknownTagsPrintNothing) {
    qxlogargs args{};
    // Filled by hand, because qxlogf would tag the argument by its type and never produce an
    // unknown tag.
    args.slot[0] = {123, 11};
    qxlog::write(false, src, qxht("[%d]\n"), args);
    EXPECT_EQ(logged(), prefix() + "[]\n");
}

TEST_F(qxlogtest, EmptyMessageLeavesNoTrace) {
    const uint64_t before = qxlog::historycopy().length();
    qxlogf(src, qxht(""));
    EXPECT_EQ(qxlog::historycopy().length(), before);
    // Naming the log file does not create it; the first text written does.
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(qxlogtest, MessagesWithoutLineFeedBuildOneLine) {
    qxlogf(src, qxht("a"));
    // The source "other" appears nowhere in the output: a prefix is written only where a line
    // starts.
    qxlogf(qxht("other"), qxht("b"));
    qxlogf(src, qxht("c\n"));
    qxlogf(src, qxht("start "));
    qxlogerror(src, qxht("bad %d\n"), 3);
    // Unlike an empty qxlogf, this leaves a prefix and "ERROR:  " on an open line, which the next
    // message continues.
    qxlogerror(src, qxht(""));
    qxlogf(src, qxht("continued\n"));
    qxlogf(src, qxht("one\ntwo\n"));
    EXPECT_EQ(logged(), prefix() + "abc\n" + prefix() + "start ERROR:  bad 3\n" + prefix() + "ERROR:  continued\n" +
                            prefix() + "one\n" + prefix() + "two\n");
}

TEST_F(qxlogtest, InitTruncatesTheFileAndEchoesToTheConsole) {
    qxlogf(src, qxht("before init\n"));
    // What follows this mark must be exactly the two messages, so init may neither clear the
    // history nor add to it.
    const uint64_t mark = qxlog::historycopy().length();
    testing::internal::CaptureStdout();
    qxlog::init(true);
    qxlogf(src, qxht("caf\xC3\xA9 %d\n"), 1);
    qxlogf(src, qxht("second\n"));
    qxlog::init(false);  // the rest of this program logs quietly again
    const std::string console = testing::internal::GetCapturedStdout();
    const std::string expect = prefix() + "caf?? 1\n" + prefix() + "second\n";
    // Only the tail is compared, so other console output before it does no harm.
    EXPECT_EQ(console.substr(console.size() - expect.size()), expect);
    EXPECT_EQ(logged(), "") << "init(false) truncated it again";
    const qxstring history = qxlog::historycopy();
    EXPECT_NE(narrowed(history).find("before init"), std::string::npos);
    EXPECT_EQ(narrowed(history).substr(mark), expect);
}

TEST_F(qxlogtest, OutputIsCutAt1023BytesButTheHistoryKeepsAll) {
    const std::string longtext(1100, 'x');
    qxlogf(src, qxht("%s\n"), longtext.c_str());
    qxlogf(src, qxht("next\n"));
    // The cut takes the line feed too, so "next" follows on the same file line. It still gets a
    // prefix, because the history did receive the line feed.
    EXPECT_EQ(logged(), prefix() + std::string(1023 - 38, 'x') + prefix() + "next\n");
    const std::string history = narrowed(qxlog::historycopy());
    EXPECT_NE(history.find(prefix() + longtext + "\n" + prefix() + "next\n"), std::string::npos);
}

TEST_F(qxlogtest, EmptyingTheHistoryKeepsAnOpenLineOpen) {
    const std::string line(300, 'h');
    while (qxlog::historycopy().length() <= 65536) qxlogf(src, qxht("%s\n"), line.c_str());
    qxlogf(src, qxht("open "));  // the history is emptied before this one
    ASSERT_LT(qxlog::historycopy().length(), 1000u);
    while (qxlog::historycopy().length() <= 65536) qxlogf(src, qxht("%s "), line.c_str());
    std::filesystem::remove(file());
    qxlogf(src, qxht("continued\n"));  // emptied again, in the middle of a line
    // The open line reaches the file whole, with what of it was still
    // waiting for its line end: only the line's own bytes, no prefix.
    const std::string after = logged();
    ASSERT_GE(after.size(), 10u);
    EXPECT_EQ(after.substr(after.size() - 10), "continued\n");
    EXPECT_EQ(after.find_first_not_of("h "), after.size() - 10) << "no prefix in the middle of a line";
    EXPECT_EQ(narrowed(qxlog::historycopy()), " continued\n");

    qxlogf(src, qxht("closed\n"));
    EXPECT_EQ(logged(), after + prefix() + "closed\n");
}

TEST_F(qxlogtest, MessagesFromManyThreadsStayWhole) {
    constexpr int threads = 8, messages = 150;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([t] {
            // Both lines belong to one message, so another thread's line between them would break
            // the pairs read below. The 1200 messages exceed 65536 units, so the history is also
            // emptied while the threads run.
            for (int m = 0; m < messages; ++m) qxlogf(qxht("thread"), qxht("%d.%d first\n%d.%d second\n"), t, m, t, m);
        });
    }
    for (auto& th : pool) th.join();

    std::istringstream lines(logged());
    std::string first, second;
    std::set<std::string> seen;
    while (std::getline(lines, first) && std::getline(lines, second)) {
        ASSERT_EQ(first.substr(0, 38), prefix("thread"));
        ASSERT_EQ(second.substr(0, 38), prefix("thread"));
        const std::string id = first.substr(38, first.find(' ', 38) - 38);
        EXPECT_EQ(first.substr(38), id + " first");
        EXPECT_EQ(second.substr(38), id + " second") << "one message's lines stay together";
        seen.insert(id);
    }
    // The loop above checks only the lines it finds; this count of 8 * 150 = 1200 different ids
    // catches lost messages.
    EXPECT_EQ(seen.size(), static_cast<size_t>(threads * messages));
}

}  // namespace
