// PNG files of preview pictures, through libpng: 8-bit RGB, no interlace.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/qxpreview_image.h"

bool qxpng_encode(const qxpreview_image& image, std::vector<uint8_t>& out);
bool qxpng_writefile(const char* path, const qxpreview_image& image);

// Any PNG libpng reads, turned into 8-bit RGB; false on a damaged or
// unreadable file.
bool qxpng_decode(const std::vector<uint8_t>& bytes, qxpreview_image& image);
bool qxpng_readfile(const char* path, qxpreview_image& image);
