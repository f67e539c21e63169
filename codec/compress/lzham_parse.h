// What a parser hands to the block coder: a run of LZ items (decisions) for
// the bytes from some position on, and what it may look at to choose them.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/common/lzham_model.h"
#include "codec/compress/lzham_compress_items.h"
#include "codec/compress/lzham_match.h"

namespace lzham {

enum class lz_item : uint8_t {
    literal,
    rep0_single,
    rep,    // `dist` is the rep index 0..3
    match,  // `dist` is the distance
};

struct lz_decision {
    lz_item kind;
    uint32_t len;
    uint32_t dist;
};

struct parse_context {
    const uint8_t* window;
    uint32_t block_begin;  // window index of the block's first byte
    uint32_t block_end;    // window index one past the block
    const match_table* matches;
    const lz_models* models;
    // Window index of the table's first position: the block's, unless the
    // block is one piece of the stretch the table was found for.
    uint32_t table_begin = block_begin;
};

struct parse_settings {
    uint32_t nice_len = 64;       // a match this long is taken at once
    uint32_t segment_len = 2048;  // most positions one optimal-parse run looks at
    uint32_t dense_len = 16;      // optimal parse: every length up to this is tried
    bool rep_first = false;       // optimal parse: of the matches of nice_len, a rep match before a longer full one
    uint32_t arrivals = 1;        // optimal parse: paths kept per position (1 .. max_arrivals)
    uint32_t inside_len = 0;      // optimal parse: no full matches inside a copy cut this long (0: off)
    uint32_t long_end_len = 0;    // optimal parse: the last ends of a match of nice_len weighed like any other (0: off)
    uint32_t found_len = 0;       // optimal parse: longest length the finder reports, when below nice_len (0: nice_len)
    uint32_t tail_len = 0;        // optimal parse: inside a long copy only its last ends are weighed (0: off)
    uint32_t long_copy_len = 0;   // optimal parse: with tail_len, a copy this long counts as long
    bool lazy = false;            // greedy parser: look one byte ahead
};

// Matches the finder recorded for window position `pos` (waiting for the
// finder to get there, when it runs on another thread).
inline match_span matches_at(const parse_context& ctx, uint32_t pos) {
    return match_table_at(*ctx.matches, pos - ctx.table_begin);
}

// Length of the match at `pos` with distance `dist`, at most `limit`; 0 when
// the distance reaches before the window.
inline uint32_t length_at_distance(const parse_context& ctx, uint32_t pos, uint32_t dist, uint32_t limit) {
    if (dist > pos) {
        return 0;
    }
    return match_length(ctx.window + pos, ctx.window + pos - dist, limit);
}

}  // namespace lzham
