// The preview camera: a pinhole looking at the scene's bounding box from one
// of six fixed directions, placed so the whole box fits the viewport.
// The scene is Z-up; "front" looks along +Y, as a front view of the modeller
// does once the converter has turned its axes.
#pragma once
#include <cstdint>

#include "tools/qxpreview_mesh.h"
#include "tools/qxpreview_vec.h"

enum class qxpreview_view { front, back, left, right, top, iso };

// "front", "back", "left", "right", "top" or "iso"; false for anything else.
bool qxpreview_parseview(const char* name, qxpreview_view& view);

// The pixel rectangle the scene is drawn into.
struct qxpreview_viewport {
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
};

struct qxpreview_camera {
    qxpreview_vec3 eye;
    qxpreview_vec3 right, up, forward;  // orthonormal; forward points into the scene
    float focal = 1;                    // pixels per unit of lateral offset at depth 1
    float centerx = 0, centery = 0;     // where the view axis meets the image
    float neardepth = 0;                // nearer corners than this are not drawn
};

struct qxpreview_screenpoint {
    float x, y;   // pixels, y down
    float depth;  // distance along forward
};

qxpreview_camera qxpreview_framecamera(const qxpreview_bounds& bounds, qxpreview_view view,
                                       const qxpreview_viewport& viewport);

inline qxpreview_screenpoint qxpreview_project(const qxpreview_camera& cam, qxpreview_vec3 p) {
    const qxpreview_vec3 d = p - cam.eye;
    const float depth = qxdot(d, cam.forward);
    const float s = cam.focal / depth;
    return {cam.centerx + qxdot(d, cam.right) * s, cam.centery - qxdot(d, cam.up) * s, depth};
}
