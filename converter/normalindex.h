// An index on normal directions: a tree of bounding boxes over normal
// vectors that finds the entries whose dot product with a given normal may
// exceed a threshold, without walking all of them.
//
// The index only narrows the candidates, the caller applies its own test to
// each. It never drops an entry that the test (u.x * w.x + u.y * w.y) + u.z
// * w.z > c could accept: u.w = (|u|^2 + |w|^2 - |u - w|^2) / 2, so the
// box's largest squared length and the squared distance from u to the box
// bound it from above; a box is skipped only when that bound, widened by a
// margin far above the rounding of either side, does not pass. The distance
// keeps the bound tight to second order, so even a cap of a tiny angle
// visits only the boxes near u; caps of 90 degrees and beyond skip the
// boxes in the far half; a NaN threshold, which no dot product passes,
// skips all.
//
// Entries can be taken out (for good, or for a while) and put back; queries
// report only the entries inside.
#pragma once
#include <cstdint>

#include "foundation/qxassert.h"
#include "foundation/qxslist.h"

// Normals the bound holds for: finite and no component beyond 2, so no
// product or sum can overflow. Unit and zero normals always qualify; NaN
// and infinite ones are left to the caller's plain walk.
bool normalindexable(const double normal[3]);

struct normalindexpoint {
    double normal[3];
    uint32_t id;  // below the id count given to the build
};

struct normalindexnode {
    double lo[3], hi[3];
    double longest;        // the largest squared length of a normal below
    uint32_t first, last;  // a leaf's points: points[first] to points[last - 1]
    uint32_t left, right;  // children; 0 for a leaf, as the root is no one's child
};

// Kept apart from the boxes, so that taking entries out and putting them
// back walks a small array.
struct normalindexcount {
    uint32_t parent;  // UINT32_MAX for the root
    uint32_t inside;  // entries below that are in the index
};

struct normalindex {
    qxslist<normalindexnode> nodes;
    qxslist<normalindexcount> counts;  // by node
    qxslist<normalindexpoint> points;  // in leaf order
    qxslist<uint32_t> leafof;          // by id
    qxslist<uint8_t> isinside;         // by id
};

// Builds the index over the points the caller left in index.points (each
// normalindexable, ids distinct and below idcount), reordering them into
// Morton order; every node covers one cell of the Morton grid, so its box
// stays small. Every entry starts inside.
void normalindexbuild(normalindex& index, uint32_t idcount);

void normalindextakeout(normalindex& index, uint32_t id);
// Only for an entry that was taken out.
void normalindexputback(normalindex& index, uint32_t id);

inline bool normalindexholds(const normalindex& index, uint32_t id) {
    return id < index.isinside.size() && index.isinside[id] != 0;
}

// Slack on the bound: far above the rounding of sums of a few products of
// values below 2 (about 1e-14), far below any angle worth smoothing by.
inline constexpr double normalindexmargin = 1e-9;

// An upper bound, up to rounding, of the dot product of u with every normal
// in the box.
inline double normalindexbound(const normalindexnode& node, const double u[3]) {
    double lengthu = 0, distance = 0;
    for (int k = 0; k < 3; ++k) {
        const double outside = u[k] < node.lo[k] ? node.lo[k] - u[k] : u[k] > node.hi[k] ? u[k] - node.hi[k] : 0.0;
        distance += outside * outside;
        lengthu += u[k] * u[k];
    }
    return 0.5 * ((lengthu + node.longest) - distance);
}

// Calls visit(id) for every entry inside whose box may pass dot > c; visit
// may take entries out (itself included) while the query runs.
template <class visitor>
void normalindexquery(const normalindex& index, const double u[3], double c, visitor&& visit) {
    qxassert(normalindexable(u));
    if (index.nodes.empty()) return;
    uint32_t stack[128];  // a level per code bit, then halving equal codes: at most 48 + 32 levels
    uint32_t depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const uint32_t at = stack[--depth];
        if (index.counts[at].inside == 0) continue;
        const normalindexnode& node = index.nodes[at];
        if (!(normalindexbound(node, u) > c - normalindexmargin)) continue;
        if (node.left != 0) {
            qxassert(depth + 2 <= 128);
            stack[depth++] = node.right;
            stack[depth++] = node.left;
            continue;
        }
        for (uint32_t k = node.first; k < node.last; ++k) {
            const uint32_t id = index.points[k].id;
            if (index.isinside[id]) visit(id);
        }
    }
}
