// The MQO object being read: its vertices, the triangle corners built from
// its faces, and what its export needs once its closing brace is read.
#pragma once
#include <cstdint>

#include "converter/meshbuild.h"
#include "foundation/qxslist.h"
#include "foundation/qxstring.h"

struct mqoobject {
    qxslist<meshposition> vertices;  // scaled and turned into the scene's axes
    qxslist<exportvertex> corners;   // three per triangle, in triangle order
    qxslist<int32_t> facematerials;  // one per triangle
    float facet = 1.0f;              // smoothing angle, radians
    qxstring geometryname;           // name of the next exported geometry
    qxstring name;
    // Faces of the last face chunk that named a vertex the object does not
    // have (yet); they were skipped.
    uint32_t skippedfaces = 0;
    // Faces of that chunk with five or more corners, which are not exported.
    uint32_t manycornerfaces = 0;
};
