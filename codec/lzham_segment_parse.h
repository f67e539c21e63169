// The parse of a segment's blocks with models of its own.
//
// Started fresh at the segment, these models price the items as the
// stream's own models would if the segment began the stream; so the
// segments of a large input can be parsed at the same time on several
// threads, and the stream's models then code the chosen items in order
// (replay_compressed_block). In the first segment both sets of models see
// the same items from the same start, so they stay equal, and the stream is
// what parsing with the stream's own models gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/lzham_compress_block.h"
#include "codec/lzham_compress_levels.h"
#include "codec/lzham_compress_rate_reset.h"
#include "codec/lzham_model.h"

namespace lzham {

struct segment_parse {
    lz_models models;
    recent_blocks recent;
    block_encoder encoder;
};

void segment_parse_start(segment_parse& sp, uint32_t dict_log2, const table_update_settings& tables,
                         const level_settings& level);

// The block's items, chosen and coded with the segment's models, which then
// stand as after the block (stored or coded, as the stream would have it).
void segment_parse_block(segment_parse& sp, uint32_t flags, const parse_context& ctx,
                         std::vector<lz_decision>& decisions);

// A block's items packed for keeping until they are coded: a run of up to
// 64 literals or a single rep0 byte in one byte, a length and a distance in
// groups of seven bits. About a fifth of the items' own size on scene data.
using packed_items = std::vector<uint8_t>;

void pack_items(const std::vector<lz_decision>& items, packed_items& out);

void unpack_items(const packed_items& packed, std::vector<lz_decision>& out);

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
