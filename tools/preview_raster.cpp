/*
 * Draws triangles into a picture with a depth buffer. preview_maketarget clips the viewport and
 * clears the depths; preview_drawmesh then projects each triangle and fills its pixels. The depths
 * live in the target, so meshes drawn one after another into it with the same camera hide each
 * other correctly. The target only points at the picture, which must outlive it.
 */
#include "tools/preview_raster.h"

#include <algorithm>
#include <cmath>

#include "tools/preview_shade.h"

namespace {

struct screencorner {
    float x, y;
    // 1 / depth changes linearly across the screen, unlike depth itself, so plain screen weights
    // can blend it.
    float inversedepth;
    preview_vec3 normaloverdepth;  // perspective-correct normal interpolation
};

// Everything about one triangle that stays the same over its pixels.
struct trianglesetup {
    screencorner c[3];
    bool backface;
    bool constantcolour;
    preview_rgb colour;  // when constantcolour
    preview_colour material;
    preview_vec3 light;
};

// Twice the signed area of a, b and the point: (0, 0), (4, 0) and (0, 4) give 16.
float edge(const screencorner& a, const screencorner& b, float px, float py) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// Pixels exactly on an edge belong to the triangle left of or below it
// only, so two triangles sharing an edge never both claim a pixel.
bool ownsedge(const screencorner& a, const screencorner& b) {
    // Two triangles of the same winding run along a shared edge in opposite directions, so dx and
    // dy change sign and just one of them owns it.
    const float dx = b.x - a.x, dy = b.y - a.y;
    return dy < 0 || (dy == 0 && dx > 0);
}

bool allsame(const preview_vec3 n[3]) {
    auto same = [](preview_vec3 a, preview_vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return same(n[0], n[1]) && same(n[0], n[2]);
}

// False when the triangle cannot be drawn: degenerate, not finite, or
// reaching behind the eye (the framing keeps the scene in front of it).
bool setuptriangle(const preview_triangle& t, const preview_camera& cam, bool flat, trianglesetup& s) {
    for (const preview_vec3& p : t.position) {
        if (!preview_finite(p)) return false;
    }
    const preview_vec3 facenormal = preview_cross(t.position[1] - t.position[0], t.position[2] - t.position[0]);
    const float facing = preview_dot(facenormal, cam.eye - t.position[0]);
    if (!(facing != 0)) return false;  // seen edge-on, or degenerate
    // Negative when the eye is on the side the face normal points away from.
    s.backface = facing < 0;
    s.material = preview_materialcolour(t.material);
    s.light = preview_lightdirection(cam);

    // Three equal normals give one colour all over, so such a triangle takes the cheaper constant
    // path.
    const bool smooth = !flat && t.hasnormals && !allsame(t.normal);
    for (int i = 0; i < 3; ++i) {
        const preview_screenpoint p = preview_project(cam, t.position[i]);
        // Written as a negation so that a NaN depth fails too. One corner too near drops the whole
        // triangle; nothing is clipped.
        if (!(p.depth > cam.neardepth)) return false;
        s.c[i] = {p.x, p.y, 1.0f / p.depth, smooth ? t.normal[i] * (1.0f / p.depth) : preview_vec3{}};
    }
    s.constantcolour = !smooth;
    if (s.constantcolour) {
        preview_vec3 n = (flat || !t.hasnormals) ? preview_normalize(facenormal) : preview_normalize(t.normal[0]);
        // The normal is turned towards the eye, so the light falls on the side that is seen.
        if (s.backface) n = -n;
        s.colour = preview_shade(s.material, preview_intensity(n, s.light), s.backface);
    }
    // rasterise and ownsedge rely on a positive area. The corners swap whole, so each normal stays
    // with its position.
    if (edge(s.c[0], s.c[1], s.c[2].x, s.c[2].y) < 0) std::swap(s.c[1], s.c[2]);
    return true;
}

preview_rgb shadepixel(const trianglesetup& s, float b0, float b1, float b2) {
    if (s.constantcolour) return s.colour;
    // Normalising removes the common 1 / depth factor, so there is no need to divide it out.
    preview_vec3 n =
        preview_normalize(s.c[0].normaloverdepth * b0 + s.c[1].normaloverdepth * b1 + s.c[2].normaloverdepth * b2);
    if (s.backface) n = -n;
    return preview_shade(s.material, preview_intensity(n, s.light), s.backface);
}

void rasterise(preview_target& target, const trianglesetup& s) {
    const preview_viewport& vp = target.viewport;
    const float area = edge(s.c[0], s.c[1], s.c[2].x, s.c[2].y);
    // This form rejects a NaN area as well as zero.
    if (!(area > 0)) return;
    const float minx = std::min({s.c[0].x, s.c[1].x, s.c[2].x});
    const float maxx = std::max({s.c[0].x, s.c[1].x, s.c[2].x});
    const float miny = std::min({s.c[0].y, s.c[1].y, s.c[2].y});
    const float maxy = std::max({s.c[0].y, s.c[1].y, s.c[2].y});
    // Clamp in floats first: a huge triangle must not overflow the integers.
    const int32_t x0 = static_cast<int32_t>(std::max(static_cast<float>(vp.x), std::floor(minx)));
    const int32_t x1 = static_cast<int32_t>(std::min(static_cast<float>(vp.x + vp.width - 1), std::ceil(maxx)));
    const int32_t y0 = static_cast<int32_t>(std::max(static_cast<float>(vp.y), std::floor(miny)));
    const int32_t y1 = static_cast<int32_t>(std::min(static_cast<float>(vp.y + vp.height - 1), std::ceil(maxy)));
    if (x0 > x1 || y0 > y1) return;

    // Edge i lies opposite corner i, which makes w0, w1 and w2 below the weights of corners 0, 1
    // and 2.
    const bool own0 = ownsedge(s.c[1], s.c[2]), own1 = ownsedge(s.c[2], s.c[0]), own2 = ownsedge(s.c[0], s.c[1]);
    const float inverse = 1.0f / area;
    for (int32_t y = y0; y <= y1; ++y) {
        // Pixels are sampled at their centres.
        const float py = static_cast<float>(y) + 0.5f;
        // The depth buffer covers just the viewport, so its rows and columns count from the
        // viewport's corner.
        float* depthrow = &target.inversedepth[static_cast<size_t>(y - vp.y) * vp.width];
        for (int32_t x = x0; x <= x1; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float w0 = edge(s.c[1], s.c[2], px, py);
            const float w1 = edge(s.c[2], s.c[0], px, py);
            const float w2 = edge(s.c[0], s.c[1], px, py);
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !own0) || (w1 == 0 && !own1) || (w2 == 0 && !own2)) continue;
            // The three edge values add up to the area, so these weights add up to 1.
            const float b0 = w0 * inverse, b1 = w1 * inverse, b2 = w2 * inverse;
            const float inversedepth = b0 * s.c[0].inversedepth + b1 * s.c[1].inversedepth + b2 * s.c[2].inversedepth;
            float& depth = depthrow[x - vp.x];
            // Larger is nearer, and the starting 0 stands for infinitely far. On a tie the pixel
            // drawn first stays.
            if (inversedepth <= depth) continue;
            depth = inversedepth;
            target.image->set(x, y, shadepixel(s, b0, b1, b2));
        }
    }
}

}  // namespace

preview_target preview_maketarget(preview_image& image, const preview_viewport& viewport) {
    preview_target target{&image, viewport, {}};
    target.viewport.x = std::clamp(viewport.x, 0, image.width);
    target.viewport.y = std::clamp(viewport.y, 0, image.height);
    // Needs the clamped x: in a picture 100 wide, x = 80 with width 50 leaves 20.
    target.viewport.width = std::clamp(viewport.width, 0, image.width - target.viewport.x);
    target.viewport.height = std::clamp(viewport.height, 0, image.height - target.viewport.y);
    target.inversedepth.assign(static_cast<size_t>(target.viewport.width) * target.viewport.height, 0.0f);
    return target;
}

uint64_t preview_drawmesh(preview_target& target, const preview_camera& cam, const preview_mesh& mesh, bool flat) {
    uint64_t drawn = 0;
    // Reused for all triangles; a smooth one leaves an old colour behind, which is not read while
    // constantcolour is false.
    trianglesetup setup;
    for (const preview_triangle& t : mesh.triangles) {
        if (!setuptriangle(t, cam, flat, setup)) continue;
        rasterise(target, setup);
        // Counts triangles that passed the setup, even if they end up hidden or outside the
        // viewport.
        ++drawn;
    }
    return drawn;
}
