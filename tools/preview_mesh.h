// What the preview draws: a flat soup of triangles, gathered from a scene
// (or built by hand in tests). Nothing here knows about scene files.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/preview_vec.h"

struct preview_triangle {
    preview_vec3 position[3];
    preview_vec3 normal[3];  // per corner; ignored when hasnormals is false
    int32_t material = 0;    // palette index; negative for "no material"
    bool hasnormals = false;
};

struct preview_mesh {
    std::vector<preview_triangle> triangles;
};

struct preview_bounds {
    preview_vec3 min, max;
    bool empty = true;
};

// Box around every finite corner position.
preview_bounds preview_meshbounds(const preview_mesh& mesh);
