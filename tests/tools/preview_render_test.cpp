// The renderer on hand-made meshes: where the camera looks from, what an
// empty or hostile mesh gives, and that pictures survive the PNG round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "tools/preview_png.h"
#include "tools/preview_render.h"
#include "tools/preview_shade.h"

namespace {

// Unit cube around the origin; face k gets material k, in the order
// -X, +X, -Y, +Y, -Z, +Z, each wound counter-clockwise seen from outside.
preview_mesh cube() {
    // u and v span the face, and u cross v equals the normal in all six rows. The
    // counter-clockwise winding rests on that, so a changed row must keep it.
    struct face {
        preview_vec3 normal, u, v;
    };
    const face faces[6] = {
        {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},  {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    };
    preview_mesh mesh;
    for (int k = 0; k < 6; ++k) {
        const face& f = faces[k];
        // The face centre lies half a unit out along the normal, so the cube runs from -0.5 to 0.5
        // on each axis.
        const preview_vec3 c = f.normal * 0.5f;
        // Corners go round the face as (-u,-v), (+u,-v), (+u,+v), (-u,+v). For +X that is
        // (0.5,-0.5,-0.5), (0.5,0.5,-0.5), (0.5,0.5,0.5), (0.5,-0.5,0.5).
        const preview_vec3 q[4] = {c - f.u * 0.5f - f.v * 0.5f, c + f.u * 0.5f - f.v * 0.5f,
                                   c + f.u * 0.5f + f.v * 0.5f, c - f.u * 0.5f + f.v * 0.5f};
        // The quad is split along the diagonal from corner 0 to corner 2, and both halves keep its
        // winding. Six faces give 12 triangles, a number the hostile mesh test relies on.
        for (const int* t : {(const int[]){0, 1, 2}, (const int[]){0, 2, 3}}) {
            preview_triangle tri;
            for (int i = 0; i < 3; ++i) {
                tri.position[i] = q[t[i]];
                tri.normal[i] = f.normal;
            }
            tri.material = k;
            tri.hasnormals = true;
            mesh.triangles.push_back(tri);
        }
    }
    return mesh;
}

// The brightness k is taken from red alone, then green and blue must agree with it, so the
// material's red must not be zero. For a colour of (0.8, 0.4, 0.2), the pixel (102, 51, 26) gives
// k = 0.5 and expects 51 and 25.5, which matches.
bool ismaterial(preview_rgb c, int32_t material) {
    // Any lit shade of the material: a positive multiple of its colour.
    const preview_colour m = preview_materialcolour(material);
    const float k = c.r / (255.0f * m.r);
    // The lower bound on k keeps black and nearly black pixels from matching any material, and the
    // 2.5 leaves room for rounding to whole channel values.
    return k > 0.05f && std::fabs(c.g - 255.0f * m.g * k) < 2.5f && std::fabs(c.b - 255.0f * m.b * k) < 2.5f;
}

// Takes the middle of the scene's viewport rather than of the image, since the caption has its own
// share of the height.
preview_rgb centre(const preview_image& image) {
    const preview_layout layout = preview_layoutfor(image.width, image.height);
    return image.at(layout.scene.x + layout.scene.width / 2, layout.scene.y + layout.scene.height / 2);
}

}  // namespace

TEST(PreviewRender, EachViewLooksAtItsSideOfTheScene) {
    const struct {
        const char* name;
        int32_t facing;  // material of the face the eye sees straight on
    } cases[] = {{"front", 2}, {"back", 3}, {"left", 0}, {"right", 1}, {"top", 5}, {"iso", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preview_settings settings;
        ASSERT_TRUE(preview_parseview(c.name, settings.view));
        settings.width = 320;
        settings.height = 240;
        const preview_image image = preview_render(cube(), settings, "cube");
        ASSERT_EQ(image.width, 320);
        ASSERT_EQ(image.height, 240);
        // An oblique view has no single face at its centre, so the whole picture is searched
        // instead of one pixel.
        if (settings.view == preview_view::iso) {
            // The three faces towards (+X, -Y, +Z) meet near the centre;
            // each must show somewhere.
            std::set<int32_t> seen;
            for (int32_t y = 0; y < image.height; ++y) {
                for (int32_t x = 0; x < image.width; ++x) {
                    for (int32_t m = 0; m < 6; ++m) {
                        if (ismaterial(image.at(x, y), m)) seen.insert(m);
                    }
                }
            }
            // Equality checks both ways: +X, -Y and +Z must show, and no pixel may pass for one of
            // the three faces turned away.
            EXPECT_EQ(seen, (std::set<int32_t>{1, 2, 5}));
        } else {
            // Looking along an axis, the near face covers the middle of the viewport, so one pixel
            // tells which side the eye is on.
            EXPECT_TRUE(ismaterial(centre(image), c.facing));
        }
    }
    // Unknown and empty names must be refused, not mapped to some default view.
    preview_view view;
    EXPECT_FALSE(preview_parseview("side", view));
    EXPECT_FALSE(preview_parseview("", view));
}

TEST(PreviewRender, FramingKeepsTheWholeSceneInsideTheViewport) {
    // A long thin bar seen from every side: nothing may touch the edges of
    // the viewport, and it must fill a fair part of it.
    preview_mesh bar = cube();
    // The bar ends up 40 by 2 by 1, with x from 280 to 320 and z from -7.5 to -6.5. Being far from
    // the origin, it is framed rightly only if the camera follows the mesh's bounds. Stretching
    // along the axes leaves the face normals correct.
    for (preview_triangle& t : bar.triangles) {
        for (preview_vec3& p : t.position) p = {p.x * 40.0f + 300.0f, p.y * 2.0f, p.z - 7.0f};
    }
    for (const char* name : {"front", "back", "left", "right", "top", "iso"}) {
        SCOPED_TRACE(name);
        preview_settings settings;
        ASSERT_TRUE(preview_parseview(name, settings.view));
        settings.width = 300;
        settings.height = 200;
        const preview_image image = preview_render(bar, settings, "");
        const preview_viewport vp = preview_layoutfor(image.width, image.height).scene;
        // The bounds start inside out, so the first drawn pixel sets all four, and maxx stays -1
        // when nothing was drawn.
        int32_t minx = image.width, maxx = -1, miny = image.height, maxy = -1;
        for (int32_t y = vp.y; y < vp.y + vp.height; ++y) {
            for (int32_t x = vp.x; x < vp.x + vp.width; ++x) {
                // Anything that differs from the exact background colour counts as drawn.
                if (image.at(x, y) == preview_background) continue;
                minx = std::min(minx, x), maxx = std::max(maxx, x);
                miny = std::min(miny, y), maxy = std::max(maxy, y);
            }
        }
        ASSERT_GE(maxx, 0) << "nothing drawn";
        // The comparisons are strict: the outermost row or column on each side must still be
        // background.
        EXPECT_GT(minx, vp.x);
        EXPECT_LT(maxx, vp.x + vp.width - 1);
        EXPECT_GT(miny, vp.y);
        EXPECT_LT(maxy, vp.y + vp.height - 1);
        // The larger of the two spans is measured because the bar is thin in most views. In a
        // viewport 180 pixels high it would have to exceed 108.
        EXPECT_GT(std::max(maxx - minx, maxy - miny), vp.height * 6 / 10);
    }
}

TEST(PreviewRender, EmptySceneShowsCaptionAndNote) {
    preview_settings settings;
    // The settings are left untouched here, so the size checks below also pin the default picture
    // size of 800 by 600.
    const preview_image image = preview_render(preview_mesh{}, settings, "empty.zmd  geometries 0  triangles 0");
    ASSERT_EQ(image.width, 800);
    ASSERT_EQ(image.height, 600);
    const preview_layout layout = preview_layoutfor(800, 600);
    ASSERT_GT(layout.captionheight, 0);
    // Counts pixels of exactly the text colour in rows y0 up to but not including y1, over the
    // full width.
    auto textpixels = [&](int32_t y0, int32_t y1) {
        int n = 0;
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = 0; x < image.width; ++x) n += image.at(x, y) == preview_textcolour;
        }
        return n;
    };
    // 100 is a floor that a few stray pixels cannot reach, not an expected count, so small changes
    // to the lettering do not break the test.
    EXPECT_GT(textpixels(0, layout.captionheight), 100);
    // The caption passed in belongs to the strip above, so text within the viewport must be the
    // renderer's own note.
    EXPECT_GT(textpixels(layout.scene.y, layout.scene.y + layout.scene.height), 100);
}

TEST(PreviewRender, HostileTrianglesAreSkippedNotDrawnWild) {
    preview_mesh mesh = cube();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    preview_triangle bad;
    bad.position[0] = {nan, 0, 0};
    // push_back copies the triangle, so the same variable can be damaged in a new way for the next
    // case.
    mesh.triangles.push_back(bad);
    bad.position[0] = {inf, -inf, 0};
    mesh.triangles.push_back(bad);
    bad = {};  // all corners equal: no area
    mesh.triangles.push_back(bad);
    // The cross product of its edges is about 4e-31 long, and the square of that is 0 in a float.
    // Neither the geometry nor the corner normals give a usable direction.
    bad.position[1] = {0.4f, 0, 0};  // a sliver with zero normals at its corners
    bad.position[2] = {0, 1e-30f, 0};
    bad.hasnormals = true;
    mesh.triangles.push_back(bad);

    preview_settings settings;
    settings.width = 200;
    settings.height = 150;
    const preview_image withbad = preview_render(mesh, settings, "");
    // The cube's 12 triangles were put in first, so cutting the list to 12 removes just the bad
    // ones.
    mesh.triangles.resize(12);
    // Comparing all bytes covers the framing too: a NaN or infinity that reached the scene's
    // bounds would move the camera and change the cube's pixels.
    EXPECT_EQ(withbad.pixels, preview_render(mesh, settings, "").pixels);
}

TEST(PreviewRender, TinyPicturesStillRender) {
    // A single pixel, two extreme shapes and a small odd size, where caption and scene have hardly
    // any room or none.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 50}, std::pair{50, 2}, std::pair{17, 13}}) {
        preview_settings settings;
        settings.width = w;
        settings.height = h;
        const preview_image image = preview_render(cube(), settings, "a caption far too long to fit");
        EXPECT_EQ(image.width, w);
        EXPECT_EQ(image.height, h);
        // Pixels are three bytes each with no padding between rows, so 17 by 13 must give 663
        // bytes.
        EXPECT_EQ(image.pixels.size(), static_cast<size_t>(w * h * 3));
    }
}

TEST(PreviewPng, RoundTripKeepsEveryPixel) {
    preview_settings settings;
    // An odd width makes rows of 369 bytes, which is no multiple of four, so padding added on
    // either side of the round trip would show.
    settings.width = 123;
    settings.height = 77;
    const preview_image image = preview_render(cube(), settings, "png");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(preview_encodepng(image, bytes));
    preview_image back;
    ASSERT_TRUE(preview_decodepng(bytes, back));
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.height, image.height);
    EXPECT_EQ(back.pixels, image.pixels);

    // A file cut in half must be refused, not returned as a partly filled picture.
    bytes.resize(bytes.size() / 2);
    EXPECT_FALSE(preview_decodepng(bytes, back));
    EXPECT_FALSE(preview_encodepng(preview_image{}, bytes));
}

// Rows filtered by Sub, Up, Average and Paeth in turn (our writer uses none
// of them), made by another encoder; then the same file with one data byte
// changed, which its CRC must give away.
TEST(PreviewPng, ReadsEveryRowFilterAndRefusesABadChecksum) {
    std::vector<uint8_t> bytes = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00, 0x00, 0xc4, 0x4f, 0x12, 0x50, 0x00, 0x00, 0x00,
        0x33, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x01, 0x28, 0x00, 0xd7, 0xff, 0x01, 0xa5, 0x4d, 0xca, 0x73, 0xd8,
        0x66, 0xa3, 0xf8, 0x3d, 0x02, 0x6e, 0xdf, 0x14, 0xbe, 0xfe, 0x4b, 0x73, 0xbc, 0xb1, 0x03, 0x36, 0x5c, 0xb0,
        0x41, 0xcf, 0x24, 0x9b, 0xcb, 0x4d, 0x04, 0x97, 0xd7, 0x1d, 0xc7, 0x43, 0xc3, 0x49, 0x62, 0xc0, 0x91, 0xbd,
        0x13, 0x84, 0x77, 0x33, 0x28, 0x66, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // Three values per pixel, nine per picture row: 3 by 4 pixels make 36. The line breaks here do
    // not follow the rows.
    const std::vector<uint8_t> pixels = {165, 77, 202, 24,  37,  48, 187, 29,  109, 19,  44,  222,
                                         214, 35, 123, 46,  217, 30, 63,  114, 31,  203, 25,  113,
                                         23,  68, 148, 214, 73,  60, 157, 92,  52,  96,  190, 49};
    preview_image image;
    ASSERT_TRUE(preview_decodepng(bytes, image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 4);
    EXPECT_EQ(image.pixels, pixels);

    // A single flipped bit leaves the file's length as it was, so the decoder has to notice the
    // changed content.
    bytes[60] ^= 1;
    EXPECT_FALSE(preview_decodepng(bytes, image));
}

namespace {

// The unit square in the z = 0 plane as two triangles, split along either
// diagonal, facing +Z or (wound the other way) -Z.
void square(preview_mesh& mesh, int32_t material, bool otherdiagonal, bool facingdown) {
    const preview_vec3 q[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const int split[2][2][3] = {{{0, 1, 2}, {0, 2, 3}}, {{0, 1, 3}, {1, 2, 3}}};
    for (const auto& t : split[otherdiagonal ? 1 : 0]) {
        preview_triangle tri;
        for (int i = 0; i < 3; ++i) {
            tri.position[i] = q[t[facingdown ? 2 - i : i]];
            tri.normal[i] = {0, 0, facingdown ? -1.0f : 1.0f};
        }
        tri.material = material;
        tri.hasnormals = true;
        mesh.triangles.push_back(tri);
    }
}

}  // namespace

// Faces in one plane drawn over each other (a decal, a doubled face) give
// one of them over the whole overlap, never a speckle of both: the first
// drawn of two that face the same way keeps a pixel of equal depth, and a
// face towards the eye wins over one away from it in either order.
TEST(PreviewRender, CoplanarFacesDoNotSpeckle) {
    const struct {
        const char* what;
        bool seconddown, firstdown;
        int32_t shown;  // the material every pixel of the square shows
    } cases[] = {
        {"both up, 0 first", false, false, 0},
        {"up over down", false, true, 1},
        {"down over up", true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        preview_mesh mesh;
        square(mesh, 0, false, c.firstdown);
        square(mesh, 1, true, c.seconddown);
        for (preview_view view : {preview_view::iso, preview_view::top}) {
            preview_settings settings;
            settings.width = 400;
            settings.height = 300;
            settings.view = view;
            const preview_image image = preview_render(mesh, settings, "");
            const preview_viewport vp = preview_layoutfor(image.width, image.height).scene;
            int counts[2] = {0, 0};
            for (int32_t y = vp.y; y < vp.y + vp.height; ++y) {
                for (int32_t x = vp.x; x < vp.x + vp.width; ++x) {
                    const preview_rgb p = image.at(x, y);
                    if (p == preview_background) continue;
                    // A back face is drawn darker but in its material's hue.
                    counts[ismaterial(p, 1) && !ismaterial(p, 0) ? 1 : 0]++;
                }
            }
            EXPECT_GT(counts[c.shown], 10000);
            EXPECT_EQ(counts[1 - c.shown], 0);
        }
    }
}
