// Both ways go through libpng's simplified interface: no setjmp, and
// everything it needs to know about our pictures fits its image record.
#include <png.h>

#include <cstdio>
#include <cstring>

#include "tools/preview_png.h"

namespace {

png_image describe(const preview_image& image) {
    png_image desc;
    std::memset(&desc, 0, sizeof desc);
    desc.version = PNG_IMAGE_VERSION;
    desc.width = static_cast<png_uint_32>(image.width);
    desc.height = static_cast<png_uint_32>(image.height);
    desc.format = PNG_FORMAT_RGB;
    // Previews are mostly flat background: fast filtering loses little.
    desc.flags = PNG_IMAGE_FLAG_FAST;
    return desc;
}

bool writable(const preview_image& image) {
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == static_cast<size_t>(image.width) * image.height * 3;
}

}  // namespace

bool preview_encodepng(const preview_image& image, std::vector<uint8_t>& out) {
    if (!writable(image)) return false;
    png_image desc = describe(image);
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(desc);
    out.resize(size);
    const int ok = png_image_write_to_memory(&desc, out.data(), &size, 0, image.pixels.data(), 0, nullptr);
    png_image_free(&desc);
    out.resize(ok ? size : 0);
    return ok != 0;
}

bool preview_writepng(const char* path, const preview_image& image) {
    std::vector<uint8_t> bytes;
    if (!preview_encodepng(image, bytes)) return false;
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return (std::fclose(f) == 0) && written;
}

bool preview_decodepng(const std::vector<uint8_t>& bytes, preview_image& image) {
    png_image desc;
    std::memset(&desc, 0, sizeof desc);
    desc.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&desc, bytes.data(), bytes.size())) return false;
    desc.format = PNG_FORMAT_RGB;
    image.width = static_cast<int32_t>(desc.width);
    image.height = static_cast<int32_t>(desc.height);
    image.pixels.resize(PNG_IMAGE_SIZE(desc));
    const int ok = png_image_finish_read(&desc, nullptr, image.pixels.data(), 0, nullptr);
    png_image_free(&desc);
    return ok != 0;
}

bool preview_readpng(const char* path, preview_image& image) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return preview_decodepng(bytes, image);
}
