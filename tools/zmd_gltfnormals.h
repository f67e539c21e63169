// glTF takes normals of unit length only. Smoothing leaves some stored
// normals short (opposite faces cancel) or zero, and a file may hold any
// value: those are written as unit normals in the same direction, or, where
// a normal is too short to have one, as the normal of a face it belongs to.
#pragma once
#include <cstdint>
#include <vector>

// normals and positions hold three floats per vertex; indices, three per
// triangle, into them. Returns how many normals were changed.
uint64_t zmd_unitnormals(const std::vector<float>& positions, const std::vector<uint32_t>& indices,
                         std::vector<float>& normals);
