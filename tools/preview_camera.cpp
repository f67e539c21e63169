#include "tools/preview_camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Vertical field of view; narrow enough that boxes keep their proportions,
// wide enough that the depth still reads.
constexpr float fieldofview = 0.6f;  // radians, about 34 degrees
// The box may fill this share of the viewport in each direction.
constexpr float fill = 0.88f;

struct direction {
    preview_vec3 towardeye;  // from the scene towards the eye
    preview_vec3 worldup;
};

direction viewdirection(preview_view view) {
    const preview_vec3 zup{0, 0, 1};
    switch (view) {
        case preview_view::front:
            return {{0, -1, 0}, zup};
        case preview_view::back:
            return {{0, 1, 0}, zup};
        case preview_view::left:
            return {{-1, 0, 0}, zup};
        case preview_view::right:
            return {{1, 0, 0}, zup};
        case preview_view::top:
            return {{0, 0, 1}, {0, 1, 0}};
        case preview_view::iso:
            break;
    }
    return {preview_normalize({1, -1, 1}), zup};
}

void boxcorners(const preview_bounds& b, preview_vec3 out[8]) {
    for (int i = 0; i < 8; ++i) {
        out[i] = {(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z};
    }
}

// Distance from the box centre to the eye at which every corner projects
// inside the filled share of the viewport.
float framingdistance(const preview_vec3 corners[8], preview_vec3 center, const preview_camera& cam,
                      const preview_viewport& vp) {
    const float halfw = std::max(1.0f, fill * 0.5f * static_cast<float>(vp.width));
    const float halfh = std::max(1.0f, fill * 0.5f * static_cast<float>(vp.height));
    float distance = 0;
    float nearest = 0;  // largest extent of the box towards the eye
    for (int i = 0; i < 8; ++i) {
        const preview_vec3 d = corners[i] - center;
        const float along = preview_dot(d, cam.forward);
        const float sideways = std::fabs(preview_dot(d, cam.right)) * cam.focal / halfw;
        const float upways = std::fabs(preview_dot(d, cam.up)) * cam.focal / halfh;
        distance = std::max(distance, std::max(sideways, upways) - along);
        nearest = std::max(nearest, -along);
    }
    const float radius = preview_length(corners[7] - corners[0]) * 0.5f;
    // Keep the eye clearly outside the box, and some distance for a point.
    return std::max({distance, nearest + 0.05f * radius, 1e-6f, radius * 1e-3f});
}

// Shifts the image centre so the projected box sits in the middle of the
// viewport; perspective moves it off centre otherwise.
void centerprojection(const preview_vec3 corners[8], preview_camera& cam, const preview_viewport& vp) {
    float minx = INFINITY, maxx = -INFINITY, miny = INFINITY, maxy = -INFINITY;
    for (int i = 0; i < 8; ++i) {
        const preview_screenpoint s = preview_project(cam, corners[i]);
        minx = std::min(minx, s.x);
        maxx = std::max(maxx, s.x);
        miny = std::min(miny, s.y);
        maxy = std::max(maxy, s.y);
    }
    cam.centerx += (static_cast<float>(vp.x) + 0.5f * static_cast<float>(vp.width)) - 0.5f * (minx + maxx);
    cam.centery += (static_cast<float>(vp.y) + 0.5f * static_cast<float>(vp.height)) - 0.5f * (miny + maxy);
}

}  // namespace

bool preview_parseview(const char* name, preview_view& view) {
    static const struct {
        const char* name;
        preview_view view;
    } names[] = {{"front", preview_view::front}, {"back", preview_view::back}, {"left", preview_view::left},
                 {"right", preview_view::right}, {"top", preview_view::top},   {"iso", preview_view::iso}};
    for (const auto& entry : names) {
        if (std::strcmp(name, entry.name) == 0) {
            view = entry.view;
            return true;
        }
    }
    return false;
}

preview_camera preview_framecamera(const preview_bounds& bounds, preview_view view, const preview_viewport& viewport) {
    const direction dir = viewdirection(view);
    preview_camera cam;
    cam.forward = -dir.towardeye;
    cam.right = preview_normalize(preview_cross(cam.forward, dir.worldup));
    cam.up = preview_cross(cam.right, cam.forward);
    cam.focal = 0.5f * static_cast<float>(std::max(1, viewport.height)) / std::tan(0.5f * fieldofview);
    cam.centerx = static_cast<float>(viewport.x) + 0.5f * static_cast<float>(viewport.width);
    cam.centery = static_cast<float>(viewport.y) + 0.5f * static_cast<float>(viewport.height);

    preview_bounds b = bounds;
    if (b.empty) b = {{-1, -1, -1}, {1, 1, 1}, false};
    preview_vec3 corners[8];
    boxcorners(b, corners);
    const preview_vec3 center = (b.min + b.max) * 0.5f;
    const float distance = framingdistance(corners, center, cam, viewport);
    cam.eye = center + dir.towardeye * distance;
    cam.neardepth = distance * 1e-4f;
    centerprojection(corners, cam, viewport);
    return cam;
}
