// Three-float vectors for the preview renderer. Single precision is plenty
// for pixels; the scene's 64-bit values are narrowed once when the mesh is
// gathered.
#pragma once
#include <cmath>

struct preview_vec3 {
    float x = 0, y = 0, z = 0;
};

inline preview_vec3 operator+(preview_vec3 a, preview_vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline preview_vec3 operator-(preview_vec3 a, preview_vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline preview_vec3 operator-(preview_vec3 a) { return {-a.x, -a.y, -a.z}; }
inline preview_vec3 operator*(preview_vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float preview_dot(preview_vec3 a, preview_vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline preview_vec3 preview_cross(preview_vec3 a, preview_vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float preview_length(preview_vec3 a) { return std::sqrt(preview_dot(a, a)); }

// A zero vector stays zero, so degenerate faces light as unlit, not as NaN.
inline preview_vec3 preview_normalize(preview_vec3 a) {
    const float len = preview_length(a);
    return len > 0 ? a * (1.0f / len) : preview_vec3{};
}
inline bool preview_finite(preview_vec3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
