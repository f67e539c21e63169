#include "tools/preview_raster.h"

#include <algorithm>
#include <cmath>

#include "tools/preview_shade.h"

namespace {

// Two faces in one plane reach a pixel with inverse depths that differ by
// rounding alone, and a plain depth test would let the winner flip from
// pixel to pixel. Within this share of each other the depths count as
// equal: far below any gap a model means to keep between surfaces, well
// above the rounding of the interpolation.
constexpr float depthtie = 2e-5f;
// Inverse depth is affine across the picture for a plane; faces of one
// plane have the same slopes to within this share. Faces that only meet
// (at an edge, a silhouette) have other slopes and keep the plain test.
constexpr float slopetie = 1e-3f;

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
    float slopex, slopey;  // of the inverse depth, per pixel
};

bool sameplane(float ax, float ay, float bx, float by, float depth) {
    const float scale = std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by);
    return std::fabs(ax - bx) + std::fabs(ay - by) <= slopetie * scale + depth * 1e-7f;
}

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
    s.backface = facing < 0;
    s.material = preview_materialcolour(t.material);
    s.light = preview_lightdirection(cam);

    const bool smooth = !flat && t.hasnormals && !allsame(t.normal);
    for (int i = 0; i < 3; ++i) {
        const preview_screenpoint p = preview_project(cam, t.position[i]);
        if (!(p.depth > cam.neardepth)) return false;
        s.c[i] = {p.x, p.y, 1.0f / p.depth, smooth ? t.normal[i] * (1.0f / p.depth) : preview_vec3{}};
    }
    s.constantcolour = !smooth;
    if (s.constantcolour) {
        preview_vec3 n = (flat || !t.hasnormals) ? preview_normalize(facenormal) : preview_normalize(t.normal[0]);
        if (s.backface) n = -n;
        s.colour = preview_shade(s.material, preview_intensity(n, s.light), s.backface);
    }
    if (edge(s.c[0], s.c[1], s.c[2].x, s.c[2].y) < 0) std::swap(s.c[1], s.c[2]);
    const float area = edge(s.c[0], s.c[1], s.c[2].x, s.c[2].y);
    const float dz1 = s.c[1].inversedepth - s.c[0].inversedepth, dz2 = s.c[2].inversedepth - s.c[0].inversedepth;
    const float dx1 = s.c[1].x - s.c[0].x, dx2 = s.c[2].x - s.c[0].x;
    const float dy1 = s.c[1].y - s.c[0].y, dy2 = s.c[2].y - s.c[0].y;
    s.slopex = area > 0 ? (dz1 * dy2 - dz2 * dy1) / area : 0;
    s.slopey = area > 0 ? (dz2 * dx1 - dz1 * dx2) / area : 0;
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

    const bool own0 = ownsedge(s.c[1], s.c[2]), own1 = ownsedge(s.c[2], s.c[0]), own2 = ownsedge(s.c[0], s.c[1]);
    const float inverse = 1.0f / area;
    for (int32_t y = y0; y <= y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        float* depthrow = &target.inversedepth[static_cast<size_t>(y - vp.y) * vp.width];
        for (int32_t x = x0; x <= x1; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float w0 = edge(s.c[1], s.c[2], px, py);
            const float w1 = edge(s.c[2], s.c[0], px, py);
            const float w2 = edge(s.c[0], s.c[1], px, py);
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !own0) || (w1 == 0 && !own1) || (w2 == 0 && !own2)) continue;
            const float b0 = w0 * inverse, b1 = w1 * inverse, b2 = w2 * inverse;
            const float inversedepth = b0 * s.c[0].inversedepth + b1 * s.c[1].inversedepth + b2 * s.c[2].inversedepth;
            float& depth = depthrow[x - vp.x];
            const float tie = depth * depthtie;
            if (inversedepth < depth - tie) continue;
            // Equal depths in one plane: a face towards the eye wins over
            // one away from it; of two that face the same way, the first
            // drawn keeps the pixel. Elsewhere the nearer face wins.
            const size_t at = static_cast<size_t>(y - vp.y) * vp.width + static_cast<size_t>(x - vp.x);
            preview_depthslope& slope = target.slope[at];
            if (inversedepth <= depth + tie) {
                const bool coplanar = sameplane(slope.x, slope.y, s.slopex, s.slopey, depth);
                if (coplanar ? !(slope.backface && !s.backface) : inversedepth <= depth) continue;
            }
            depth = inversedepth;
            slope = {s.slopex, s.slopey, s.backface};
            target.image->set(x, y, shadepixel(s, b0, b1, b2));
        }
    }
}

}  // namespace

preview_target preview_maketarget(preview_image& image, const preview_viewport& viewport) {
    preview_target target{&image, viewport, {}, {}};
    target.viewport.x = std::clamp(viewport.x, 0, image.width);
    target.viewport.y = std::clamp(viewport.y, 0, image.height);
    target.viewport.width = std::clamp(viewport.width, 0, image.width - target.viewport.x);
    target.viewport.height = std::clamp(viewport.height, 0, image.height - target.viewport.y);
    target.inversedepth.assign(static_cast<size_t>(target.viewport.width) * target.viewport.height, 0.0f);
    target.slope.assign(target.inversedepth.size(), preview_depthslope{});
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
