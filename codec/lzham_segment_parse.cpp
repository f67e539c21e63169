#include "codec/lzham_segment_parse.h"

#include "codec/lzham.h"
#include "codec/lzham_compress_framing.h"

namespace lzham {

void segment_parse_start(segment_parse& sp, uint32_t dict_log2, const table_update_settings& tables,
                         const level_settings& level) {
    lz_models_init(sp.models, dict_log2, tables);
    sp.recent = {};
    sp.encoder.settings = level.parse;
    sp.encoder.optimal = level.optimal;
}

void segment_parse_block(segment_parse& sp, uint32_t flags, const parse_context& ctx,
                         std::vector<lz_decision>& decisions) {
    const uint32_t flush = block_flush_for(flags, sp.recent);
    const lz_models before = sp.models;
    decisions.clear();
    encode_compressed_block(sp.encoder, ctx, sp.models, flush, &decisions);
    settle_block(sp.models, before, sp.recent, sp.encoder.coder.bits.bytes.size(), ctx.block_end - ctx.block_begin,
                 flush);
}

uint32_t block_flush_for(uint32_t flags, const recent_blocks& recent) {
    if ((flags & LZHAM_COMP_FLAG_TRADEOFF_DECOMPRESSION_RATE_FOR_COMP_RATIO) && should_reset_update_rate(recent)) {
        return flush_reset_update_rate;
    }
    return flush_none;
}

bool settle_block(lz_models& models, const lz_models& before, recent_blocks& recent, size_t coded, uint32_t size,
                  uint32_t flush) {
    const bool store = coded >= size + raw_block_header_size;
    const uint32_t ratio = static_cast<uint32_t>(uint64_t{coded} * 1000 / size);
    if (store) {
        models = before;
    }
    recent_blocks_add(recent, {ratio, !store && flush == flush_reset_update_rate, store});
    return store;
}

}  // namespace lzham
