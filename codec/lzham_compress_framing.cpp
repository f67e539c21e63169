#include "codec/lzham_compress_framing.h"

namespace lzham {
namespace {

constexpr uint32_t zlib_method = 14;

void append_be32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

}  // namespace

uint32_t header_level_class(uint32_t level)
{
    static constexpr uint8_t classes[5] = {0, 1, 2, 2, 3};
    return level < 5 ? classes[level] : 2;
}

void append_stream_header(std::vector<uint8_t>& out, uint32_t dict_log2, uint32_t level_class,
                          bool has_seed, uint32_t seed_adler)
{
    const uint32_t cmf = zlib_method + 16 * (dict_log2 - 15);
    uint32_t flg = 64 * level_class + (has_seed ? 32 : 0);
    const uint32_t check = (cmf * 256 + flg) % 31;
    if (check != 0) {
        flg += 31 - check;
    }
    out.push_back(static_cast<uint8_t>(cmf));
    out.push_back(static_cast<uint8_t>(flg));
    if (has_seed) {
        append_be32(out, seed_adler);
    }
}

// Type 2 in the top two bits, then the 24-bit length - 1, then the XOR of its
// three bytes, then six bits of padding: the header straddles byte boundaries.
void append_raw_block(std::vector<uint8_t>& out, const uint8_t* data, size_t size)
{
    const uint32_t n = static_cast<uint32_t>(size - 1);
    const uint32_t check = (n ^ (n >> 8) ^ (n >> 16)) & 0xFF;
    const uint64_t bits = (uint64_t{block_type_raw} << 38) | (uint64_t{n} << 14) | (uint64_t{check} << 6);
    for (int shift = 32; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(bits >> shift));
    }
    out.insert(out.end(), data, data + size);
}

void append_sync_block(std::vector<uint8_t>& out, uint32_t flush_type)
{
    out.push_back(static_cast<uint8_t>((block_type_sync << 6) | ((flush_type & 3) << 4)));
    append_be32(out, 0x0000FFFFu);
}

void append_end_block(std::vector<uint8_t>& out, uint32_t adler)
{
    out.push_back(static_cast<uint8_t>(block_type_end << 6));
    append_be32(out, adler);
}

}  // namespace lzham
