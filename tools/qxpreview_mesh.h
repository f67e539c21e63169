// What the preview draws: a flat soup of triangles, gathered from a scene
// (or built by hand in tests). Nothing here knows about scene files.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/qxpreview_vec.h"

struct qxpreview_triangle {
    qxpreview_vec3 position[3];
    qxpreview_vec3 normal[3];  // per corner; ignored when hasnormals is false
    int32_t material = 0;      // palette index; negative for "no material"
    bool hasnormals = false;
};

struct qxpreview_mesh {
    std::vector<qxpreview_triangle> triangles;
};

struct qxpreview_bounds {
    qxpreview_vec3 min, max;
    bool empty = true;
};

// Box around every finite corner position.
qxpreview_bounds qxpreview_meshbounds(const qxpreview_mesh& mesh);
