// gurdo_zmd preview on scenes made by the converter: the smoothing angle,
// inverted faces and empty scenes must show in the picture, and a damaged
// file must give no picture at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <tuple>

#include "gurdo_zmd_testing.h"
#include "reflection/qxreadproperties.h"
#include "tools/preview_png.h"
#include "tools/preview_render.h"
#include "tools/preview_shade.h"
#include "tools/zmd_scenemesh.h"

using namespace gurdotest;

namespace {

struct colourless {
    bool operator()(preview_rgb a, preview_rgb b) const { return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b); }
};
using colourset = std::set<preview_rgb, colourless>;

// The triangles the program draws, read back through the library.
preview_mesh meshof(const std::string& zmd) {
    qxxglscene_impexp scene;
    EXPECT_EQ(qxreadproperties(qxstring(zmd.c_str()), {qxtypeof<qxxglscene_impexp>(), &scene}, qxstring()),
              qxreadstatus::ok);
    zmd_scenecounts counts;
    return zmd_meshfromscene(scene, counts);
}

preview_image preview(const std::string& zmd, const std::string& options) {
    const std::string png = zmd + ".test.png";
    const runresult r = run(quote(inspector) + " preview " + quote(zmd) + " -o " + quote(png) + " " + options);
    EXPECT_EQ(r.exitcode, 0) << r.output;
    preview_image image;
    EXPECT_TRUE(preview_readpng(png.c_str(), image)) << png;
    return image;
}

// Every colour the scene's pixels take.
colourset scenecolours(const preview_image& image) {
    const preview_viewport vp = preview_layoutfor(image.width, image.height).scene;
    colourset colours;
    for (int32_t y = vp.y; y < vp.y + vp.height; ++y) {
        for (int32_t x = vp.x; x < vp.x + vp.width; ++x) {
            if (!(image.at(x, y) == preview_background)) colours.insert(image.at(x, y));
        }
    }
    return colours;
}

// The cube's three faces towards the iso eye, lit as the renderer lights a
// flat face seen from its front (or, with backface, from behind).
colourset isofacecolours(const preview_camera& cam, bool backface) {
    const preview_vec3 light = preview_lightdirection(cam);
    colourset colours;
    for (preview_vec3 n : {preview_vec3{0, 0, 1}, preview_vec3{0, -1, 0}, preview_vec3{1, 0, 0}}) {
        colours.insert(preview_shade(preview_materialcolour(0), preview_intensity(n, light), backface));
    }
    return colours;
}

// Signed distance in pixels from (px, py) into the projected triangle
// (negative outside).
float inside(const preview_camera& cam, const preview_triangle& t, float px, float py) {
    preview_screenpoint p[3];
    for (int i = 0; i < 3; ++i) p[i] = preview_project(cam, t.position[i]);
    const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    if (area == 0) return -1e9f;
    float d = 1e9f;
    for (int i = 0; i < 3; ++i) {
        const preview_screenpoint a = p[i], b = p[(i + 1) % 3];
        const float len = std::hypot(b.x - a.x, b.y - a.y);
        const float e = ((b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x)) / len;
        d = std::min(d, area > 0 ? e : -e);
    }
    return d;
}

// Pixels well inside the projected scene are drawn, pixels well outside
// it are background, and the caption band is untouched by the scene.
void expectsilhouette(const preview_image& image, const preview_mesh& mesh, const preview_camera& cam) {
    const preview_viewport vp = preview_layoutfor(image.width, image.height).scene;
    int wronginside = 0, wrongoutside = 0, insidecount = 0;
    for (int32_t y = vp.y; y < vp.y + vp.height; ++y) {
        for (int32_t x = vp.x; x < vp.x + vp.width; ++x) {
            float best = -1e9f;
            for (const preview_triangle& t : mesh.triangles) {
                best = std::max(best, inside(cam, t, x + 0.5f, y + 0.5f));
            }
            const bool background = image.at(x, y) == preview_background;
            if (best > 1.0f) {
                ++insidecount;
                wronginside += background;
            } else if (best < -1.0f) {
                wrongoutside += !background;
            }
        }
    }
    EXPECT_GT(insidecount, vp.width * vp.height / 10);
    EXPECT_EQ(wronginside, 0);
    EXPECT_EQ(wrongoutside, 0);
}

class GurdoZmdPreview : public ::testing::Test {
protected:
    std::string dir =
        scratchdir(std::string("preview.") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

}  // namespace

TEST_F(GurdoZmdPreview, SmoothingAngleShowsInTheShading) {
    const std::string hard = convert(dir, "cube59", cubemqo(59.5));
    const std::string soft = convert(dir, "cube100", cubemqo(100));
    ASSERT_FALSE(hard.empty());
    ASSERT_FALSE(soft.empty());

    preview_settings settings;
    settings.width = 640;
    settings.height = 480;
    const preview_mesh mesh = meshof(hard);
    ASSERT_EQ(mesh.triangles.size(), 12u);
    const preview_camera cam = preview_cameraforscene(mesh, settings);

    const preview_image flat = preview(hard, "--size 640x480");
    ASSERT_EQ(flat.width, 640);
    ASSERT_EQ(flat.height, 480);
    // Each visible face one colour all over: exactly the three face shades.
    EXPECT_EQ(scenecolours(flat), isofacecolours(cam, false));
    expectsilhouette(flat, mesh, cam);

    const preview_image smooth = preview(soft, "--size 640x480");
    ASSERT_EQ(smooth.width, 640);
    ASSERT_EQ(smooth.height, 480);
    // Corner normals along the diagonals: the shade changes across faces.
    EXPECT_GT(scenecolours(smooth).size(), 100u);
    expectsilhouette(smooth, meshof(soft), cam);

    // --flat shows the faces as the 59.5 degree cube does.
    EXPECT_EQ(scenecolours(preview(soft, "--size 640x480 --flat")), isofacecolours(cam, false));
}

TEST_F(GurdoZmdPreview, InwardFacesShowTheBackFaceShade) {
    const std::string outwards = convert(dir, "outwards", cubemqo(59.5));
    const std::string inwards = convert(dir, "inwards", cubemqo(59.5, true));
    ASSERT_FALSE(inwards.empty());
    preview_settings settings;
    const preview_camera cam = preview_cameraforscene(meshof(inwards), settings);

    const colourset front = isofacecolours(cam, false), back = isofacecolours(cam, true);
    for (preview_rgb c : back) EXPECT_EQ(front.count(c), 0u);
    EXPECT_EQ(scenecolours(preview(inwards, "")), back);
    EXPECT_EQ(scenecolours(preview(outwards, "")), front);
}

// cube.png is often the model's own texture: the preview goes beside it.
TEST_F(GurdoZmdPreview, DefaultsToFilePreviewPngAt800x600) {
    const std::string zmd = convert(dir, "cube", cubemqo(59.5));
    writefile(dir + "/cube.png", "the user's texture");
    const runresult r = run(quote(inspector) + " preview " + quote(zmd));
    ASSERT_EQ(r.exitcode, 0) << r.output;
    EXPECT_EQ(r.output, dir + "/cube.preview.png\n");
    EXPECT_EQ(readfile(dir + "/cube.png"), "the user's texture");
    // -o names the file exactly, with no extension added.
    const runresult named = run(quote(inspector) + " preview " + quote(zmd) + " -o " + quote(dir + "/picture"));
    ASSERT_EQ(named.exitcode, 0) << named.output;
    EXPECT_EQ(named.output, dir + "/picture\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/picture.png"));
    preview_image image;
    ASSERT_TRUE(preview_readpng((dir + "/cube.preview.png").c_str(), image));
    EXPECT_EQ(image.width, 800);
    EXPECT_EQ(image.height, 600);
    for (const char* view : {"front", "back", "left", "right", "top", "iso"}) {
        EXPECT_FALSE(scenecolours(preview(zmd, std::string("--size 200x150 --view ") + view)).empty()) << view;
    }
}

TEST_F(GurdoZmdPreview, EmptySceneGivesCaptionAndNote) {
    const std::string zmd = convert(dir, "empty", "Metasequoia Document\nFormat Text Ver 1.0\nEof\n");
    ASSERT_FALSE(zmd.empty());
    const preview_image image = preview(zmd, "");
    const preview_layout layout = preview_layoutfor(image.width, image.height);
    int captiontext = 0, notetext = 0;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            if (image.at(x, y) == preview_textcolour) ++(y < layout.captionheight ? captiontext : notetext);
        }
    }
    EXPECT_GT(captiontext, 100);
    EXPECT_GT(notetext, 100);
}

TEST_F(GurdoZmdPreview, DamagedFileGivesNoPicture) {
    const std::string zmd = convert(dir, "cube", cubemqo(59.5));
    std::string bytes = readfile(zmd);
    bytes[bytes.size() / 2] ^= 0x10;
    writefile(dir + "/damaged.zmd", bytes);
    const runresult r = run(quote(inspector) + " preview " + quote(dir + "/damaged.zmd"));
    EXPECT_EQ(r.exitcode, 1) << r.output;
    EXPECT_NE(r.output.find("damaged"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir + "/damaged.preview.png"));

    EXPECT_EQ(run(quote(inspector) + " preview " + quote(dir + "/missing.zmd")).exitcode, 1);
    // A picture that cannot be written is a failure too.
    EXPECT_EQ(run(quote(inspector) + " preview " + quote(zmd) + " -o " + quote(dir + "/no/such/dir.png")).exitcode, 1);
}
