// The compressor behind lzham_compress_init / lzham_compress2 /
// lzham_compress_deinit (declared in lzham.h).
//
// Input is gathered into a window buffer that also holds the history the
// matches may reach back into. A block is compressed (and its bytes queued
// for the caller) once the block after it is in too, so that the helper
// thread can find that one's matches meanwhile. Blocks have a fixed size
// (1/8 of the dictionary, at most 512 KiB) except the last one before a
// flush or the end, so how the caller slices its input does not change the
// stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/lzham.h"
#include "codec/lzham_alloc.h"
#include "codec/lzham_compress_block.h"
#include "codec/lzham_compress_rate_reset.h"
#include "codec/lzham_compress_worker.h"
#include "codec/lzham_match.h"
#include "codec/lzham_model.h"

namespace lzham {

struct compress_settings {
    uint32_t dict_log2 = 0;
    uint32_t level = 0;
    uint32_t flags = 0;
    uint32_t helper_threads = 0;
    uint32_t block_size = 0;
    table_update_settings tables;
};

struct compressor {
    compress_settings settings;
    codec_vector<uint8_t> seed;

    // [0, block_start) is history, [block_start, size) input not yet compressed.
    codec_vector<uint8_t> window;
    uint32_t block_start = 0;

    lz_models models;
    match_finder finder;
    match_table matches[2];  // the current block's, and the next one's
    uint32_t current_matches = 0;
    uint32_t prefetched_size = 0;  // the next block's matches are queued (size of that block)
    compress_worker worker;
    block_encoder encoder;
    recent_blocks recent;

    uint32_t adler = 1;
    codec_vector<uint8_t> out;  // bytes not yet handed to the caller
    size_t out_read = 0;

    bool started = false;    // the stream header is queued
    bool finishing = false;  // all input is in
    bool finished = false;   // the end block is queued
    // The flush whose sync block was queued last, when no input came after it.
    lzham_flush_t queued_flush = LZHAM_NO_FLUSH;
};

// Checks the parameters as the public entry point does; false when invalid.
bool compress_settings_from_params(const lzham_compress_params& params, compress_settings& out);

}  // namespace lzham
