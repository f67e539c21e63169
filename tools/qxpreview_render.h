// One preview picture: the scene framed from a chosen side, with a caption
// band on top. The layout and camera are exposed so callers (and tests) can
// tell which pixel shows what.
#pragma once
#include <cstdint>

#include "tools/qxpreview_camera.h"
#include "tools/qxpreview_image.h"
#include "tools/qxpreview_mesh.h"

struct qxpreview_settings {
    int32_t width = 800;
    int32_t height = 600;
    qxpreview_view view = qxpreview_view::iso;
    bool flat = false;  // light by face normals instead of the stored ones
};

struct qxpreview_layout {
    int32_t fontscale;
    int32_t captionheight;  // rows at the top; 0 when the picture is too small
    qxpreview_viewport scene;
};

qxpreview_layout qxpreview_layoutfor(int32_t width, int32_t height);

qxpreview_camera qxpreview_cameraforscene(const qxpreview_mesh& mesh, const qxpreview_settings& settings);

qxpreview_image qxpreview_render(const qxpreview_mesh& mesh, const qxpreview_settings& settings,
                                 const char* caption);
