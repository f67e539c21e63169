// Near-optimal parse: the cheapest sequence of items over a stretch of the
// block, by dynamic programming over positions with the prices of the
// current models. Every node carries the LZ state and rep distances of the
// best path to it, so rep matches, rep0 single bytes and delta literals are
// priced as the decoder will see them. Besides single items, a node can be
// reached by "match (or rep match), delta literal, rep0 match", the usual
// shape of a copy with one changed byte, which the per-node best path would
// otherwise lose. Lengths up to `dense_len` are all tried, longer matches at
// their full length only.
//
// A run stops at a position no item reaches across (every path goes through
// it), after `segment_len` positions, or at a match of at least `nice_len`
// bytes, which is taken whole.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "codec/lzham_parse.h"

namespace lzham {

struct optimal_node {
    uint32_t price;
    uint32_t prev;  // node the item to this one starts from
    uint32_t len;
    uint32_t dist;  // distance, or rep index
    uint32_t rep0_after;  // > 0: the item is followed by a literal and a rep0 match this long
    lz_item kind;
    uint8_t state;
    std::array<uint32_t, num_rep_distances> rep;
};

struct optimal_parser {
    std::vector<optimal_node> nodes;
    std::vector<lz_decision> path;
};

// Appends the items for the bytes from window position `pos` on and returns
// the position after them (> pos).
uint32_t parse_optimal(optimal_parser& parser, const parse_context& ctx, uint32_t pos,
                       const lz_position_state& lz, const parse_settings& settings,
                       std::vector<lz_decision>& out);

}  // namespace lzham
