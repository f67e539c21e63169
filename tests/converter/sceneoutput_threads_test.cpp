// The scene file's compression on one helper thread or many, with the text
// dump on a thread of its own or not: the files are the same bytes. Outside
// the sanitizer builds (where a smaller one keeps the test quick) the
// generated model's serialised scene is long enough for its matches to be
// found on one helper while another chooses the items. (The codec's own
// tests cut inputs into several segments parsed at once.)
#include <gtest/gtest.h>

#include <string>

#include "bench/mqogen.h"
#include "converter/mqoconverter.h"
#include "converter/scenesave.h"
#include "foundation/qxlog.h"
#include "scene/qxxglstartuporder.h"
#include "tests/converter/converterrun.h"

namespace {

using namespace convertertest;

struct files {
    bool converted = false;
    std::string text, binary;
};

files convertwith(mqoconverter& converter, const fs::path& dir, int32_t helpers, bool dumpthread) {
    savesceneoptions save = mqoconvertsave;
    save.dumpthread = dumpthread;
    save.compression.helperthreads = helpers;
    // The segments are cut alike at every level; the fastest keeps the
    // conversions quick.
    save.compression.fastestfortesting = true;
    fs::remove(dir / "m.zmd");
    fs::remove(dir / "m.zmd.txt");
    files f;
    f.converted = converter.convert(qxstring("m"), 100.0, save);
    f.text = readfile(dir / "m.zmd.txt");
    f.binary = readfile(dir / "m.zmd");
    return f;
}

TEST(sceneoutputthreads, SameFilesForAnyNumberOfCompressionThreads) {
    qxstartuporder();
    const fs::path dir = scratch("sceneoutput_threads");
    mqogenoptions model;
    model.triangles = sanitized ? 8000 : 90000;  // about 1.6 or 18 MB serialised
    ASSERT_TRUE(mqogeneratefile((dir / "m.mqo").string(), model));
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    {
        mqoconverter converter(qxstring("m"));
        qxlog::setfilename(qxstring());
        qxlog::init(false);
        const files one = convertwith(converter, dir, 1, false);
        ASSERT_TRUE(one.converted);
        ASSERT_FALSE(one.binary.empty());
        struct run {
            int32_t helpers;
            bool dumpthread;
        };
        for (const run r : {run{8, false}, run{1, true}, run{0, true}, run{3, false}, run{-1, true}}) {
            SCOPED_TRACE(std::to_string(r.helpers) + " helpers, dump thread " + (r.dumpthread ? "on" : "off"));
            const files other = convertwith(converter, dir, r.helpers, r.dumpthread);
            EXPECT_TRUE(other.converted);
            EXPECT_TRUE(other.binary == one.binary) << "the .zmd differs";
            EXPECT_TRUE(other.text == one.text) << "the .zmd.txt differs";
        }
    }
    fs::current_path(before);
}

}  // namespace
