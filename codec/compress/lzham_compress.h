// The streaming compressor behind lzham_compress_init / lzham_compress2 /
// lzham_compress_deinit (lzham_compress_api.cpp).
//
// Input is gathered into a window buffer that also holds the history the
// matches may reach back into. Blocks have a fixed size (1/8 of the
// dictionary, at most 512 KiB) except the last one before a flush or the
// end, so how the caller slices its input does not change the stream.
//
// The blocks are counted in segments of a fixed number of blocks (16 MiB,
// or two dictionaries for larger ones). Each segment's matches come from a
// match finder of its own that starts from the dictionary before the
// segment, taken in block by block as those blocks were coded, so that one
// segment can be searched while the next one's finder takes in its history,
// and the stream is the same for any number of helper threads (none: all on
// the caller's thread). The helpers learn each block's extent as soon as it
// is certain (a whole block is in, or a flush or the end came) and copy its
// bytes from the window; they record into a ring of tables a few blocks
// ahead of the parse.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "codec/common/lzham_alloc.h"
#include "codec/common/lzham_model.h"
#include "codec/compress/lzham_compress_block.h"
#include "codec/compress/lzham_compress_rate_reset.h"
#include "codec/compress/lzham_compress_worker.h"
#include "codec/compress/lzham_match.h"
#include "codec/compress/lzham_segment_coder.h"
#include "codec/compress/lzham_waitable.h"
#include "codec/lzham.h"

namespace lzham {

struct compress_settings {
    uint32_t dict_log2 = 0;
    uint32_t level = 0;
    uint32_t flags = 0;
    uint32_t helper_threads = 0;
    uint32_t block_size = 0;
    uint32_t segment_blocks = 0;
    table_update_settings tables;
};

// The matches of one segment, found on a helper thread from a copy of the
// dictionary before the segment and of the segment's blocks as they come.
struct segment_job {
    uint64_t segment = 0;
    uint64_t first_block = 0;
    // Block sizes, known as the input comes; 0 past the end of the input.
    codec_vector<uint32_t> sizes;
    waitable<uint32_t> planned{0};
    codec_vector<uint8_t> bytes;  // the history before the segment, then its blocks
    uint64_t bytes_offset = 0;    // stream position of bytes[0]
    bool from_start = false;      // the history is the seed, or nothing
    size_t limit_hash_to = 0;     // nonzero: the whole input, known to be this small
    match_finder finder;
    std::atomic<bool> done{false};
};

// The helpers record the blocks' matches into a ring of tables, a block
// once the parse is through with the block as many places before it.
inline constexpr uint32_t match_ring_size = 4;

struct match_slot {
    match_table table;
    waitable<uint64_t> block{UINT64_MAX};  // whose matches the table holds
};

struct compressor {
    compress_settings settings;
    codec_vector<uint8_t> seed;

    // [0, block_start) is history, [block_start, size) input not yet compressed.
    codec_vector<uint8_t> window;
    uint32_t block_start = 0;
    uint64_t window_offset = 0;  // stream position of window[0]
    std::mutex window_mutex;     // the helpers copy from the window

    uint64_t blocks_done = 0;  // blocks coded since the start
    // The finder of a segment searched on this thread, and its table.
    match_finder finder;
    uint64_t finder_segment = UINT64_MAX;
    match_table matches;
    // Blocks whose extent is known, up to stream position planned_end; the
    // first ones wait in first_sizes until the first block is coded.
    uint64_t blocks_planned = 0;
    uint64_t planned_end = 0;
    codec_vector<uint32_t> first_sizes;
    uint64_t first_sizes_bytes = 0;
    // Segments handed to the helpers, in order.
    codec_deque<codec_unique_ptr<segment_job>> jobs;
    match_slot ring[match_ring_size];
    waitable<uint64_t> blocks_released{0};  // the parse is through with these
    waitable<uint64_t> jobs_finished{0};
    std::atomic<bool> cancel{false};
    // A helper ran out of memory; the parse, waiting for its matches, gets
    // std::bad_alloc on the caller's thread.
    std::atomic<bool> helper_failed{false};
    compress_worker worker;
    segment_coder coder;  // the models, the parse and the recent blocks' record

    uint32_t adler = 1;
    codec_vector<uint8_t> out;  // bytes not yet handed to the caller
    size_t out_read = 0;

    bool started = false;    // the stream header is queued
    bool finishing = false;  // all input is in
    bool finished = false;   // the end block is queued
    bool failed = false;     // memory ran out mid-stream: every later call fails
    // The flush whose sync block was queued last, when no input came after it.
    lzham_flush_t queued_flush = LZHAM_NO_FLUSH;
};

// Checks the parameters as the public entry point does; false when invalid.
bool compress_settings_from_params(const lzham_compress_params& params, compress_settings& out);

// A compressor for a new stream, or null when memory runs out. The seed
// bytes (may be none) are copied. The functions below throw std::bad_alloc
// (or std::system_error, when a helper thread cannot start) when memory runs
// out; the entry points catch it.
compressor* compressor_create(const compress_settings& settings, const uint8_t* seed, uint32_t seed_size);

// Back to the start of a new stream with the same settings and seed; the
// buffers keep their memory.
void compressor_restart(compressor& c);

// One call of the streaming interface, sizes and flush values as
// lzham_compress2 has them; the output room is not empty.
lzham_compress_status_t compressor_step(compressor& c, const uint8_t* in, size_t* in_size, uint8_t* out,
                                        size_t* out_size, lzham_flush_t flush);

// Stops the helpers and frees the compressor; returns the Adler-32 of all
// input taken.
uint32_t compressor_destroy(compressor* c) noexcept;

// lzham_compress_init with segments of `segment_blocks` blocks instead of
// the parameters' own, so that tests see small inputs span several.
lzham_compress_state_ptr compress_init_with_segments(const lzham_compress_params& params, uint32_t segment_blocks);

}  // namespace lzham
