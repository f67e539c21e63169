// Colours and lighting of the preview: one light at the viewer's head, a
// little ambient, a fixed palette indexed by material, back faces darker.
#pragma once
#include <cstdint>

#include "tools/qxpreview_camera.h"
#include "tools/qxpreview_image.h"
#include "tools/qxpreview_vec.h"

struct qxpreview_colour {
    float r, g, b;
};

inline constexpr qxpreview_rgb qxpreview_background{38, 42, 50};
inline constexpr qxpreview_rgb qxpreview_captionband{22, 24, 29};
inline constexpr qxpreview_rgb qxpreview_textcolour{225, 228, 232};
inline constexpr float qxpreview_ambient = 0.15f;
// Back faces get this share of the light they would get as front faces, so
// a model whose faces point inwards reads as a dim one at a glance.
inline constexpr float qxpreview_backfacefactor = 0.4f;

// Palette colour of a material index; a negative index is a neutral grey.
qxpreview_colour qxpreview_materialcolour(int32_t material);

// Unit vector from the surface towards the light: from just above and to
// the left of the eye, so faces the eye sees straight on still differ.
qxpreview_vec3 qxpreview_lightdirection(const qxpreview_camera& cam);

// Ambient plus diffuse for a unit normal facing the viewer's side.
inline float qxpreview_intensity(qxpreview_vec3 normal, qxpreview_vec3 light) {
    const float diffuse = qxdot(normal, light);
    return qxpreview_ambient + (1.0f - qxpreview_ambient) * (diffuse > 0 ? diffuse : 0.0f);
}

qxpreview_rgb qxpreview_shade(qxpreview_colour colour, float intensity, bool backface);
