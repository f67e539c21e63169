// The triangle rasteriser of the preview: depth-buffered, no culling, each
// pixel shaded by the interpolated corner normals (or the face normal).
#pragma once
#include <vector>

#include "tools/preview_camera.h"
#include "tools/preview_image.h"
#include "tools/preview_mesh.h"

struct preview_target {
    preview_image* image;
    preview_viewport viewport;        // inside the image
    std::vector<float> inversedepth;  // viewport.width * viewport.height, 0 = far away
};

preview_target preview_maketarget(preview_image& image, const preview_viewport& viewport);

// flat: light every face by its own normal, whatever the corners carry.
// Returns the number of triangles that reached the rasteriser.
uint64_t preview_drawmesh(preview_target& target, const preview_camera& cam, const preview_mesh& mesh, bool flat);
