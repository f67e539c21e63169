#include "tools/qxpreview_camera.h"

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
    qxpreview_vec3 towardeye;  // from the scene towards the eye
    qxpreview_vec3 worldup;
};

direction viewdirection(qxpreview_view view) {
    const qxpreview_vec3 zup{0, 0, 1};
    switch (view) {
    case qxpreview_view::front: return {{0, -1, 0}, zup};
    case qxpreview_view::back: return {{0, 1, 0}, zup};
    case qxpreview_view::left: return {{-1, 0, 0}, zup};
    case qxpreview_view::right: return {{1, 0, 0}, zup};
    case qxpreview_view::top: return {{0, 0, 1}, {0, 1, 0}};
    case qxpreview_view::iso: break;
    }
    return {qxnormalize({1, -1, 1}), zup};
}

void boxcorners(const qxpreview_bounds& b, qxpreview_vec3 out[8]) {
    for (int i = 0; i < 8; ++i) {
        out[i] = {(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z};
    }
}

// Distance from the box centre to the eye at which every corner projects
// inside the filled share of the viewport.
float framingdistance(const qxpreview_vec3 corners[8], qxpreview_vec3 center, const qxpreview_camera& cam,
                      const qxpreview_viewport& vp) {
    const float halfw = std::max(1.0f, fill * 0.5f * static_cast<float>(vp.width));
    const float halfh = std::max(1.0f, fill * 0.5f * static_cast<float>(vp.height));
    float distance = 0;
    float nearest = 0;  // largest extent of the box towards the eye
    for (int i = 0; i < 8; ++i) {
        const qxpreview_vec3 d = corners[i] - center;
        const float along = qxdot(d, cam.forward);
        const float sideways = std::fabs(qxdot(d, cam.right)) * cam.focal / halfw;
        const float upways = std::fabs(qxdot(d, cam.up)) * cam.focal / halfh;
        distance = std::max(distance, std::max(sideways, upways) - along);
        nearest = std::max(nearest, -along);
    }
    const float radius = qxlength(corners[7] - corners[0]) * 0.5f;
    // Keep the eye clearly outside the box, and some distance for a point.
    return std::max({distance, nearest + 0.05f * radius, 1e-6f, radius * 1e-3f});
}

// Shifts the image centre so the projected box sits in the middle of the
// viewport; perspective moves it off centre otherwise.
void centerprojection(const qxpreview_vec3 corners[8], qxpreview_camera& cam, const qxpreview_viewport& vp) {
    float minx = INFINITY, maxx = -INFINITY, miny = INFINITY, maxy = -INFINITY;
    for (int i = 0; i < 8; ++i) {
        const qxpreview_screenpoint s = qxpreview_project(cam, corners[i]);
        minx = std::min(minx, s.x);
        maxx = std::max(maxx, s.x);
        miny = std::min(miny, s.y);
        maxy = std::max(maxy, s.y);
    }
    cam.centerx += (static_cast<float>(vp.x) + 0.5f * static_cast<float>(vp.width)) - 0.5f * (minx + maxx);
    cam.centery += (static_cast<float>(vp.y) + 0.5f * static_cast<float>(vp.height)) - 0.5f * (miny + maxy);
}

}  // namespace

bool qxpreview_parseview(const char* name, qxpreview_view& view) {
    static const struct {
        const char* name;
        qxpreview_view view;
    } names[] = {{"front", qxpreview_view::front}, {"back", qxpreview_view::back},
                 {"left", qxpreview_view::left},   {"right", qxpreview_view::right},
                 {"top", qxpreview_view::top},     {"iso", qxpreview_view::iso}};
    for (const auto& entry : names) {
        if (std::strcmp(name, entry.name) == 0) {
            view = entry.view;
            return true;
        }
    }
    return false;
}

qxpreview_camera qxpreview_framecamera(const qxpreview_bounds& bounds, qxpreview_view view,
                                       const qxpreview_viewport& viewport) {
    const direction dir = viewdirection(view);
    qxpreview_camera cam;
    cam.forward = -dir.towardeye;
    cam.right = qxnormalize(qxcross(cam.forward, dir.worldup));
    cam.up = qxcross(cam.right, cam.forward);
    cam.focal = 0.5f * static_cast<float>(std::max(1, viewport.height)) / std::tan(0.5f * fieldofview);
    cam.centerx = static_cast<float>(viewport.x) + 0.5f * static_cast<float>(viewport.width);
    cam.centery = static_cast<float>(viewport.y) + 0.5f * static_cast<float>(viewport.height);

    qxpreview_bounds b = bounds;
    if (b.empty) b = {{-1, -1, -1}, {1, 1, 1}, false};
    qxpreview_vec3 corners[8];
    boxcorners(b, corners);
    const qxpreview_vec3 center = (b.min + b.max) * 0.5f;
    const float distance = framingdistance(corners, center, cam, viewport);
    cam.eye = center + dir.towardeye * distance;
    cam.neardepth = distance * 1e-4f;
    centerprojection(corners, cam, viewport);
    return cam;
}
