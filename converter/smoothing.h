// Normal smoothing: within one object, corners at exactly equal positions
// whose face normals lie within the object's facet angle share one normal,
// the mean of theirs weighted by their corner angles.
//
// All arithmetic is in the order written here and must stay so: the scene
// files are compared bit for bit.
#pragma once
#include "converter/meshbuild.h"
#include "foundation/qxslist.h"

// The angle of triangle (a, b, c) at a.
double cornerangle(const double* a, const double* b, const double* c);

// Rewrites the normal of every corner: corners at exactly equal positions
// whose face normals lie within angle (radians) of each other share one
// normal weighted by their corner angles. corners hold whole triangles.
void smoothnormals(qxslist<exportvertex>& corners, double angle);
