#include "converter/meshbuild.h"

#include <algorithm>
#include <cmath>

#include "converter/meshvector.h"
#include "foundation/qxassert.h"

namespace {

using namespace meshvector;

// Texture coordinates above 1 are brought down by one, once.
double reducetexcoord(float value) {
    const double wide = value;
    return wide > 1.0 ? wide - 1.0 : wide;
}

bool insidevertices(const qxslist<meshposition>& vertices, int32_t n, const int32_t* vertex) {
    for (int32_t c = 0; c < n; ++c)
        if (vertex[c] < 0 || static_cast<uint64_t>(vertex[c]) >= vertices.size()) return false;
    return true;
}

void appendcorner(const qxslist<meshposition>& vertices, int32_t index, const double normal[3], const float* uvpair,
                  qxslist<exportvertex>& corners) {
    exportvertex& corner = corners.add();
    const meshposition& p = vertices[static_cast<uint64_t>(index)];
    corner.position[0] = p.x;
    corner.position[1] = p.y;
    corner.position[2] = p.z;
    for (int k = 0; k < 3; ++k) corner.normal[k] = normal[k];
    corner.texcoord[0] = reducetexcoord(uvpair[0]);
    corner.texcoord[1] = reducetexcoord(uvpair[1]);
}

// One triangle from three (vertex index, texture pair) picks of the face line.
void appendtriangle(const qxslist<meshposition>& vertices, const int32_t* vertex, const float* uv, const int pick[3],
                    qxslist<exportvertex>& corners) {
    double p[3][3];
    for (int k = 0; k < 3; ++k) {
        const meshposition& v = vertices[static_cast<uint64_t>(vertex[pick[k]])];
        p[k][0] = v.x;
        p[k][1] = v.y;
        p[k][2] = v.z;
    }
    double normal[3];
    facenormal(p[0], p[1], p[2], normal);
    for (int k = 0; k < 3; ++k) appendcorner(vertices, vertex[pick[k]], normal, uv + 2 * pick[k], corners);
}

}  // namespace

void facenormal(const double* p0, const double* p1, const double* p2, double normal[3]) {
    const vec3 a = load(p0), b = load(p1), c = load(p2);
    const vec3 s = add(add(cross(sub(b, a), sub(c, a)), cross(sub(c, b), sub(a, b))), cross(sub(a, c), sub(b, c)));
    const double q = (s.x * s.x + s.y * s.y) + s.z * s.z;
    if (q > 0) {
        const double inverse = 1 / std::sqrt(q);
        normal[0] = s.x * inverse;
        normal[1] = s.y * inverse;
        normal[2] = s.z * inverse;
    } else {
        normal[0] = normal[1] = normal[2] = 0;
    }
}

void addface(const qxslist<meshposition>& vertices, int32_t n, const int32_t* vertex, int32_t material, const float* uv,
             qxslist<exportvertex>& corners, qxslist<int32_t>& facematerials) {
    qxassert(n == 3 || n == 4);
    qxassert(insidevertices(vertices, n, vertex));
    qxassert(corners.size() == 3 * facematerials.size());
    if (n == 3) {
        static constexpr int pick[3] = {2, 1, 0};
        appendtriangle(vertices, vertex, uv, pick, corners);
        facematerials.push(material);
    } else if (n == 4) {
        static constexpr int first[3] = {3, 2, 1};
        static constexpr int second[3] = {0, 3, 1};
        appendtriangle(vertices, vertex, uv, first, corners);
        appendtriangle(vertices, vertex, uv, second, corners);
        facematerials.push(material);
        facematerials.push(material);
    }
}

void bucketbymaterial(const qxslist<exportvertex>& corners, const qxslist<int32_t>& facematerials,
                      uint32_t materialcount, materialbuckets& buckets) {
    qxassert(corners.size() == 3 * facematerials.size());
    const uint64_t triangles = facematerials.size();
    auto valid = [&](int32_t m) { return m >= 0 && static_cast<uint32_t>(m) < materialcount; };
    auto hastex = [&](uint64_t t) {
        const double* uv = corners[3 * t].texcoord;
        return uv[0] != 0 || uv[1] != 0;
    };
    buckets.triangles.clear();
    buckets.runs.clear();
    buckets.unassigned = 0;

    if (materialcount <= 2 * triangles + 16) {
        // Counting sort: one bucket per material.
        qxslist<uint64_t> fill;
        fill.resize(uint64_t(materialcount) + 1);
        for (int32_t m : facematerials) {
            if (valid(m))
                ++fill[static_cast<uint64_t>(m) + 1];
            else
                ++buckets.unassigned;
        }
        for (uint32_t m = 0; m < materialcount; ++m) {
            if (fill[m + 1] > 0) buckets.runs.push(materialrun{m, fill[m], fill[m] + fill[m + 1], false});
            fill[m + 1] += fill[m];
        }
        buckets.triangles.resize(triangles - buckets.unassigned);
        for (uint64_t t = 0; t < triangles; ++t) {
            const int32_t m = facematerials[t];
            if (valid(m)) buckets.triangles[fill[static_cast<uint64_t>(m)]++] = static_cast<uint32_t>(t);
        }
    } else {
        // Far more materials than triangles: sort (material, triangle) keys.
        qxslist<uint64_t> keys;
        for (uint64_t t = 0; t < triangles; ++t) {
            const int32_t m = facematerials[t];
            if (valid(m))
                keys.push((uint64_t(static_cast<uint32_t>(m)) << 32) | t);
            else
                ++buckets.unassigned;
        }
        std::sort(keys.begin(), keys.end());
        for (uint64_t k = 0; k < keys.size(); ++k) {
            const uint32_t m = static_cast<uint32_t>(keys[k] >> 32);
            if (buckets.runs.empty() || buckets.runs.back().material != m)
                buckets.runs.push(materialrun{m, k, k, false});
            buckets.runs.back().end = k + 1;
            buckets.triangles.push(static_cast<uint32_t>(keys[k]));
        }
    }
    for (materialrun& run : buckets.runs) {
        for (uint64_t k = run.begin; k < run.end && !run.hastexcoords; ++k)
            run.hastexcoords = hastex(buckets.triangles[k]);
    }
}

cornerset materialcorners(const qxslist<exportvertex>& corners, const materialbuckets& buckets,
                          const materialrun& run) {
    qxassert(run.begin <= run.end && run.end <= buckets.triangles.size());
    cornerset set;
    set.corners = corners.begin();
    set.triangles = buckets.triangles.begin() + run.begin;
    set.numtriangles = run.end - run.begin;
    return set;
}
