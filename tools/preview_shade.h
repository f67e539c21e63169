// Colours and lighting of the preview: one light at the viewer's head, a
// little ambient, a fixed palette indexed by material, back faces darker.
#pragma once
#include <cstdint>

#include "tools/preview_camera.h"
#include "tools/preview_image.h"
#include "tools/preview_vec.h"

struct preview_colour {
    float r, g, b;
};

inline constexpr preview_rgb preview_background{38, 42, 50};
inline constexpr preview_rgb preview_captionband{22, 24, 29};
inline constexpr preview_rgb preview_textcolour{225, 228, 232};
inline constexpr float preview_ambient = 0.15f;
// Back faces get this share of the light they would get as front faces, so
// a model whose faces point inwards reads as a dim one at a glance.
inline constexpr float preview_backfacefactor = 0.4f;

// Palette colour of a material index; a negative index is a neutral grey.
preview_colour preview_materialcolour(int32_t material);

// Unit vector from the surface towards the light: from just above and to
// the left of the eye, so faces the eye sees straight on still differ.
preview_vec3 preview_lightdirection(const preview_camera& cam);

// Ambient plus diffuse for a unit normal facing the viewer's side.
inline float preview_intensity(preview_vec3 normal, preview_vec3 light) {
    const float diffuse = preview_dot(normal, light);
    return preview_ambient + (1.0f - preview_ambient) * (diffuse > 0 ? diffuse : 0.0f);
}

preview_rgb preview_shade(preview_colour colour, float intensity, bool backface);
