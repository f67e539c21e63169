// The preview camera: a pinhole looking at the scene's bounding box from one
// of six fixed directions, placed so the whole box fits the viewport.
// The scene is Z-up; "front" looks along +Y, as a front view of the modeller
// does once the converter has turned its axes.
#pragma once
#include <cstdint>

#include "tools/preview_mesh.h"
#include "tools/preview_vec.h"

enum class preview_view { front, back, left, right, top, iso };

// "front", "back", "left", "right", "top" or "iso"; false for anything else.
bool preview_parseview(const char* name, preview_view& view);

// The pixel rectangle the scene is drawn into.
struct preview_viewport {
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
};

struct preview_camera {
    preview_vec3 eye;
    preview_vec3 right, up, forward;  // orthonormal; forward points into the scene
    float focal = 1;                  // pixels per unit of lateral offset at depth 1
    float centerx = 0, centery = 0;   // where the view axis meets the image
    float neardepth = 0;              // nearer corners than this are not drawn
};

struct preview_screenpoint {
    float x, y;   // pixels, y down
    float depth;  // distance along forward
};

preview_camera preview_framecamera(const preview_bounds& bounds, preview_view view, const preview_viewport& viewport);

inline preview_screenpoint preview_project(const preview_camera& cam, preview_vec3 p) {
    const preview_vec3 d = p - cam.eye;
    const float depth = preview_dot(d, cam.forward);
    const float s = cam.focal / depth;
    return {cam.centerx + preview_dot(d, cam.right) * s, cam.centery - preview_dot(d, cam.up) * s, depth};
}
