// The triangle rasteriser of the preview: depth-buffered, no culling, each
// pixel shaded by the interpolated corner normals (or the face normal).
#pragma once
#include <vector>

#include "tools/qxpreview_camera.h"
#include "tools/qxpreview_image.h"
#include "tools/qxpreview_mesh.h"

struct qxpreview_target {
    qxpreview_image* image;
    qxpreview_viewport viewport;  // inside the image
    std::vector<float> inversedepth;  // viewport.width * viewport.height, 0 = far away
};

qxpreview_target qxpreview_maketarget(qxpreview_image& image, const qxpreview_viewport& viewport);

// flat: light every face by its own normal, whatever the corners carry.
// Returns the number of triangles that reached the rasteriser.
uint64_t qxpreview_drawmesh(qxpreview_target& target, const qxpreview_camera& cam, const qxpreview_mesh& mesh,
                            bool flat);
