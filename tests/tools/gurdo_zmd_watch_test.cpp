// convert --watch: a model converted again after an edit, after a texture
// the convention finds is added (the same bytes: the convention names its
// channels whether the files exist), a new model taken up, a deleted one let
// go, and an interrupt ending it with exit code 0 and nothing left behind.
// The waits are for lines of its output, with deadlines of minutes.
#include <gtest/gtest.h>

#include <filesystem>

#include "gurdo_zmd_testing.h"
#include "tools/zmd_watch.h"

using namespace gurdotest;
namespace fs = std::filesystem;

namespace {
const fs::path examples = fs::path(QX_SOURCE_DIR) / "examples";
}

TEST(WatchSettling, AModelIsTakenOnceQuietAfterItsLastChange) {
    zmd_settling s;
    zmd_settlenote(s, "a", 10.0);
    zmd_settlenote(s, "b", 10.1);
    zmd_settlenote(s, "a", 10.2);  // a burst: the latest counts
    EXPECT_TRUE(zmd_settletake(s, 10.35, 0.3).empty());
    EXPECT_EQ(zmd_settletake(s, 10.4, 0.3), std::vector<std::string>{"b"});
    EXPECT_EQ(zmd_settletake(s, 10.5, 0.3), std::vector<std::string>{"a"});
    EXPECT_TRUE(zmd_settletake(s, 20.0, 0.3).empty());
}

TEST(ConvertWatch, EditsTexturesNewAndDeletedModelsAndTheInterrupt) {
    const std::string dir = scratchdir("convert_watch");
    const std::string m = dir + "/m";
    fs::copy(examples, m);
    for (const char* sub : {"pipeline", "reader"}) fs::remove_all(m + "/" + sub);
    writefile(m + "/cube.mqo", cubemqo(30));
    writefile(dir + "/inwards.mqo", cubemqo(30, true));
    writefile(dir + "/cube.mqo", cubemqo(30));
    const std::string script = R"sh(
set -u
"$Z" convert --watch --depfile -o out m > watch.out 2> watch.err &
pid=$!
# Until watch.out exists grep prints nothing: that is no line yet, not the
# end of the wait.
waitfor() {
  n=0
  while found=$(grep -c -- "$1" watch.out 2>/dev/null); [ "${found:-0}" -lt 1 ]; do
    n=$((n+1))
    if [ $n -gt 3000 ]; then echo "no line $1 in time"; kill -KILL $pid; exit 9; fi
    sleep 0.05
  done
}
waitfor '^watching 2 models in 1 folders'
cp inwards.mqo m/cube.mqo
waitfor '^cube: converted 1, unchanged 0, failed 0'
cp out/cube.zmd cube.after-edit
printf 'not really a picture' > m/crate_bump.bmp
waitfor '^example: converted 0, unchanged 1, failed 0'
cp cube.mqo m/new.mqo
waitfor '^new: converted 1'
rm m/cube.mqo
waitfor '^cube: the model is gone; its outputs stay'
kill -TERM $pid
wait $pid
echo "exit $?"
)sh";
    writefile(dir + "/watch.sh", script);
    const runresult r = run("cd " + quote(dir) + " && Z=" + quote(inspector) + " sh ./watch.sh");
    const std::string out = readfile(dir + "/watch.out");
    ASSERT_NE(r.output.find("exit 0"), std::string::npos) << r.output << out << readfile(dir + "/watch.err");
    EXPECT_NE(out.find("\nstopped watching\n"), std::string::npos) << out;
    // The edit converted the cube as the converter does by hand.
    const std::string byhand = dir + "/byhand";
    fs::create_directories(byhand);
    EXPECT_EQ(readfile(dir + "/cube.after-edit"), readfile(convert(byhand, "cube", cubemqo(30, true))));
    EXPECT_TRUE(fs::exists(dir + "/out/new.zmd"));
    EXPECT_TRUE(fs::exists(dir + "/out/cube.zmd"));  // a deleted model's outputs stay
    for (const std::string& folder : {dir + "/out", m})
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path() << " left behind";
}
