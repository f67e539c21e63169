// gurdo_zmd view: a page that needs nothing but itself, holds the scene's
// document and names safely, and, opened in a headless browser, draws the
// scene over the same pixels as gurdo_zmd preview from the same camera.
// The browser test needs Debian's chromium (scripts/deps.sh browser) and
// skips without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>

#include "gurdo_zmd_testing.h"
#include "tests/support/shareddata.h"
#include "tests/support/sharedskip.h"
#include "tools/preview_png.h"
#include "tools/preview_render.h"
#include "tools/preview_shade.h"
#include "tools/zmd_viewpage.h"

using namespace gurdotest;
namespace fs = std::filesystem;

namespace {

runresult zmd(const std::string& arguments) { return run(quote(inspector) + " " + arguments); }

std::string sceneofpage(const std::string& page) {
    const std::string open = "<script type=\"application/json\" id=\"scene-data\">";
    const size_t from = page.find(open);
    if (from == std::string::npos) return std::string();
    const size_t to = page.find("</script>", from);
    return page.substr(from + open.size(), to - from - open.size());
}

std::vector<uint8_t> unbase64(const std::string& text) {
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(digits, c);
        if (c == '=' || !at) break;
        bits = (bits << 6) | static_cast<uint32_t>(at - digits);
        if (++count == 4) {
            for (int k = 2; k >= 0; --k) out.push_back(static_cast<uint8_t>(bits >> (8 * k)));
            bits = 0;
            count = 0;
        }
    }
    if (count == 2) out.push_back(static_cast<uint8_t>(bits >> 4));
    if (count == 3) {
        out.push_back(static_cast<uint8_t>(bits >> 10));
        out.push_back(static_cast<uint8_t>(bits >> 2));
    }
    return out;
}

class GurdoZmdView : public ::testing::Test {
protected:
    std::string dir =
        scratchdir(std::string("view.") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

}  // namespace

TEST(ViewPage, Base64) {
    for (const std::string text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        EXPECT_EQ(unbase64(zmd_base64(bytes)), bytes) << text;
    }
    EXPECT_EQ(zmd_base64({'f', 'o', 'o', 'b'}), "Zm9vYg==");
    EXPECT_EQ(zmd_base64({0xfb, 0xff}), "+/8=");
}

TEST_F(GurdoZmdView, PageStandsAloneAndHoldsTheScene) {
    if (!zmd_viewavailable()) GTEST_SKIP() << "built without three.js (scripts/deps.sh view)";
    // A material name that would end the page's script, were it not escaped.
    std::string mqo = cubemqo(30);
    mqo.replace(mqo.find("\"grey\""), 6, "\"</script><b>grey\"");
    const std::string cube = convert(dir, "cube", mqo);
    ASSERT_FALSE(cube.empty());
    const runresult r = zmd("view " + quote(cube));
    ASSERT_EQ(r.exitcode, 0) << r.output;
    EXPECT_EQ(r.output, dir + "/cube.html\n");
    const std::string page = readfile(dir + "/cube.html");
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
    // Nothing is fetched: no element loads a file or an address.
    for (const char* load : {"<script src", "<link", "<img", "<iframe"})
        EXPECT_EQ(page.find(load), std::string::npos) << load;

    const std::string data = sceneofpage(page);
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.find("</"), std::string::npos);
    EXPECT_NE(data.find("\"name\":\"<\\/script><b>grey\""), std::string::npos) << data.substr(0, 400);
    EXPECT_NE(data.find("\"counts\":{\"geometries\":1,\"patches\":1,\"vertices\":36,\"triangles\":12}"),
              std::string::npos);
    std::smatch m;
    const std::string tail = data.substr(data.find("\"glb\":\""));
    ASSERT_TRUE(std::regex_search(tail, m, std::regex("\"glb\":\"([A-Za-z0-9+/=]*)\"")));
    const std::vector<uint8_t> glb = unbase64(m[1]);
    ASSERT_GT(glb.size(), 20u);
    EXPECT_EQ(std::string(glb.begin(), glb.begin() + 4), "glTF");
    const std::string json(glb.begin() + 20, glb.end());
    EXPECT_NE(json.find("\"extras\":{\"material\":0}"), std::string::npos);
    EXPECT_EQ(json.find("\"images\""), std::string::npos) << "the page opens no files";

    // Refused as dump refuses.
    const std::string original = readfile(cube);
    writefile(dir + "/cut.zmd", original.substr(0, original.size() / 2));
    const runresult cut = zmd("view -o " + quote(dir + "/cut.html") + " " + quote(dir + "/cut.zmd"));
    EXPECT_EQ(cut.exitcode, 1);
    EXPECT_EQ(cut.output, zmd("dump " + quote(dir + "/cut.zmd")).output);
    EXPECT_FALSE(fs::exists(dir + "/cut.html"));
}

namespace {

bool havechromium() { return run("command -v chromium").exitcode == 0; }

// The page's #preview form, drawn by headless chromium into a picture of
// the preview's size. Offline: no network, no first-run fetches, a fresh
// profile.
bool screenshot(const std::string& page, const std::string& png, const std::string& profile) {
    std::string command =
        "chromium --headless --disable-gpu --no-first-run --disable-background-networking "
        "--disable-component-update --disable-sync --enable-unsafe-swiftshader "
        "--virtual-time-budget=30000 --window-size=800,600 --user-data-dir=" +
        quote(profile) + " --screenshot=" + quote(png);
    if (geteuid() == 0) command += " --no-sandbox";
    qxtest::processrun shell;
    shell.program = "/bin/sh";
    shell.arguments = {"-c", command + " " + quote("file://" + fs::absolute(page).string() + "#preview")};
    shell.limits.addressspace = 0;  // a browser reserves far more address space than it uses
    const qxtest::processresult r = qxtest::runprogram(shell);
    if (r.exitcode != 0) ADD_FAILURE() << r.out << r.err;
    return r.exitcode == 0 && fs::exists(png);
}

struct silhouette {
    uint64_t preview = 0, page = 0, both = 0, either = 0;
};

// Which pixels of the scene's part of the picture are not background.
silhouette compare(const preview_image& preview, const preview_image& page) {
    const preview_viewport vp = preview_layoutfor(preview.width, preview.height).scene;
    silhouette s;
    for (int32_t y = vp.y; y < vp.y + vp.height; ++y) {
        for (int32_t x = vp.x; x < vp.x + vp.width; ++x) {
            const bool a = !(preview.at(x, y) == preview_background);
            const bool b = !(page.at(x, y) == preview_background);
            s.preview += a;
            s.page += b;
            s.both += a && b;
            s.either += a || b;
        }
    }
    return s;
}

}  // namespace

// Edges are drawn by two rasterisers with their own rules for pixels a
// triangle only partly covers: the pixels the two pictures disagree on
// stay within this share of those either covers.
constexpr double silhouettetolerance = 0.01;

TEST_F(GurdoZmdView, ChromiumDrawsThePreviewsSilhouette) {
    if (!zmd_viewavailable()) GTEST_SKIP() << "built without three.js (scripts/deps.sh view)";
    if (!havechromium()) GTEST_SKIP() << "no chromium (scripts/deps.sh browser)";
    const fs::path corpus = qxtest::mqocorpusdir();
    QX_SKIP_WITHOUT_SHARED(fs::is_directory(corpus)) << "no corpus at " << corpus;
    for (const std::string model : {"lsb_Golem", "lsb_buta", "lsb_Phoenix"}) {
        SCOPED_TRACE(model);
        const std::string zmdfile = dir + "/" + model + ".zmd";
        ASSERT_EQ(run(quote(inspector) + " convert --quiet -o " + quote(dir) + " " +
                      quote((corpus / (model + ".mqo")).string()))
                      .exitcode,
                  0);
        ASSERT_EQ(zmd("view " + quote(zmdfile)).exitcode, 0);
        ASSERT_EQ(zmd("preview -o " + quote(dir + "/" + model + ".png") + " " + quote(zmdfile)).exitcode, 0);
        ASSERT_TRUE(
            screenshot(dir + "/" + model + ".html", dir + "/" + model + ".page.png", dir + "/profile." + model));
        preview_image preview, page;
        ASSERT_TRUE(preview_readpng((dir + "/" + model + ".png").c_str(), preview));
        ASSERT_TRUE(preview_readpng((dir + "/" + model + ".page.png").c_str(), page));
        ASSERT_EQ(page.width, preview.width);
        ASSERT_EQ(page.height, preview.height);
        const silhouette s = compare(preview, page);
        const double differ = static_cast<double>(s.either - s.both) / static_cast<double>(s.either);
        std::printf("%s: preview %llu pixels, page %llu, both %llu, differing %.4f of either\n", model.c_str(),
                    static_cast<unsigned long long>(s.preview), static_cast<unsigned long long>(s.page),
                    static_cast<unsigned long long>(s.both), differ);
        EXPECT_GT(s.preview, 10000u) << "the preview drew too little to compare";
        EXPECT_LE(differ, silhouettetolerance);
    }
}
