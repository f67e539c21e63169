// Scene assembly and output: a material line becomes an export material;
// a finished object becomes one geometry per material its triangles use,
// each with one patch (a flat vertex buffer, a sequential index list and
// its vertex format); the finished scene is written as a text dump and as
// the compressed binary scene file.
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

// The object whose closing brace was read: logs the faces it lost to
// missing vertices and the triangles without a material in the scene's
// list, smooths its normals within its facet angle and exports one geometry
// per material its triangles use, in material order (geometryname names
// them). An object without triangles exports nothing. The object's corners
// are smoothed in place.
void exportobject(mqoobject& object, qxxglscene_impexp& scene);

// Resolves every patch's material to its index in the material list (-1
// when it is not there), then writes the text dump (unless textname is
// empty) and the binary file. A file that could not be written is logged;
// the result is true when every file was written.
// The text dump is written on a thread of its own beside the binary file's
// compression; the files are the same either way.
// With sceneafterwards_release the patches' vertex, index and face lists
// are freed as soon as both files no longer need them (the geometries and
// materials stay), so that a large scene does not stay in memory beside
// the compression of its bytes.
enum sceneafterwards { sceneafterwards_keep, sceneafterwards_release };
bool savescene(qxxglscene_impexp& scene, const qxstring& binaryname, const qxstring& textname,
               sceneafterwards afterwards = sceneafterwards_keep);

// Whether savescene dumps the text on a thread of its own (the default) or
// before the binary file on the calling thread; tests compare the two.
void setdumpthread(bool on);

// The helper threads of the scene file's compression (negative: one per
// processor, the default); tests compare the files written with each.
void setcompressthreads(int32_t count);
