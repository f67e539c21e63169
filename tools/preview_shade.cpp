#include "tools/preview_shade.h"

namespace {

// Twelve hues far enough apart to tell neighbouring parts apart, none dark
// enough to vanish into the background when lit from the side.
constexpr preview_colour palette[] = {
    {0.87f, 0.59f, 0.31f}, {0.43f, 0.67f, 0.88f}, {0.55f, 0.78f, 0.43f}, {0.88f, 0.43f, 0.47f},
    {0.75f, 0.55f, 0.86f}, {0.90f, 0.80f, 0.37f}, {0.37f, 0.78f, 0.75f}, {0.78f, 0.63f, 0.51f},
    {0.59f, 0.59f, 0.90f}, {0.86f, 0.51f, 0.75f}, {0.67f, 0.75f, 0.35f}, {0.90f, 0.66f, 0.55f},
};
constexpr int32_t palettesize = sizeof(palette) / sizeof(palette[0]);
constexpr preview_colour nomaterial{0.70f, 0.70f, 0.70f};

uint8_t tobyte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

}  // namespace

preview_colour preview_materialcolour(int32_t material) {
    return material < 0 ? nomaterial : palette[material % palettesize];
}

preview_vec3 preview_lightdirection(const preview_camera& cam) {
    return preview_normalize(-cam.forward + cam.up * 0.35f - cam.right * 0.15f);
}

preview_rgb preview_shade(preview_colour colour, float intensity, bool backface) {
    const float k = backface ? intensity * preview_backfacefactor : intensity;
    return {tobyte(colour.r * k), tobyte(colour.g * k), tobyte(colour.b * k)};
}
