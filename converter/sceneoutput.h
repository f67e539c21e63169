// Scene assembly: a material line becomes an export material; a finished
// object becomes one geometry per material its triangles use, each with one
// patch (a flat vertex buffer, a sequential index list and its vertex
// format). converter/scenesave.h writes the finished scene.
#pragma once
#include <cstdint>

#include "converter/meshbuild.h"
#include "converter/mqoobject.h"
#include "converter/mqoscan.h"
#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "scene/qxxglexport.h"

// The object's name for its first geometry; later ones get their number
// appended with at least two digits: name, name01, name02 ...
qxstring geometryname(const qxstring& objectname, uint32_t exportedbefore);

// Fills patch (which must be empty) from the corners: each corner is its
// own vertex. The vertex format holds position, then normals when asked,
// the texture coordinate sets of the mask's bits, and the two extra
// attributes when their sizes are above 0. faces and vertices grow by what
// was added.
void buildpatch(const cornerset& corners, const qxslist<uint32_t>& faceattributes, const qxxglmaterial_impexp* material,
                bool normals, uint32_t texcoordmask, int32_t extrasize0, int32_t extrasize1, uint64_t& faces,
                uint64_t& vertices, qxxglpatch_impexp& patch);

// Adds the corners as one geometry named name with material index material
// (which must be in the scene's list), logging its "object" line.
void exportgeometry(const qxstring& name, const cornerset& corners, bool hastexcoords, uint32_t material,
                    qxxglscene_impexp& scene);

// Appends the material named by the line to the scene's list; a texture
// named by the line is bound to the channel "diffuse". The line's name is
// moved into the material.
void exportmaterial(mqomaterialline& line, qxxglscene_impexp& scene);

// What faces without a material (a negative index, or one past the model's
// materials) are given when name is set: a material of that name, appended
// after the model's own the first time a face needs it. Without a name
// they are dropped, as they always were.
struct defaultmaterial {
    qxstring name;
    int32_t index = -1;      // in the scene's list, once appended
    uint64_t triangles = 0;  // that took it, over all objects
};

// The object whose closing brace was read: logs the faces it lost to
// missing vertices and the triangles without a material in the scene's
// list, smooths its normals within its facet angle and exports one geometry
// per material its triangles use, in material order (geometryname names
// them). An object without triangles exports nothing. The object's corners
// are smoothed in place.
// With a fallback that has a name, its triangles without a material take
// it instead, each object's count logged.
void exportobject(mqoobject& object, qxxglscene_impexp& scene, defaultmaterial* fallback = nullptr);
