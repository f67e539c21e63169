#include "converter/smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "converter/bitqueue.h"
#include "converter/meshvector.h"
#include "converter/mqophases.h"
#include "converter/normalindex.h"
#include "foundation/qxassert.h"
#include "foundation/qxmath.h"
#include "foundation/qxphasetimer.h"

namespace {

using namespace meshvector;

vec3 normalof(const exportvertex& corner) { return load(corner.normal); }

// The corner angle at corner i within its own triangle.
double cornerweight(const qxslist<exportvertex>& corners, uint64_t i) {
    const uint64_t base = i - i % 3;
    const uint64_t b = base + (i % 3 + 1) % 3;
    const uint64_t c = base + (i % 3 + 2) % 3;
    return cornerangle(corners[i].position, corners[b].position, corners[c].position);
}

// ---- grouping corners by exactly equal positions ----------------------

// Equal positions must meet in one group: -0 equals +0.
uint64_t keybits(double value) {
    if (value == 0.0) value = 0.0;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint64_t mixbits(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

bool samekey(const exportvertex& a, const exportvertex& b) {
    for (int k = 0; k < 3; ++k)
        if (keybits(a.position[k]) != keybits(b.position[k])) return false;
    return true;
}

// Corner indices grouped by position, ascending within each group; group g
// is order[start[g]] to order[start[g + 1] - 1]. A hash table keyed on the
// exact bits keeps this linear in the number of corners.
void groupbyposition(const qxslist<exportvertex>& corners, qxslist<uint32_t>& order, qxslist<uint64_t>& start) {
    const uint64_t n = corners.size();
    uint64_t tablesize = 16;
    while (tablesize < 2 * n) tablesize *= 2;
    qxslist<uint32_t> table;  // group + 1, 0 for a free slot
    table.resize(tablesize);
    qxslist<uint32_t> groupof;
    groupof.resize(n);
    qxslist<uint32_t> representative;
    for (uint64_t i = 0; i < n; ++i) {
        const double* p = corners[i].position;
        uint64_t slot = mixbits(keybits(p[0]) ^ mixbits(keybits(p[1]) ^ mixbits(keybits(p[2])))) & (tablesize - 1);
        while (table[slot] != 0 && !samekey(corners[representative[table[slot] - 1]], corners[i]))
            slot = (slot + 1) & (tablesize - 1);
        if (table[slot] == 0) {
            representative.push(static_cast<uint32_t>(i));
            table[slot] = static_cast<uint32_t>(representative.size());
        }
        groupof[i] = table[slot] - 1;
    }
    table.destroy();

    const uint64_t groups = representative.size();
    start.clear();
    start.resize(groups + 1);
    for (uint64_t i = 0; i < n; ++i) ++start[groupof[i] + 1];
    for (uint64_t g = 0; g < groups; ++g) start[g + 1] += start[g];
    qxslist<uint64_t> fill(start);
    order.resize(n);
    for (uint64_t i = 0; i < n; ++i) order[fill[groupof[i]]++] = static_cast<uint32_t>(i);
}

// ---- clusters within one group ------------------------------------------
//
// The rule: walk the group's untaken corners in ascending order; a corner
// joins when the cluster is empty or its normal has a dot product above c
// with some member's; repeat with a new cluster until all are taken.
//
// Walked literally that is quadratic per cluster, and a hostile file (tens
// of thousands of faces around one vertex) would stall it. Corners with
// the same face normal behave alike, so the walk runs on distinct normals
// instead: a corner joins exactly when some normal value had a member
// before it whose dot product with its own is above c. Taking the members
// in ascending order (a bit queue), each value, at its first member, hands
// the untaken corners after that point of every value it reaches to the
// cluster at once.
//
// Finding the values within reach of one is itself a walk over all values;
// in a big group an index on directions narrows it to the few candidates
// near the cap, and values that can reach nothing more in this walk leave
// the index (for good once all their corners are taken). The test applied
// to each candidate is the rule's own, so the clusters stay the same.
//
// Corners are named by their place in the group's ascending list: the same
// order as their indices.

// Below this many distinct normals the plain walk costs less than the index.
constexpr uint64_t indexedgroupvalues = 64;
// From this many corners on, a group's normals are told apart by hashing.
constexpr uint64_t hashedgroupsize = 64;

struct normalvalue {
    vec3 normal;
    uint32_t lo, hi;         // untaken corners: byvalue[lo] .. byvalue[hi - 1]
    uint32_t activatedwalk;  // walk in which some member's normal reached it
    uint32_t processedwalk;  // walk in which its own first member was handled
    bool indexed;            // found through the index, not by walking
};

// A corner's normal bits and its place: sorting these lists each value's
// corners together, in ascending order.
struct normalkey {
    uint64_t bits[3];
    uint32_t place;
};

struct clusterscratch {
    qxslist<normalkey> keys;
    qxslist<uint32_t> table;
    qxslist<uint32_t> byvalue;  // the group's places by normal bits, then place
    qxslist<uint32_t> valueof;  // by place
    qxslist<uint8_t> taken;     // by place
    qxslist<normalvalue> values;
    bool useindex = false;
    normalindex index;
    qxslist<uint32_t> unindexed;  // values walked on every search beside the index
    qxslist<uint32_t> putback;    // values out of the index for this walk only
    bitqueue queue;               // places joined in this walk, not yet handled
    qxslist<uint32_t> members;    // places, ascending
};

bool keyless(const normalkey& a, const normalkey& b) {
    for (int k = 0; k < 3; ++k)
        if (a.bits[k] != b.bits[k]) return a.bits[k] < b.bits[k];
    return a.place < b.place;
}

bool samebits(const normalkey& a, const normalkey& b) {
    return a.bits[0] == b.bits[0] && a.bits[1] == b.bits[1] && a.bits[2] == b.bits[2];
}

bool samebits(const vec3& a, const double* b) { return std::memcmp(&a, b, sizeof a) == 0; }

// Few corners: sorting by normal bits is cheapest.
void collectbysorting(const qxslist<exportvertex>& corners, const uint32_t* group, uint64_t size,
                      clusterscratch& scratch) {
    scratch.keys.resize(size);
    for (uint64_t k = 0; k < size; ++k) {
        std::memcpy(scratch.keys[k].bits, corners[group[k]].normal, sizeof scratch.keys[k].bits);
        scratch.keys[k].place = static_cast<uint32_t>(k);
    }
    std::sort(scratch.keys.begin(), scratch.keys.end(), keyless);
    for (uint64_t k = 0; k < size; ++k) {
        const uint32_t place = scratch.keys[k].place;
        scratch.byvalue[k] = place;
        if (k == 0 || !samebits(scratch.keys[k - 1], scratch.keys[k])) {
            scratch.values.push(normalvalue{normalof(corners[group[place]]), static_cast<uint32_t>(k),
                                            static_cast<uint32_t>(k), 0, 0, false});
        }
        scratch.values.back().hi = static_cast<uint32_t>(k + 1);
        scratch.valueof[place] = static_cast<uint32_t>(scratch.values.size() - 1);
    }
}

// Many corners: a hash table on the normal bits keeps this linear.
void collectbyhashing(const qxslist<exportvertex>& corners, const uint32_t* group, uint64_t size,
                      clusterscratch& scratch) {
    uint64_t tablesize = 16;
    while (tablesize < 2 * size) tablesize *= 2;
    scratch.table.clear();
    scratch.table.resize(tablesize);  // value + 1, 0 for a free slot
    scratch.values.reserve(size);
    for (uint64_t place = 0; place < size; ++place) {
        const double* normal = corners[group[place]].normal;
        uint64_t bits[3];
        std::memcpy(bits, normal, sizeof bits);
        uint64_t slot = mixbits(bits[0] ^ mixbits(bits[1] ^ mixbits(bits[2]))) & (tablesize - 1);
        while (scratch.table[slot] != 0 && !samebits(scratch.values[scratch.table[slot] - 1].normal, normal))
            slot = (slot + 1) & (tablesize - 1);
        if (scratch.table[slot] == 0) {
            scratch.values.push(normalvalue{load(normal), 0, 0, 0, 0, false});
            scratch.table[slot] = static_cast<uint32_t>(scratch.values.size());
        }
        const uint32_t v = scratch.table[slot] - 1;
        scratch.valueof[place] = v;
        ++scratch.values[v].hi;  // a count for now
    }
    uint32_t filled = 0;
    for (normalvalue& value : scratch.values) {
        value.lo = filled;
        filled += value.hi;
        value.hi = value.lo;
    }
    for (uint32_t place = 0; place < size; ++place)
        scratch.byvalue[scratch.values[scratch.valueof[place]].hi++] = place;
}

// The distinct normals of a group (by their bits) and the places of each.
void collectvalues(const qxslist<exportvertex>& corners, const uint32_t* group, uint64_t size,
                   clusterscratch& scratch) {
    scratch.values.clear();
    scratch.byvalue.resize(size);
    scratch.valueof.resize(size);
    if (size < hashedgroupsize)
        collectbysorting(corners, group, size, scratch);
    else
        collectbyhashing(corners, group, size, scratch);
    scratch.taken.clear();
    scratch.taken.resize(size);
}

void copynormal(vec3 n, double out[3]) {
    out[0] = n.x;
    out[1] = n.y;
    out[2] = n.z;
}

// A dot product with a NaN component is NaN and passes no test: such a
// normal neither reaches nor is reached.
bool reachesnothing(vec3 n) { return std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z); }

// Every value whose normal the index can bound goes into it; the others are
// walked on every search, unless no search can reach them.
void buildindex(clusterscratch& scratch) {
    scratch.useindex = scratch.values.size() >= indexedgroupvalues;
    scratch.unindexed.clear();
    if (!scratch.useindex) return;
    scratch.index.points.clear();
    for (uint32_t v = 0; v < scratch.values.size(); ++v) {
        normalindexpoint point;
        copynormal(scratch.values[v].normal, point.normal);
        point.id = v;
        scratch.values[v].indexed = normalindexable(point.normal);
        if (scratch.values[v].indexed)
            scratch.index.points.push(point);
        else if (!reachesnothing(scratch.values[v].normal))
            scratch.unindexed.push(v);
    }
    normalindexbuild(scratch.index, static_cast<uint32_t>(scratch.values.size()));
}

// A value leaves the index once it can give nothing more in this walk: for
// good when its corners are all taken, else until the walk ends.
void retire(uint32_t w, clusterscratch& scratch) {
    const normalvalue& value = scratch.values[w];
    if (!value.indexed || !normalindexholds(scratch.index, w)) return;
    normalindextakeout(scratch.index, w);
    if (value.lo != value.hi) scratch.putback.push(w);
}

void putbackretired(clusterscratch& scratch) {
    for (uint32_t w : scratch.putback) normalindexputback(scratch.index, w);
    scratch.putback.clear();
}

// The first untaken corner seeds a new cluster.
void seed(clusterscratch& scratch, uint32_t& cursor, uint64_t& remaining) {
    while (scratch.taken[cursor]) ++cursor;
    const uint32_t place = cursor;
    const uint32_t v = scratch.valueof[place];
    normalvalue& value = scratch.values[v];
    qxassert(scratch.byvalue[value.lo] == place);
    ++value.lo;
    scratch.taken[place] = 1;
    --remaining;
    if (value.lo == value.hi && value.indexed) normalindextakeout(scratch.index, v);
    bitqueueadd(scratch.queue, place);
}

// Value w, if the rule's test lets normal reach it, gives up its untaken
// corners after place t.
void reach(uint32_t w, vec3 normal, uint32_t t, uint32_t walk, double c, clusterscratch& scratch, uint64_t& remaining) {
    normalvalue& value = scratch.values[w];
    if (value.activatedwalk == walk || value.lo == value.hi) return;
    if (!(dot(value.normal, normal) > c)) return;
    value.activatedwalk = walk;
    const uint32_t* first = scratch.byvalue.begin() + value.lo;
    const uint32_t* last = scratch.byvalue.begin() + value.hi;
    const uint32_t cut = static_cast<uint32_t>(std::upper_bound(first, last, t) - scratch.byvalue.begin());
    for (uint32_t k = cut; k < value.hi; ++k) {
        scratch.taken[scratch.byvalue[k]] = 1;
        bitqueueadd(scratch.queue, scratch.byvalue[k]);
    }
    remaining -= value.hi - cut;
    value.hi = cut;
    retire(w, scratch);
}

// Value u's first member joined at place t: every value within reach gives
// up its untaken corners after t.
void spread(uint32_t u, uint32_t t, uint32_t walk, double c, clusterscratch& scratch, uint64_t& remaining) {
    const vec3 normal = scratch.values[u].normal;
    if (reachesnothing(normal)) return;
    if (scratch.values[u].indexed) {  // so the index can bound its dot products too
        double searched[3];
        copynormal(normal, searched);
        normalindexquery(scratch.index, searched, c,
                         [&](uint32_t w) { reach(w, normal, t, walk, c, scratch, remaining); });
        for (uint32_t w : scratch.unindexed) reach(w, normal, t, walk, c, scratch, remaining);
    } else {
        for (uint32_t w = 0; w < scratch.values.size(); ++w) reach(w, normal, t, walk, c, scratch, remaining);
    }
}

// The angle-weighted mean of the members' normals, summed in corner order.
void writeclusternormal(qxslist<exportvertex>& corners, const uint32_t* group, clusterscratch& scratch) {
    vec3 sum{0, 0, 0};
    for (uint32_t place : scratch.members) {
        const uint32_t i = group[place];
        sum = add(sum, scale(normalof(corners[i]), cornerweight(corners, i)));
    }
    const vec3 normal = scale(sum, 1.0 / std::max(length(sum), 0.000001));
    for (uint32_t place : scratch.members) copynormal(normal, corners[group[place]].normal);
}

// Members are handled in ascending order, so they are listed in the order
// they are summed; a value's first member spreads its reach.
void smoothgroup(qxslist<exportvertex>& corners, const uint32_t* group, uint64_t size, double c,
                 clusterscratch& scratch) {
    if (size == 1) {  // a corner of its own is its own cluster
        scratch.members.clear();
        scratch.members.push(0);
        writeclusternormal(corners, group, scratch);
        return;
    }
    collectvalues(corners, group, size, scratch);
    buildindex(scratch);
    bitqueuereset(scratch.queue, size);
    uint64_t remaining = size;
    uint32_t cursor = 0;
    for (uint32_t walk = 1; remaining > 0; ++walk) {
        seed(scratch, cursor, remaining);
        scratch.members.clear();
        while (!bitqueueempty(scratch.queue)) {
            const uint32_t place = bitqueuetake(scratch.queue);
            scratch.members.push(place);
            const uint32_t u = scratch.valueof[place];
            if (scratch.values[u].processedwalk == walk) continue;
            scratch.values[u].processedwalk = walk;
            spread(u, place, walk, c, scratch, remaining);
        }
        putbackretired(scratch);
        writeclusternormal(corners, group, scratch);
    }
}

}  // namespace

double cornerangle(const double* a, const double* b, const double* c) {
    const vec3 e1 = sub(load(b), load(a));
    const vec3 e2 = sub(load(c), load(a));
    const double s = length(cross(e1, e2)) / ((length(e2) + 0.000001) * (length(e1) + 0.000001));
    if (s > 0.9999) return std::numbers::pi / 2;
    return dot(e1, e2) >= 0 ? qxasin(s) : std::numbers::pi - qxasin(s);
}

void smoothnormals(qxslist<exportvertex>& corners, double angle) {
    qxassert(corners.size() % 3 == 0);  // the corner weights are taken within whole triangles
    qxassert(corners.size() <= UINT32_MAX);
    qxphasescope phase(mqophase_smoothing);
    const double c = qxcos(angle);
    qxslist<uint32_t> order;
    qxslist<uint64_t> start;
    groupbyposition(corners, order, start);
    clusterscratch scratch;
    for (uint64_t g = 0; g + 1 < start.size(); ++g)
        smoothgroup(corners, order.begin() + start[g], start[g + 1] - start[g], c, scratch);
}
