// The text dump on a thread of its own beside the binary file's compression
// writes the same files and logs the same lines as the dump on the
// converter's own thread, for every model of the shared corpus and for a
// model whose names are text of many byte lengths.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/mqoconverter.h"
#include "converter/scenesave.h"
#include "foundation/qxlog.h"
#include "scene/qxxglstartuporder.h"
#include "tests/converter/converterrun.h"
#include "tests/support/shareddata.h"

namespace {

using namespace convertertest;

struct outcome {
    bool converted = false;
    std::string log, text, binary;
};

// Converts dir/m.mqo with the dump thread on or off; the files and what
// was logged, without the line prefixes (their times differ).
outcome convertwith(mqoconverter& converter, const fs::path& dir, bool thread) {
    savesceneoptions save = mqoconvertsave;
    save.dumpthread = thread;
    // Both runs compress alike at any level; the fastest keeps the
    // sanitizer build quick.
    save.compression.fastestfortesting = sanitized;
    fs::remove(dir / "m.zmd");
    fs::remove(dir / "m.zmd.txt");
    const uint64_t mark = qxtest::logmark();
    outcome o;
    o.converted = converter.convert(qxstring("m"), 100.0, save);
    o.log = logtext(qxtest::loggedsince(mark));
    o.text = readfile(dir / "m.zmd.txt");
    o.binary = readfile(dir / "m.zmd");
    return o;
}

// Names of one to four bytes per character in UTF-8 (as the model's bytes
// widen into units, most become two-byte characters).
const char* const namedmodel =
    "Metasequoia Document\nFormat Text Ver 1.0\n\n"
    "Material 2 {\n"
    "\t\"m\xc3\xa9tal\" col(1.000 0.500 0.250 1.000) tex(\"\xe2\x82\xac.png\")\n"
    "\t\"\xf0\x9d\x84\x9e\" col(0.100 0.200 0.300 1.000)\n"
    "}\n"
    "Object \"\xe4\xb8\xad\xe6\x96\x87\" {\n"
    "\tfacet 59.5\n"
    "\tvertex 4 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t\t0 1 0\n\t}\n"
    "\tface 2 {\n"
    "\t\t3 V(0 1 2) M(0) UV(0 0 1 0 1 1)\n"
    "\t\t4 V(0 2 3 1) M(1)\n"
    "\t}\n"
    "}\nEof\n";

TEST(textdump, SameFilesAndLogWithTheDumpThreadOnOrOff) {
    qxstartuporder();
    const fs::path dir = scratch("textdump_threads");
    const fs::path before = fs::current_path();
    std::error_code moved;
    fs::current_path(dir, moved);
    ASSERT_FALSE(moved) << moved.message();
    {
        mqoconverter converter(qxstring("m"));
        qxlog::setfilename(qxstring());
        qxlog::init(false);
        std::vector<fs::path> models;
        const fs::path corpus = qxtest::mqocorpusdir();
        if (fs::is_directory(corpus))
            for (const auto& entry : fs::directory_iterator(corpus))
                if (entry.path().extension() == ".mqo") models.push_back(entry.path());
        models.push_back(fs::path());  // the named model
        for (const fs::path& model : models) {
            SCOPED_TRACE(model.empty() ? "named model" : model.filename().string());
            fs::remove(dir / "m.mqo");
            if (model.empty()) {
                writefile(dir / "m.mqo", namedmodel);
            } else {
                // The bytes only: a copy of a read-only corpus file could
                // not be removed for the next model on Windows.
                writefile(dir / "m.mqo", readfile(model));
            }
            const outcome off = convertwith(converter, dir, false);
            const outcome on = convertwith(converter, dir, true);
            EXPECT_FALSE(off.text.empty());
            EXPECT_EQ(on.converted, off.converted);
            EXPECT_EQ(on.log, off.log);
            EXPECT_TRUE(on.text == off.text) << "the .zmd.txt differs";
            EXPECT_TRUE(on.binary == off.binary) << "the .zmd differs";
        }
    }
    fs::current_path(before, moved);
    ASSERT_FALSE(moved) << moved.message();
}

}  // namespace
