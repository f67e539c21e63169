// An 8-bit RGB picture, rows top to bottom, three bytes per pixel.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct preview_rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const preview_rgb&) const = default;
};

// Neither at nor set checks its coordinates, so callers must clip first, as preview_fillrect does.
struct preview_image {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height * 3

    preview_rgb at(int32_t x, int32_t y) const {
        // The cast makes the product a size_t before it can overflow an int. In a picture 10 wide,
        // pixel (3, 2) starts at byte (2 * 10 + 3) * 3 = 69.
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    void set(int32_t x, int32_t y, preview_rgb c) {
        uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
};

preview_image preview_makeimage(int32_t width, int32_t height, preview_rgb fill);
void preview_fillrect(preview_image& image, int32_t x, int32_t y, int32_t w, int32_t h, preview_rgb c);
