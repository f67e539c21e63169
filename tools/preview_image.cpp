/*
 * Makes pictures of one colour and fills rectangles in them, clipped to the picture.
 */
#include "tools/preview_image.h"

#include <algorithm>

preview_image preview_makeimage(int32_t width, int32_t height, preview_rgb fill) {
    preview_image image;
    // A negative size becomes 0, which gives an empty picture.
    image.width = std::max(0, width);
    image.height = std::max(0, height);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
    preview_fillrect(image, 0, 0, image.width, image.height, fill);
    return image;
}

void preview_fillrect(preview_image& image, int32_t x, int32_t y, int32_t w, int32_t h, preview_rgb c) {
    // x1 is exclusive: x = -3 with w = 10 fills columns 0 to 6.
    const int32_t x0 = std::max(0, x), x1 = std::min(image.width, x + w);
    const int32_t y0 = std::max(0, y), y1 = std::min(image.height, y + h);
    for (int32_t row = y0; row < y1; ++row) {
        for (int32_t col = x0; col < x1; ++col) image.set(col, row, c);
    }
}
