// PNG files of preview pictures, through libpng: 8-bit RGB, no interlace.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/preview_image.h"

bool preview_encodepng(const preview_image& image, std::vector<uint8_t>& out);
bool preview_writepng(const char* path, const preview_image& image);

// Any PNG libpng reads, turned into 8-bit RGB; false on a damaged or
// unreadable file.
bool preview_decodepng(const std::vector<uint8_t>& bytes, preview_image& image);
bool preview_readpng(const char* path, preview_image& image);
