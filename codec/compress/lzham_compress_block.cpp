#include "codec/compress/lzham_compress_block.h"

#include "codec/compress/lzham_compress_items.h"
#include "codec/compress/lzham_parse_greedy.h"

namespace lzham {
namespace {

void code_decision(item_coder& ic, const uint8_t* window, uint32_t pos, const lz_decision& d) {
    switch (d.kind) {
        case lz_item::literal: {
            const uint32_t rep0 = ic.lz.history.rep[0];
            const uint8_t delta_base = is_match_state(ic.lz.state) ? window[pos - rep0] : 0;
            code_literal(ic, window[pos], delta_base);
            break;
        }
        case lz_item::rep0_single:
            code_rep0_single(ic);
            break;
        case lz_item::rep:
            code_rep(ic, d.dist, d.len);
            break;
        case lz_item::match:
            code_match(ic, d.len, d.dist);
            break;
    }
}

uint32_t parse_next(block_encoder& e, const parse_context& ctx, uint32_t pos, const lz_position_state& lz) {
    if (e.optimal) {
        return parse_optimal(e.parser, ctx, pos, lz, e.settings, e.decisions);
    }
    return parse_greedy(ctx, pos, lz, e.settings, e.decisions);
}

// The block header with its flush, applied to the models as the decoder
// will; the items follow.
item_coder begin_compressed_block(block_coder& c, lz_models& models, uint32_t flush) {
    coder_begin_block(c);
    coder_put_bits(c, flush, flush_type_bits);
    lz_models_apply_flush(models, flush);
    return item_coder{&c, &models, {}};
}

void end_compressed_block(item_coder& ic) {
    code_end_of_block(ic);
    coder_end_block(*ic.coder);
}

}  // namespace

void encode_compressed_block(block_encoder& e, const parse_context& ctx, lz_models& models, uint32_t flush) {
    item_coder ic = begin_compressed_block(e.coder, models, flush);
    uint32_t pos = ctx.block_begin;
    while (pos < ctx.block_end) {
        e.decisions.clear();
        const uint32_t next = parse_next(e, ctx, pos, ic.lz);
        if (e.record) {
            e.recorded.insert(e.recorded.end(), e.decisions.begin(), e.decisions.end());
        }
        for (const lz_decision& d : e.decisions) {
            code_decision(ic, ctx.window, pos, d);
            pos += d.len;
        }
        pos = next;
    }
    end_compressed_block(ic);
}

void recode_compressed_block(block_encoder& e, const parse_context& ctx, lz_models& models, uint32_t flush) {
    item_coder ic = begin_compressed_block(e.coder, models, flush);
    uint32_t pos = ctx.block_begin;
    for (const lz_decision& d : e.recorded) {
        code_decision(ic, ctx.window, pos, d);
        pos += d.len;
    }
    end_compressed_block(ic);
}

}  // namespace lzham
