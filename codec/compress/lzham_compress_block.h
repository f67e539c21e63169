// Coding one block: the parse chosen for the level, turned into LZ items in
// a compressed block.
#pragma once

#include <cstdint>

#include "codec/common/lzham_alloc.h"
#include "codec/compress/lzham_compress_coder.h"
#include "codec/compress/lzham_parse.h"
#include "codec/compress/lzham_parse_optimal.h"

namespace lzham {

struct block_encoder {
    parse_settings settings;
    bool optimal = true;  // else the greedy / lazy parser
    block_coder coder;
    optimal_parser parser;
    codec_vector<lz_decision> decisions;
    bool record = false;  // keep every decision of the block in `recorded`
    codec_vector<lz_decision> recorded;
};

// Codes the decisions recorded by the last encode_compressed_block again,
// with another flush.
void recode_compressed_block(block_encoder& e, const parse_context& ctx, lz_models& models, uint32_t flush);

// Codes window[ctx.block_begin, ctx.block_end) as a compressed block whose
// header carries `flush` (applied to `models` first, as the decoder will).
// The block's bytes are left in e.coder.bits.bytes. ctx.models must be `models`.
void encode_compressed_block(block_encoder& e, const parse_context& ctx, lz_models& models, uint32_t flush);

}  // namespace lzham
