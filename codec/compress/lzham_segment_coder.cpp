#include "codec/compress/lzham_segment_coder.h"

#include <algorithm>

#include "codec/compress/lzham_compress_framing.h"
#include "codec/lzham.h"

namespace lzham {

void segment_coder_start(segment_coder& sc, uint32_t dict_log2, const table_update_settings& tables,
                         const level_settings& level, bool reset) {
    lz_models_init(sc.models, dict_log2, tables);
    sc.recent = {};
    sc.encoder.settings = level.parse;
    sc.encoder.optimal = level.optimal;
    sc.reset_pending = reset;
}

namespace {

// True when the block was stored.
bool code_piece(segment_coder& sc, uint32_t flags, const parse_context& ctx, codec_vector<uint8_t>& out) {
    // A raw block has no header to carry the reset, so it waits for the next
    // compressed one.
    const uint32_t flush = sc.reset_pending ? flush_reset_all : block_flush_for(flags, sc.recent);
    const uint32_t size = ctx.block_end - ctx.block_begin;
    const lz_models before = sc.models;
    // A reset that does not pay for itself in this block is left out: the
    // block's items are coded again without it, and the smaller one goes.
    sc.encoder.record = flush == flush_reset_update_rate;
    sc.encoder.recorded.clear();
    encode_compressed_block(sc.encoder, ctx, sc.models, flush);
    uint32_t flush_used = flush;
    if (sc.encoder.record) {
        const codec_vector<uint8_t> with_reset = sc.encoder.coder.bits.bytes;
        const lz_models models_reset = sc.models;
        sc.models = before;
        recode_compressed_block(sc.encoder, ctx, sc.models, flush_none);
        if (sc.encoder.coder.bits.bytes.size() >= with_reset.size()) {
            sc.encoder.coder.bits.bytes = with_reset;
            sc.models = models_reset;
        } else {
            flush_used = flush_none;
        }
    }
    const codec_vector<uint8_t>& coded = sc.encoder.coder.bits.bytes;
    if (settle_block(sc.models, before, sc.recent, coded.size(), size, flush_used)) {
        append_raw_block(out, ctx.window + ctx.block_begin, size);
        return true;
    }
    out.insert(out.end(), coded.begin(), coded.end());
    sc.reset_pending = false;
    return false;
}

}  // namespace

uint32_t first_piece_end(uint32_t offset, uint32_t size) {
    uint32_t end = first_piece_size;
    while (end <= offset) {
        end *= 2;
    }
    return std::min(end, size);
}

void segment_code_block(segment_coder& sc, uint32_t flags, const parse_context& ctx, codec_vector<uint8_t>& out) {
    // The pieces are there for the update-rate resets between them, which
    // only the ratio flag allows; without it they would only cost headers.
    if (sc.recent.coded != 0 || (flags & LZHAM_COMP_FLAG_TRADEOFF_DECOMPRESSION_RATE_FOR_COMP_RATIO) == 0) {
        code_piece(sc, flags, ctx, out);
        return;
    }
    const uint32_t size = ctx.block_end - ctx.block_begin;
    const size_t out_start = out.size();
    const recent_blocks recent_before = sc.recent;
    bool stored = true;
    for (uint32_t offset = 0; offset < size;) {
        const uint32_t end = first_piece_end(offset, size);
        parse_context piece = ctx;
        piece.block_begin = ctx.block_begin + offset;
        piece.block_end = ctx.block_begin + end;
        stored = code_piece(sc, flags, piece, out) && stored;
        offset = end;
    }
    // Incompressible data is stored as one block, as the other blocks are;
    // the models never saw the stored pieces.
    if (stored && size > first_piece_size) {
        out.resize(out_start);
        sc.recent = recent_before;
        settle_block(sc.models, sc.models, sc.recent, size + raw_block_header_size, size, flush_none);
        append_raw_block(out, ctx.window + ctx.block_begin, size);
    }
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
    recent_blocks_add(recent, {ratio, !store && flush == flush_reset_update_rate, store, size});
    return store;
}

}  // namespace lzham
