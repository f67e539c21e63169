/*
 * Computes the box around a mesh's corners, skipping those that are not finite.
 */
#include "tools/preview_mesh.h"

#include <algorithm>

static void growbounds(preview_bounds& b, preview_vec3 p) {
    if (b.empty) {
        // The first point sets both ends, so the default zeros of min and max never stretch the
        // box.
        b.min = b.max = p;
        b.empty = false;
        return;
    }
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
}

preview_bounds preview_meshbounds(const preview_mesh& mesh) {
    preview_bounds b;
    for (const preview_triangle& t : mesh.triangles) {
        for (const preview_vec3& p : t.position) {
            if (preview_finite(p)) growbounds(b, p);
        }
    }
    return b;
}
