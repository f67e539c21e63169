// The block coder of both compressors: models, parse and the record of the
// recent blocks, coding one block after another (compressed, or stored when
// that is not smaller). The streaming compressor keeps one for the whole
// stream on the caller's thread; compress_buffer keeps one per segment, on
// that segment's helper.
//
// A buffer segment after the first starts from fresh models, and the header
// of its first compressed block resets all tables and bit models (flush type
// 2), so the decoder's models start afresh there too: the segment's blocks
// come out as the stream needs them, whatever was coded before, and several
// segments can be coded at the same time. The first segment, and the
// streaming compressor, start from the stream's own start and reset nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/common/lzham_alloc.h"
#include "codec/common/lzham_model.h"
#include "codec/compress/lzham_compress_block.h"
#include "codec/compress/lzham_compress_levels.h"
#include "codec/compress/lzham_compress_rate_reset.h"

namespace lzham {

struct segment_coder {
    lz_models models;
    recent_blocks recent;
    block_encoder encoder;
    bool reset_pending = false;  // the next compressed block resets all tables
};

void segment_coder_start(segment_coder& sc, uint32_t dict_log2, const table_update_settings& tables,
                         const level_settings& level, bool reset);

// Appends the block window[ctx.block_begin, ctx.block_end) to `out` as the
// stream has it: compressed, or raw when that is not smaller. With the
// trade-decompression-rate flag, the coder's first block goes out in pieces
// that end at 8, 16, 32 ... KiB, each a block of the stream, so that the
// update rate is reset early (see lzham_compress_rate_reset.h) while the
// tables still rest on the first few hundred symbols: small inputs, a single
// block of the compressors, gain most from it.
void segment_code_block(segment_coder& sc, uint32_t flags, const parse_context& ctx, codec_vector<uint8_t>& out);

// Where the piece of the coder's first block that starts at `offset` ends,
// in a block of `size` bytes.
inline constexpr uint32_t first_piece_size = first_reset_bytes;  // each piece gets its reset
uint32_t first_piece_end(uint32_t offset, uint32_t size);

// The flush a block's header carries: a reset of the update rate when the
// flags allow it and the recent blocks call for it.
uint32_t block_flush_for(uint32_t flags, const recent_blocks& recent);

// After a block of `size` bytes was coded to `coded` bytes with `flush`:
// true when it is stored instead, as it is not smaller, and then `models`
// go back to `before` (the decoder never sees the coded items). The block
// is recorded in `recent` either way.
bool settle_block(lz_models& models, const lz_models& before, recent_blocks& recent, size_t coded, uint32_t size,
                  uint32_t flush);

}  // namespace lzham
