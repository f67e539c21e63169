// Small meshes for the mesh building and smoothing tests, face by face as
// the reader adds them.
#pragma once
#include <initializer_list>

#include "converter/meshbuild.h"
#include "foundation/qxslist.h"

namespace meshfaces {

inline qxslist<meshposition> positions(std::initializer_list<meshposition> list) {
    qxslist<meshposition> out;
    for (const meshposition& p : list) out.push(p);
    return out;
}

struct mesh {
    qxslist<exportvertex> corners;
    qxslist<int32_t> materials;
};

inline void face(const qxslist<meshposition>& vertices, mesh& m, std::initializer_list<int32_t> indices,
                 int32_t material = 0, std::initializer_list<float> uv = {}) {
    int32_t v[4] = {};
    float t[8] = {};
    int n = 0;
    for (int32_t i : indices) v[n++] = i;
    int k = 0;
    for (float f : uv) t[k++] = f;
    addface(vertices, n, v, material, t, m.corners, m.materials);
}

inline const double* pos(const exportvertex& c) { return c.position; }
inline const double* nrm(const exportvertex& c) { return c.normal; }

}  // namespace meshfaces
