// The PNG chunks by hand, their payloads through zlib's deflate, inflate
// and crc32. Every row is written unfiltered at zlib's default level:
// previews are mostly flat background, which deflate takes well as it is.
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "tools/preview_png.h"

namespace {

constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t colourrgb = 2;
constexpr uint8_t colourrgba = 6;

// Most significant byte first, as PNG stores its numbers: 258 becomes 0, 0, 1, 2.
void putbe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t getbe32(const uint8_t* p) {
    // Each byte is widened before the shift; as a plain int, a first byte of 128 or more would run
    // into the sign bit.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void putchunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t n) {
    putbe32(out, static_cast<uint32_t>(n));
    // The CRC covers the type and the data but not the length, so the start is taken after the
    // length is written. For the 13-byte header it runs over 17 bytes.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + n);
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(n + 4));
    putbe32(out, static_cast<uint32_t>(crc));
}

bool writable(const preview_image& image) {
    // filteredrows reads by width and height alone, so the pixel count must match them exactly.
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == static_cast<size_t>(image.width) * image.height * 3;
}

// Each row behind its filter byte (0: none).
std::vector<uint8_t> filteredrows(const preview_image& image) {
    const size_t stride = static_cast<size_t>(image.width) * 3;
    std::vector<uint8_t> rows;
    rows.reserve((stride + 1) * image.height);
    for (int32_t y = 0; y < image.height; ++y) {
        rows.push_back(0);
        const uint8_t* row = image.pixels.data() + stride * y;
        rows.insert(rows.end(), row, row + stride);
    }
    return rows;
}

bool deflated(const std::vector<uint8_t>& raw, std::vector<uint8_t>& packed) {
    // compressBound is the worst case, so the buffer cannot be too small. compress2 then puts the
    // real length in size, and the second resize trims to it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    packed.resize(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    packed.resize(size);
    return true;
}

// Picks the neighbour closest to a + b - c, where a is left, b above and c above left; ties go to
// a, then b. With a = 10, b = 20, c = 12 the estimate is 18, the distances are 8, 2 and 6, and b
// is chosen.
uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes one row's filter in place; prior is the row above, already undone
// (zeros for the first).
bool unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t stride, size_t bpp) {
    // Left to right matters: row[i - bpp] must already hold its undone value when it serves as a.
    for (size_t i = 0; i < stride; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = prior[i];
        const int c = i >= bpp ? prior[i - bpp] : 0;
        int predicted;
        switch (filter) {
            case 0:
                predicted = 0;
                break;
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                // The sum is taken in int, so it does not wrap: 200 and 100 give 150.
                predicted = (a + b) / 2;
                break;
            case 4:
                predicted = paeth(a, b, c);
                break;
            default:
                return false;
        }
        // The cast wraps modulo 256, as the filters expect: 250 plus 10 gives 4.
        row[i] = static_cast<uint8_t>(row[i] + predicted);
    }
    return true;
}

struct pngheader {
    uint32_t width = 0;
    uint32_t height = 0;
    size_t bpp = 0;
};

bool readheader(const uint8_t* data, uint32_t n, pngheader& header) {
    // The exact length also makes the reads up to data[12] below valid.
    if (n != 13) return false;
    header.width = getbe32(data);
    header.height = getbe32(data + 4);
    const uint8_t depth = data[8], colour = data[9], interlace = data[12];
    if (depth != 8 || (colour != colourrgb && colour != colourrgba) || interlace != 0) return false;
    if (data[10] != 0 || data[11] != 0) return false;  // compression and filter methods
    // The cap lets both sizes fit an int32_t and holds a row to 65536 * 4 = 262144 bytes.
    if (header.width == 0 || header.height == 0 || header.width > 65536 || header.height > 65536) return false;
    header.bpp = colour == colourrgb ? 3 : 4;
    return true;
}

// The header and the joined image data of a PNG, every chunk's CRC checked.
bool readchunks(const std::vector<uint8_t>& bytes, pngheader& header, std::vector<uint8_t>& packed) {
    if (bytes.size() < sizeof signature || std::memcmp(bytes.data(), signature, sizeof signature) != 0) return false;
    size_t at = sizeof signature;
    bool sawheader = false;
    // A chunk takes at least 12 bytes: length, type and CRC of 4 each. The subtraction cannot
    // wrap, because at never passes the end.
    while (bytes.size() - at >= 12) {
        const uint32_t n = getbe32(bytes.data() + at);
        // Compared by subtraction, so a huge n cannot overflow a sum and slip past the check.
        if (n > bytes.size() - at - 12) return false;
        const uint8_t* type = bytes.data() + at + 4;
        const uint8_t* data = type + 4;
        if (crc32(0, type, n + 4) != getbe32(data + n)) return false;
        at += 12 + size_t{n};
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (sawheader || !readheader(data, n, header)) return false;
            sawheader = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (!sawheader) return false;
            // A picture may be split over several IDAT chunks; together they form one zlib stream,
            // so they are joined before inflating.
            packed.insert(packed.end(), data, data + n);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            // Success needs this closing chunk; bytes after it are ignored.
            return sawheader;
        } else if (!(type[0] & 0x20)) {
            // Bit 0x20 tells lower case from upper, and an upper-case first letter marks a
            // critical chunk: "tEXt" is skipped, "PLTE" ends the read.
            return false;  // a critical chunk we do not know
        }
    }
    return false;
}

bool inflated(const std::vector<uint8_t>& packed, std::vector<uint8_t>& raw) {
    // raw already has the exact size the header calls for. Longer data makes uncompress fail, and
    // shorter data fails the size comparison.
    uLongf size = static_cast<uLongf>(raw.size());
    return uncompress(raw.data(), &size, packed.data(), static_cast<uLong>(packed.size())) == Z_OK &&
           size == raw.size();
}

}  // namespace

bool preview_encodepng(const preview_image& image, std::vector<uint8_t>& out) {
    out.clear();
    if (!writable(image)) return false;
    std::vector<uint8_t> packed;
    if (!deflated(filteredrows(image), packed)) return false;
    std::vector<uint8_t> header;
    putbe32(header, static_cast<uint32_t>(image.width));
    putbe32(header, static_cast<uint32_t>(image.height));
    // Bit depth, colour type, compression, filter and interlace; with the two sizes this makes the
    // 13 bytes readheader asks for.
    header.insert(header.end(), {8, colourrgb, 0, 0, 0});
    out.assign(signature, signature + sizeof signature);
    putchunk(out, "IHDR", header.data(), header.size());
    putchunk(out, "IDAT", packed.data(), packed.size());
    putchunk(out, "IEND", nullptr, 0);
    return true;
}

bool preview_decodepng(const std::vector<uint8_t>& bytes, preview_image& image) {
    pngheader header;
    std::vector<uint8_t> packed;
    if (!readchunks(bytes, header, packed)) return false;
    const size_t stride = header.width * header.bpp;
    std::vector<uint8_t> raw((stride + 1) * header.height);
    if (!inflated(packed, raw)) return false;
    const std::vector<uint8_t> zeros(stride, 0);
    // The caller's picture is untouched until the chunks have been read and inflated.
    image.width = static_cast<int32_t>(header.width);
    image.height = static_cast<int32_t>(header.height);
    image.pixels.resize(size_t{header.width} * header.height * 3);
    for (uint32_t y = 0; y < header.height; ++y) {
        uint8_t* row = raw.data() + (stride + 1) * y;
        // row points at its filter byte, so row - stride is the first data byte of the row above,
        // past that row's own filter byte. Going down the rows ensures it is already undone.
        const uint8_t* prior = y ? row - stride : zeros.data();
        if (!unfilter(row[0], row + 1, prior, stride, header.bpp)) return false;
        uint8_t* to = image.pixels.data() + size_t{header.width} * 3 * y;
        // Copying 3 bytes out of each bpp is what drops the alpha of an RGBA picture.
        for (uint32_t x = 0; x < header.width; ++x) std::memcpy(to + 3 * x, row + 1 + header.bpp * x, 3);
    }
    return true;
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
