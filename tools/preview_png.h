// PNG files of preview pictures: 8-bit RGB, no interlace, written and read
// with zlib alone, so every build writes the very same bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/preview_image.h"

bool preview_encodepng(const preview_image& image, std::vector<uint8_t>& out);

// An 8-bit RGB or RGBA PNG without interlace (RGBA loses its alpha), as
// the previews and most pictures are; false on anything else and on a
// damaged or unreadable file.
bool preview_decodepng(const std::vector<uint8_t>& bytes, preview_image& image);
bool preview_readpng(const char* path, preview_image& image);
