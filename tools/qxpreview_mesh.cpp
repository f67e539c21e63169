/*
 * Computes the bounding box of a triangle soup by growing it corner by corner.
 */
#include "tools/qxpreview_mesh.h"

#include <algorithm>

static void growbounds(qxpreview_bounds& b, qxpreview_vec3 p) {
    if (b.empty) {
        b.min = b.max = p;
        b.empty = false;
        return;
    }
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
}

qxpreview_bounds qxpreview_meshbounds(const qxpreview_mesh& mesh) {
    qxpreview_bounds b;
    for (const qxpreview_triangle& t : mesh.triangles) {
        for (const qxpreview_vec3& p : t.position) {
            // Skipping NaN and infinite corners keeps one bad vertex from spoiling the box;
            // without a finite corner it stays empty.
            if (qxfinite(p)) growbounds(b, p);
        }
    }
    return b;
}
