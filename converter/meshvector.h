// The three-component arithmetic of mesh building and smoothing, shared so
// that both compute exactly alike: the scene files are compared bit for
// bit, so every sum is in the order written here.
#pragma once
#include <cmath>

namespace meshvector {

struct vec3 {
    double x, y, z;
};

inline vec3 load(const double* p) { return {p[0], p[1], p[2]}; }
inline vec3 sub(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 add(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 scale(vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline vec3 cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double dot(vec3 a, vec3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
inline double length(vec3 a) { return std::sqrt(dot(a, a)); }

}  // namespace meshvector
