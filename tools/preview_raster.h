// The triangle rasteriser of the preview: depth-buffered, no culling, each
// pixel shaded by the interpolated corner normals (or the face normal).
#pragma once
#include <cstdint>
#include <vector>

#include "tools/preview_camera.h"
#include "tools/preview_image.h"
#include "tools/preview_mesh.h"

// What the depth test knows of the face drawn at a pixel besides its
// depth: the slopes of its inverse depth, which tell whether a face of
// equal depth lies in the same plane, and which way it faces.
struct preview_depthslope {
    float x = 0, y = 0;
    bool backface = false;
};

struct preview_target {
    preview_image* image;
    preview_viewport viewport;              // inside the image
    std::vector<float> inversedepth;        // viewport.width * viewport.height, 0 = far away
    std::vector<preview_depthslope> slope;  // of the face drawn at each pixel
};

preview_target preview_maketarget(preview_image& image, const preview_viewport& viewport);

// flat: light every face by its own normal, whatever the corners carry.
// Returns the number of triangles that reached the rasteriser.
uint64_t preview_drawmesh(preview_target& target, const preview_camera& cam, const preview_mesh& mesh, bool flat);
