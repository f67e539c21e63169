#include "tools/zmd_gltfnormals.h"

#include <cmath>

namespace {

// Well inside what a reader of glTF accepts as unit length, well outside
// what rounding a unit normal to floats moves it by.
constexpr double unittolerance = 1e-5;
// Shorter than this, a stored normal's direction is rounding noise.
constexpr double shortest = 1e-6;

struct dvec3 {
    double x, y, z;
};

dvec3 at(const std::vector<float>& v, uint32_t i) { return {v[3 * i], v[3 * i + 1], v[3 * i + 2]}; }

double length(dvec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The face's normal by its corners' order; +Z for a face without area.
dvec3 facenormal(const std::vector<float>& positions, const uint32_t* corners) {
    const dvec3 a = at(positions, corners[0]), b = at(positions, corners[1]), c = at(positions, corners[2]);
    const dvec3 u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
    const dvec3 n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
    return length(n) > 0 ? n : dvec3{0, 0, 1};
}

}  // namespace

uint64_t zmd_unitnormals(const std::vector<float>& positions, const std::vector<uint32_t>& indices,
                         std::vector<float>& normals) {
    const size_t vertices = normals.size() / 3;
    std::vector<uint32_t> face(vertices, UINT32_MAX);  // a triangle each vertex is a corner of
    for (size_t i = 0; i < indices.size(); ++i)
        if (face[indices[i]] == UINT32_MAX) face[indices[i]] = static_cast<uint32_t>(i / 3);
    uint64_t changed = 0;
    for (uint32_t v = 0; v < vertices; ++v) {
        dvec3 n = at(normals, v);
        double l = length(n);
        if (std::fabs(l - 1) <= unittolerance) continue;
        if (l < shortest) {
            n = face[v] == UINT32_MAX ? dvec3{0, 0, 1} : facenormal(positions, &indices[3 * face[v]]);
            l = length(n);
        }
        normals[3 * v] = static_cast<float>(n.x / l);
        normals[3 * v + 1] = static_cast<float>(n.y / l);
        normals[3 * v + 2] = static_cast<float>(n.z / l);
        ++changed;
    }
    return changed;
}
