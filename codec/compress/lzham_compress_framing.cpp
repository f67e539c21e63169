#include "codec/compress/lzham_compress_framing.h"

#include "codec/common/lzham_bits.h"
#include "codec/common/lzham_check.h"
#include "codec/common/lzham_model.h"
#include "codec/common/lzham_zlib_header.h"

namespace lzham {

void append_stream_header(codec_vector<uint8_t>& out, uint32_t dict_log2, uint32_t level, bool has_seed,
                          uint32_t seed_adler) {
    const zlib_header h = make_zlib_header(dict_log2, zlib_level_class(level), has_seed);
    out.push_back(h.cmf);
    out.push_back(h.flg);
    if (has_seed) {
        append_be32(out, seed_adler);
    }
}

// Type 2 in the top two bits, then the 24-bit length - 1, then the XOR of its
// three bytes, then six bits of padding: the header straddles byte boundaries.
void append_raw_block(codec_vector<uint8_t>& out, const uint8_t* data, size_t size) {
    LZHAM_CHECK(size >= 1 && size <= raw_block_max_size);
    const uint32_t n = static_cast<uint32_t>(size - 1);
    const uint32_t check = raw_length_check(n);
    const uint64_t bits = (uint64_t{block_raw} << 38) | (uint64_t{n} << 14) | (uint64_t{check} << 6);
    for (int shift = 32; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(bits >> shift));
    }
    out.insert(out.end(), data, data + size);
}

void append_sync_block(codec_vector<uint8_t>& out, uint32_t flush_type) {
    LZHAM_CHECK(flush_type < 4);
    out.push_back(static_cast<uint8_t>((block_sync << 6) | ((flush_type & 3) << 4)));
    append_be32(out, 0x0000FFFFu);
}

void append_end_block(codec_vector<uint8_t>& out, uint32_t adler) {
    out.push_back(static_cast<uint8_t>(block_eof << 6));
    append_be32(out, adler);
}

}  // namespace lzham
