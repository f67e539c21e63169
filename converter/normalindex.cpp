#include "converter/normalindex.h"

#include <algorithm>
#include <cmath>

namespace {

// Few enough that a leaf costs about what a box test does.
constexpr uint32_t leafpoints = 8;

void fitbox(normalindexnode& node, const normalindexpoint* first, const normalindexpoint* last) {
    for (int k = 0; k < 3; ++k) node.lo[k] = node.hi[k] = first->normal[k];
    node.longest = 0;
    for (const normalindexpoint* p = first; p < last; ++p) {
        double squared = 0;
        for (int k = 0; k < 3; ++k) {
            node.lo[k] = std::min(node.lo[k], p->normal[k]);
            node.hi[k] = std::max(node.hi[k], p->normal[k]);
            squared += p->normal[k] * p->normal[k];
        }
        node.longest = std::max(node.longest, squared);
    }
}

int widestaxis(const normalindexnode& node) {
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (node.hi[k] - node.lo[k] > node.hi[axis] - node.lo[axis]) axis = k;
    return axis;
}

// Splits points[first, last) at the median of the box's widest axis until
// the leaves are small; returns the node made for the range.
uint32_t buildnode(normalindex& index, uint32_t first, uint32_t last, uint32_t parent, uint32_t level) {
    qxassert(level < 60);
    const uint32_t at = static_cast<uint32_t>(index.nodes.size());
    normalindexnode node{};
    node.first = first;
    node.last = last;
    node.parent = parent;
    node.inside = last - first;
    normalindexpoint* points = index.points.begin();
    fitbox(node, points + first, points + last);
    index.nodes.push(node);
    if (last - first <= leafpoints) {
        for (uint32_t k = first; k < last; ++k) index.leafof[points[k].id] = at;
        return at;
    }
    const int axis = widestaxis(node);
    const uint32_t middle = first + (last - first) / 2;
    std::nth_element(points + first, points + middle, points + last,
                     [axis](const normalindexpoint& a, const normalindexpoint& b) {
                         return a.normal[axis] < b.normal[axis];
                     });
    const uint32_t left = buildnode(index, first, middle, at, level + 1);
    const uint32_t right = buildnode(index, middle, last, at, level + 1);
    index.nodes[at].left = left;
    index.nodes[at].right = right;
    return at;
}

void countalongpath(normalindex& index, uint32_t id, int32_t change) {
    for (uint32_t n = index.leafof[id]; n != UINT32_MAX; n = index.nodes[n].parent)
        index.nodes[n].inside = static_cast<uint32_t>(int64_t(index.nodes[n].inside) + change);
}

}  // namespace

bool normalindexable(const double normal[3]) {
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(normal[k]) <= 2.0)) return false;
    return true;
}

void normalindexbuild(normalindex& index, uint32_t idcount) {
    const qxslist<normalindexpoint>& points = index.points;
    index.nodes.clear();
    index.leafof.clear();
    index.leafof.resize(idcount);
    index.isinside.clear();
    index.isinside.resize(idcount);
    for (const normalindexpoint& p : points) {
        qxassert(p.id < idcount && normalindexable(p.normal));
        index.isinside[p.id] = 1;
    }
    if (!points.empty()) buildnode(index, 0, static_cast<uint32_t>(points.size()), UINT32_MAX, 0);
}

void normalindextakeout(normalindex& index, uint32_t id) {
    qxassert(normalindexholds(index, id));
    index.isinside[id] = 0;
    countalongpath(index, id, -1);
}

void normalindexputback(normalindex& index, uint32_t id) {
    qxassert(id < index.isinside.size() && !index.isinside[id]);
    index.isinside[id] = 1;
    countalongpath(index, id, +1);
}
