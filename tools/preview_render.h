// One preview picture: the scene framed from a chosen side, with a caption
// band on top. The layout and camera are exposed so callers (and tests) can
// tell which pixel shows what.
#pragma once
#include <cstdint>

#include "tools/preview_camera.h"
#include "tools/preview_image.h"
#include "tools/preview_mesh.h"

struct preview_settings {
    int32_t width = 800;
    int32_t height = 600;
    preview_view view = preview_view::iso;
    bool flat = false;  // light by face normals instead of the stored ones
};

struct preview_layout {
    int32_t fontscale;
    int32_t captionheight;  // rows at the top; 0 when the picture is too small
    preview_viewport scene;
};

preview_layout preview_layoutfor(int32_t width, int32_t height);

preview_camera preview_cameraforscene(const preview_mesh& mesh, const preview_settings& settings);

preview_image preview_render(const preview_mesh& mesh, const preview_settings& settings, const char* caption);
