// Damaged and hostile models: the program must finish cleanly (no crash, no
// sanitizer report, bounded time and memory) and say what it lost.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/converter/converterrun.h"
#include "tests/support/testenvironment.h"

namespace {

using namespace convertertest;

const fs::path fixtures = fs::path(QX_SOURCE_DIR) / "tests" / "converter" / "fixtures";
const std::string smallmodel = readfile(fixtures / "small" / "input" / "model.mqo");

// 1 GiB, a quarter of convert's default, so that memory reserved for a false count fails here
// sooner. It has no effect in sanitizer builds.
constexpr uint64_t memorycap = 1ull << 30;

// Spans the empty line and the start of the closing message, so it matches only when this error is
// the last thing logged before the end.
const std::string lostall = "ERROR:  (no geometry exported from 'model.mqo')\n\ndone exporting";

// Converts and checks that the run ended by itself, cleanly: exit 0, or 1
// when the model had faces and lost every one of them, which it then says.
runresult expectclean(const std::string& name, const std::string& mqo) {
    const fs::path dir = scratch("damaged_" + name);
    writefile(dir / "model.mqo", mqo);
    const runresult r = convert(dir, {"model", "100"}, qxtest::processlimits{}.seconds, memorycap);
    EXPECT_EQ(r.signal, 0) << name;
    const bool lost = logtext(r.console).find(lostall) != std::string::npos;
    EXPECT_EQ(r.exitcode, lost ? 1 : 0) << name << "\n" << r.errors;
    EXPECT_EQ(r.errors, "") << name;
    EXPECT_NE(r.console.find("done exporting"), std::string::npos) << name;
    return r;
}

TEST(damagedinput, EmptyFile) {
    const runresult r = expectclean("empty", "");
    EXPECT_NE(logtext(r.console).find("objects=0  materials=0"), std::string::npos);
}

TEST(damagedinput, RandomBytes) {
    std::mt19937 random(7);
    for (int round = 0; round < 8; ++round) {
        std::string bytes(4096, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        expectclean("random" + std::to_string(round), bytes);
    }
}

// Lines made of the reader's keywords, numbers, brackets and quotes in random
// order reach every chunk with nonsense counts and indices.
TEST(damagedinput, RandomKeywordSoup) {
    const char* const pieces[] = {
        "Material ", "Object ",     "facet ",       "vertex ",      "face ",   "}",    "{",  "\"",  "(",  ")",  "V(",
        "M(",        "UV(",         "col(",         "tex(\"",       "shader(", "3 ",   "4 ", "-1 ", "0 ", "1 ", "2 ",
        "7 ",        "2147483647 ", "-2147483648 ", "99999999999 ", "1e39 ",   "nan ", "\n", "\n",  "\n", "\t", "\r\n",
        "\xff",      "vcol(",       "\"a b\" "};
    std::mt19937 random(11);
    const int rounds = qxtest::longtests() ? 40 : 12;
    for (int round = 0; round < rounds; ++round) {
        std::string mqo;
        const int n = 50 + int(random() % 400);
        for (int k = 0; k < n; ++k) mqo += pieces[random() % std::size(pieces)];
        expectclean("soup" + std::to_string(round), mqo);
    }
}

// A line with its numbers and quoted names blanked out: lines of one shape
// leave the reader in the same state when the file ends in them.
std::string shapeof(std::string_view line) {
    std::string shape;
    for (size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (c == '"') {
            const size_t close = line.find('"', k + 1);
            shape += "\"\"";
            k = close == std::string_view::npos ? line.size() : close;
        } else if ((c >= '0' && c <= '9') || c == '.' || c == '-') {
            if (shape.empty() || shape.back() != '#') shape += '#';
        } else {
            shape += c;
        }
    }
    return shape;
}

// The model cut at every line end and in the middle of every line: inside
// each kind of chunk, and between them. Trimmed, only at lines of a shape
// not met before and at the last of a run of rows of one shape (a chunk
// whose count is reached but which is not closed).
TEST(damagedinput, CutShortAnywhere) {
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < smallmodel.size();) {
        const size_t end = smallmodel.find('\n', start);
        lines.push_back(std::string_view(smallmodel).substr(start, end - start));
        start = end + 1;
    }
    std::vector<size_t> cuts;
    std::set<std::string> seen;
    size_t start = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        const size_t end = start + lines[k].size();
        const std::string shape = shapeof(lines[k]);
        const bool endsarun =
            k > 0 && k + 1 < lines.size() && shapeof(lines[k - 1]) == shape && shapeof(lines[k + 1]) != shape;
        if (seen.insert(shape).second || endsarun || qxtest::longtests()) {
            cuts.push_back(start + (end - start) / 2);
            cuts.push_back(end);
            cuts.push_back(end + 1);
        }
        start = end + 1;
    }
    int missing = 0;
    for (size_t cut : cuts) {
        const runresult r = expectclean("cut" + std::to_string(cut), smallmodel.substr(0, cut));
        if (r.console.find("(mqo file ended inside a") != std::string::npos) ++missing;
    }
    EXPECT_GE(missing, 10);  // the cuts inside material, vertex and face chunks say so
}

TEST(damagedinput, HugeCountsFinishAtOnce) {
    const char* const lines[] = {"Material 2000000000 {", "Object \"o\" {\n\tvertex 2000000000",
                                 "Object \"o\" {\n\tface 2000000000 {\n", "Material -5 {\n\"a\" col(1 1 1 1)\n"};
    int k = 0;
    for (const char* line : lines) {
        const runresult r = expectclean("huge" + std::to_string(k++), line);
        // k was already raised in the call above, so 4 means the fourth line, the negative count,
        // which must not report an unfinished chunk. The other three must report exactly one.
        EXPECT_EQ(countof(r.console, "ERROR:  (mqo file ended inside"), k == 4 ? 0u : 1u) << line;
    }
}

TEST(damagedinput, VeryLongLines) {
    const std::string longtext(100000, 'x');
    const std::string longquoted = "\"" + std::string(100000, 'q') + "\"";
    // The long text stands in turn as a material name, a texture name, an object name, a vertex
    // line together with a UV list, and loose text around a keyword.
    const std::string models[] = {
        "Material 2 {\n" + longquoted + " col(1 1 1 1)\n\"b\" col(1 1 1 1)\n}\n",
        "Material 1 {\n\"a\" col(1 1 1 1) tex(" + longquoted + ")\n}\n",
        "Object " + longquoted + " {\n\tvertex 3 {\n0 0 0\n1 0 0\n0 1 0\n\t}\n\tface 1 {\n3 V(0 1 2) M(0)\n\t}\n}\n",
        "Object \"o\" {\n\tvertex 3 {\n" + longtext + "\n1 0 0\n0 1 0\n\t}\n\tface 1 {\n3 V(0 1 2) M(0) UV(" +
            longtext + ")\n\t}\n}\n",
        longtext + "Material " + longtext + "\n",
    };
    int k = 0;
    for (const std::string& mqo : models) expectclean("long" + std::to_string(k++), mqo);
}

TEST(damagedinput, IndicesOutOfEveryRange) {
    // With three vertices the valid indices are 0 to 2. The first four faces each name one outside
    // that, from 3, just past the end, to a number beyond 32 bits. The last two have good vertices
    // but material numbers far outside the single material, so they are counted separately, as
    // triangles.
    const std::string mqo =
        "Material 1 {\n\"a\" col(1 1 1 1)\n}\nObject \"o\" {\n\tvertex 3 {\n0 0 0\n1 0 0\n0 1 0\n\t}\n"
        "\tface 6 {\n3 V(0 1 3) M(0)\n3 V(0 1 -1) M(0)\n3 V(2147483647 0 1) M(0)\n"
        "4 V(0 1 2 99999999999) M(0)\n3 V(0 1 2) M(-2147483648)\n3 V(0 1 2) M(2147483647)\n\t}\n}\n";
    const runresult r = expectclean("indices", mqo);
    const std::string log = logtext(r.console);
    EXPECT_NE(log.find("ERROR:  (object 'o': 4 faces refer to missing vertices and were skipped)\n"
                       "ERROR:  (object 'o': 2 triangles have no material and were not exported)\n"),
              std::string::npos)
        << log;
}

TEST(damagedinput, HighBytesInNames) {
    const std::string mqo =
        "Material 1 {\n\"\x8a\xff\" col(1 1 1 1) dif(1) amb(1) emi(1) spc(1) power(1) tex(\"\xe9t\xe9_color.png\")\n}\n"
        "Object \"\x82\xa0\" {\n\tvertex 3 {\n0 0 0\n1 0 0\n0 1 0\n\t}\n\tface 1 {\n3 V(0 1 2) M(0)\n\t}\n}\n";
    const runresult r = expectclean("highbytes", mqo);
    const std::string log = logtext(r.console);
    EXPECT_NE(log.find("0: '?\?' (1.00,1.00,1.00) (t='?t?_color')\n"), std::string::npos) << log;
    EXPECT_NE(log.find("object 00: (name=?\?)"), std::string::npos);
    const std::string dump = readfile(scratchpath("damaged_highbytes") / "model.zmd.txt");
    // The dump keeps the bytes, each as the character of its value.
    EXPECT_NE(dump.find("<[string8][name][\xc2\x8a\xc3\xbf]>"), std::string::npos);
    EXPECT_NE(dump.find("<[string8][name][\xc2\x82\xc2\xa0]>"), std::string::npos);
    EXPECT_NE(dump.find("<[string8][name][\xc3\xa9t\xc3\xa9_color]>"), std::string::npos);
}

TEST(damagedinput, LineEndsDoNotMatter) {
    std::string crlf;
    for (char c : smallmodel) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string nofinal = smallmodel;
    nofinal.pop_back();
    const runresult plain = expectclean("lf", smallmodel);
    const runresult windows = expectclean("crlf", crlf);
    const runresult cut = expectclean("nofinal", nofinal);
    const std::string dump = readfile(scratchpath("damaged_lf") / "model.zmd.txt");
    // Without this, three empty dumps would pass as equal.
    EXPECT_FALSE(dump.empty());
    EXPECT_EQ(readfile(scratchpath("damaged_crlf") / "model.zmd.txt"), dump);
    EXPECT_EQ(readfile(scratchpath("damaged_nofinal") / "model.zmd.txt"), dump);
    EXPECT_EQ(logtext(windows.console), logtext(plain.console));
    EXPECT_EQ(logtext(cut.console), logtext(plain.console));
}

}  // namespace
