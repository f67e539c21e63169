#include "codec/compress/lzham_compress_levels.h"

#include <algorithm>

namespace lzham {
namespace {

struct level_row {
    uint32_t depth;
    uint32_t nice_len;  // the finder's, and the parse's unless take_whole_len is set
    bool optimal;
    bool lazy;
    uint32_t segment_len;
    uint32_t dense_len;
    bool rep_first;
    uint32_t arrivals;
    uint32_t inside_len;
    uint32_t long_end_len;
    uint32_t take_whole_len = 0;  // the parse's nice_len, when above the finder's
    uint32_t tail_len = 0;
    uint32_t long_copy_len = 0;
};

// Fastest to uber. Levels 1-3 are uber with less effort, not a different
// parse: the optimal parse over short runs costs little more than a greedy
// choice and codes markedly smaller. At uber every length of a match up to
// 64 is weighed, not just the short ones. A path that cut a copy of 64+
// bytes short goes on with reps only; after a shorter cut copy any match may
// follow (on vertex lists the next record is often a copy from elsewhere).
// Only a match of 192 bytes or more is taken whole (its last eight ends
// weighed too): a copy of 64-191 bytes may end early for a rep that sets up
// the next record's distances, and the parse goes on past it. Inside a copy
// of 32+ bytes only the positions of its last 8 bytes are weighed, so such
// copies cost the parse far less than weighing every position would. The
// finder still stops at 64 bytes and skips the positions inside a match
// that long.
//
// Below uber the finder visits fewer tree nodes (16 at level 3, 12 at levels
// 2 and 1), and level 1 takes every match of 64 bytes whole. Those long
// copies are where the parse spends its time on scene trees, which are full
// of them. Level 0 is level 1 with a shallower search that stops at 32
// bytes, over runs of 1024.
constexpr level_row level_rows[5] = {
    {6, 32, true, false, 1024, 32, true, 1, 64, 8, 0, 16, 48},
    {12, 64, true, false, 2048, 64, true, 1, 64, 8, 0, 16, 48},
    {12, 64, true, false, 2048, 64, true, 1, 64, 8, 192, 8, 32},
    {16, 64, true, false, 2048, 64, true, 1, 64, 8, 192, 8, 32},
    {24, 64, true, false, 2048, 64, true, 1, 64, 8, 192, 8, 32},
};

// Uber with extreme parsing: a deeper search, long matches up to 128 bytes
// weighed against the alternatives instead of taken at once, and two paths
// kept per position.
constexpr level_row extreme_row = {48, 128, true, false, 2048, 128, true, 2, 0, 0};

}  // namespace

level_settings level_settings_for(uint32_t level, uint32_t dict_log2, bool extreme) {
    const level_row& row = (extreme && level >= 4) ? extreme_row : level_rows[std::min<uint32_t>(level, 4)];
    level_settings s;
    s.finder.max_distance = (1u << dict_log2) - 1;
    s.finder.depth = row.depth;
    s.finder.nice_len = row.nice_len;
    s.finder.hash_bits = std::clamp<uint32_t>(dict_log2 - 1, 16, 22);
    s.finder.skip_len = row.nice_len;
    s.parse.nice_len = std::max(row.nice_len, row.take_whole_len);
    s.parse.found_len = row.take_whole_len > row.nice_len ? row.nice_len : 0;
    s.parse.tail_len = row.tail_len;
    s.parse.long_copy_len = row.long_copy_len;
    s.parse.segment_len = row.segment_len;
    s.parse.lazy = row.lazy;
    s.parse.dense_len = row.dense_len;
    s.parse.rep_first = row.rep_first;
    s.parse.arrivals = row.arrivals;
    s.parse.inside_len = row.inside_len;
    s.parse.long_end_len = row.long_end_len;
    s.optimal = row.optimal;
    return s;
}

}  // namespace lzham
