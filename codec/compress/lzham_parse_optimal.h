// Near-optimal parse: the cheapest sequence of items over a stretch of the
// block, by dynamic programming over positions with the prices of the
// current models.
//
// Each position keeps up to `arrivals` of the cheapest paths to it that end
// with different rep distances, each with its own LZ state. A rep match is
// worth only as much as the history that offers it: structured data (records
// whose fields repeat from two or three earlier records in turn) is coded
// best by a path that paid a little more early on for a distance it will
// reuse, and a single best path per position forgets such paths.
//
// Besides single items, a position can be reached by "match (or rep match),
// delta literal, rep0 match", the usual shape of a copy with one changed
// byte. Lengths up to `dense_len` are all tried, longer matches at their full
// length only.
//
// A run stops at a position no item reaches across (every path goes through
// it), after `segment_len` positions, or at a match of at least `nice_len`
// bytes, which is taken whole (a rep match of that length before any full
// match, as it costs no distance).
#pragma once

#include <array>
#include <cstdint>

#include "codec/common/lzham_alloc.h"
#include "codec/compress/lzham_parse.h"

namespace lzham {

inline constexpr uint32_t max_arrivals = 4;

// One path to a position: its price, the item that ends it, and the LZ
// state and rep distances after that item.
struct optimal_arrival {
    uint32_t price;
    uint32_t prev;  // position the item starts from
    uint32_t len;
    uint32_t dist;         // distance, or rep index
    uint32_t rep0_after;   // > 0: the item is followed by a literal and a rep0 match this long
    uint8_t prev_arrival;  // which path to `prev` it extends
    lz_item kind;
    uint8_t state;
    std::array<uint32_t, num_rep_distances> rep;
};

// The paths of position t are arrivals[t * k .. t * k + counts[t] - 1],
// cheapest first, for k paths kept per position.
// threshold[t] is the price a new path to t must stay below to be kept.
struct optimal_parser {
    codec_vector<optimal_arrival> arrivals;
    codec_vector<uint8_t> counts;
    codec_vector<uint32_t> threshold;
    codec_vector<lz_decision> path;
};

// Appends the items for the bytes from window position `pos` on and returns
// the position after them (> pos).
uint32_t parse_optimal(optimal_parser& parser, const parse_context& ctx, uint32_t pos, const lz_position_state& lz,
                       const parse_settings& settings, codec_vector<lz_decision>& out);

}  // namespace lzham
