// Mesh building: faces become triangles whose three corners each carry
// position, normal and texture coordinates, and triangles are grouped by
// material for export (the normals are smoothed in converter/smoothing.h
// between the two). Vertices are never shared between triangles.
//
// All arithmetic is in the order written here and must stay so: the scene
// files are compared bit for bit.
#pragma once
#include <cstdint>

#include "foundation/qxslist.h"

// One triangle corner: what the converter fills in, 64 bytes. The vertex
// format has more attributes (extras, texture coordinate sets 1 to 3, a
// fourth component for each); a corner has none of them, and a patch that
// lays them out writes them as zeros.
struct exportvertex {
    double position[3];
    double normal[3];
    double texcoord[2];  // set 0
};
static_assert(sizeof(exportvertex) == 64);

struct meshposition {
    double x, y, z;
};

// Appends the triangles of one face with n = 3 or 4 corners: the corners
// are taken in reverse, a quad is split along its V1-V3 diagonal. vertex
// holds n indices that must lie inside vertices; uv holds n (u, v) pairs.
// corners and facematerials grow together: three corners per material.
void addface(const qxslist<meshposition>& vertices, int32_t n, const int32_t* vertex, int32_t material, const float* uv,
             qxslist<exportvertex>& corners, qxslist<int32_t>& facematerials);

// Unit normal from the sum of the three corner cross products; (0, 0, 0)
// for a triangle without area.
void facenormal(const double* p0, const double* p1, const double* p2, double normal[3]);

// The corners of one material: either all corners of a list, or the three
// corners of each listed triangle.
struct cornerset {
    const exportvertex* corners = nullptr;
    const uint32_t* triangles = nullptr;  // null: corners are taken as they are
    uint64_t numtriangles = 0;

    uint64_t size() const { return numtriangles * 3; }
    const exportvertex& operator[](uint64_t i) const {
        return triangles ? corners[3 * uint64_t(triangles[i / 3]) + i % 3] : corners[i];
    }
};

struct materialrun {
    uint32_t material;
    uint64_t begin;  // into materialbuckets::triangles
    uint64_t end;
    bool hastexcoords;  // some triangle's first corner has u or v other than 0
};

// The triangles of an object grouped by material: one run per material that
// has triangles, in ascending material order, triangles ascending within.
struct materialbuckets {
    qxslist<uint32_t> triangles;
    qxslist<materialrun> runs;
    uint64_t unassigned = 0;  // triangles whose material is not in the list
};

// One pass over the triangles, whatever the number of materials;
// facematerials holds one entry per triangle of corners.
void bucketbymaterial(const qxslist<exportvertex>& corners, const qxslist<int32_t>& facematerials,
                      uint32_t materialcount, materialbuckets& buckets);

// The corners of one of the buckets' runs.
cornerset materialcorners(const qxslist<exportvertex>& corners, const materialbuckets& buckets, const materialrun& run);
