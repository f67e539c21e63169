/*
 * Reads PNG files into 8-bit RGB pictures with libpng's simplified API: the file is gathered in
 * memory first, then decoded from there.
 */
#include <png.h>

#include <cstdio>
#include <cstring>

#include "tools/qxpng.h"

bool qxpng_decode(const std::vector<uint8_t>& bytes, qxpreview_image& image) {
    png_image desc;
    std::memset(&desc, 0, sizeof desc);
    desc.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&desc, bytes.data(), bytes.size())) return false;
    desc.format = PNG_FORMAT_RGB;
    image.width = static_cast<int32_t>(desc.width);
    image.height = static_cast<int32_t>(desc.height);
    // PNG_IMAGE_SIZE depends on desc.format, so the format must be set before this; the row stride
    // of 0 below means rows packed without gaps.
    image.pixels.resize(PNG_IMAGE_SIZE(desc));
    const int ok = png_image_finish_read(&desc, nullptr, image.pixels.data(), 0, nullptr);
    png_image_free(&desc);
    return ok != 0;
}

bool qxpng_readfile(const char* path, qxpreview_image& image) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return qxpng_decode(bytes, image);
}
