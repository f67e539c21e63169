// Three-float vectors for the preview renderer. Single precision is plenty
// for pixels; the scene's 64-bit values are narrowed once when the mesh is
// gathered.
#pragma once
#include <cmath>

struct qxpreview_vec3 {
    float x = 0, y = 0, z = 0;
};

inline qxpreview_vec3 qxvec(float x, float y, float z) { return {x, y, z}; }
inline qxpreview_vec3 operator+(qxpreview_vec3 a, qxpreview_vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline qxpreview_vec3 operator-(qxpreview_vec3 a, qxpreview_vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline qxpreview_vec3 operator-(qxpreview_vec3 a) { return {-a.x, -a.y, -a.z}; }
inline qxpreview_vec3 operator*(qxpreview_vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float qxdot(qxpreview_vec3 a, qxpreview_vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline qxpreview_vec3 qxcross(qxpreview_vec3 a, qxpreview_vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float qxlength(qxpreview_vec3 a) { return std::sqrt(qxdot(a, a)); }

// A zero vector stays zero, so degenerate faces light as unlit, not as NaN.
inline qxpreview_vec3 qxnormalize(qxpreview_vec3 a) {
    const float len = qxlength(a);
    return len > 0 ? a * (1.0f / len) : qxpreview_vec3{};
}
inline bool qxfinite(qxpreview_vec3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
