#include "converter/normalindex.h"

#include <algorithm>
#include <bit>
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

void mergebox(normalindexnode& node, const normalindexnode& a, const normalindexnode& b) {
    for (int k = 0; k < 3; ++k) {
        node.lo[k] = std::min(a.lo[k], b.lo[k]);
        node.hi[k] = std::max(a.hi[k], b.hi[k]);
    }
    node.longest = std::max(a.longest, b.longest);
}

// The place where the range's codes part at their highest differing bit, so
// that every node covers one cell of the Morton grid; the middle where they
// are all equal.
uint32_t splitplace(const qxslist<uint64_t>& codes, uint32_t first, uint32_t last) {
    const uint64_t differ = codes[first] ^ codes[last - 1];
    if (differ == 0) return first + (last - first) / 2;
    const uint64_t bit = uint64_t(1) << (63 - std::countl_zero(differ));
    return static_cast<uint32_t>(
        std::partition_point(codes.begin() + first, codes.begin() + last, [bit](uint64_t c) { return !(c & bit); }) -
        codes.begin());
}

// Splits points[first, last), which lie in Morton order, until the leaves
// are small; returns the node made for the range.
uint32_t buildnode(normalindex& index, const qxslist<uint64_t>& codes, uint32_t first, uint32_t last, uint32_t parent) {
    const uint32_t at = static_cast<uint32_t>(index.nodes.size());
    normalindexnode node{};
    node.first = first;
    node.last = last;
    index.nodes.push(node);
    index.counts.push(normalindexcount{parent, last - first});
    if (last - first <= leafpoints) {
        const normalindexpoint* points = index.points.begin();
        fitbox(index.nodes[at], points + first, points + last);
        for (uint32_t k = first; k < last; ++k) index.leafof[points[k].id] = at;
        return at;
    }
    const uint32_t middle = splitplace(codes, first, last);
    const uint32_t left = buildnode(index, codes, first, middle, at);
    const uint32_t right = buildnode(index, codes, middle, last, at);
    normalindexnode& built = index.nodes[at];
    built.left = left;
    built.right = right;
    mergebox(built, index.nodes[left], index.nodes[right]);
    return at;
}

// 16 bits spread to every third place.
uint64_t spreadbits(uint64_t x) {
    x &= 0xffff;
    x = (x | x << 32) & 0x1f00000000ffffull;
    x = (x | x << 16) & 0x1f0000ff0000ffull;
    x = (x | x << 8) & 0x100f00f00f00f00full;
    x = (x | x << 4) & 0x10c30c30c30c30c3ull;
    x = (x | x << 2) & 0x1249249249249249ull;
    return x;
}

// Interleaved bits of the three components, each taken from [-2, 2] to 16
// bits: near normals get near codes, mostly.
uint64_t mortoncode(const double normal[3]) {
    uint64_t code = 0;
    for (int k = 0; k < 3; ++k) code |= spreadbits(static_cast<uint64_t>((normal[k] + 2.0) * 16383.75)) << k;
    return code;
}

struct codedpoint {
    uint64_t code;
    uint32_t at;
};

// Sorts the points into Morton order: an LSD radix sort of the 48-bit codes,
// 12 bits a pass, skipping passes in which all codes agree.
void mortonorder(normalindex& index, qxslist<uint64_t>& codes) {
    const uint64_t n = index.points.size();
    qxslist<codedpoint> order, spare;
    order.resize(n);
    spare.resize(n);
    for (uint64_t k = 0; k < n; ++k) order[k] = codedpoint{mortoncode(index.points[k].normal), uint32_t(k)};
    for (int shift = 0; shift < 48; shift += 12) {
        uint32_t count[4096] = {};
        for (const codedpoint& p : order) ++count[(p.code >> shift) & 4095];
        if (count[(order[0].code >> shift) & 4095] == n) continue;
        uint32_t sum = 0;
        for (uint32_t& c : count) {
            const uint32_t here = c;
            c = sum;
            sum += here;
        }
        for (const codedpoint& p : order) spare[count[(p.code >> shift) & 4095]++] = p;
        std::swap(order, spare);
    }
    qxslist<normalindexpoint> sorted;
    sorted.resize(n);
    codes.resize(n);
    for (uint64_t k = 0; k < n; ++k) {
        sorted[k] = index.points[order[k].at];
        codes[k] = order[k].code;
    }
    std::swap(index.points, sorted);
}

void countalongpath(normalindex& index, uint32_t id, int32_t change) {
    for (uint32_t n = index.leafof[id]; n != UINT32_MAX; n = index.counts[n].parent)
        index.counts[n].inside = static_cast<uint32_t>(int64_t(index.counts[n].inside) + change);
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
    index.counts.clear();
    index.leafof.clear();
    index.leafof.resize(idcount);
    index.isinside.clear();
    index.isinside.resize(idcount);
    for (const normalindexpoint& p : points) {
        qxassert(p.id < idcount && normalindexable(p.normal));
        index.isinside[p.id] = 1;
    }
    if (points.empty()) return;
    qxslist<uint64_t> codes;
    mortonorder(index, codes);
    buildnode(index, codes, 0, static_cast<uint32_t>(points.size()), UINT32_MAX);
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
