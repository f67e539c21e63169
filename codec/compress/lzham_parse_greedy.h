// Fast parse for the lower levels: at each position take the candidate that
// saves the most over coding its bytes as literals (longest matches, rep
// matches, rep0 single byte), optionally deferring by one byte when the next
// position offers more (lazy matching).
#pragma once

#include <cstdint>

#include "codec/common/lzham_alloc.h"
#include "codec/compress/lzham_parse.h"

namespace lzham {

// Appends one item (or a literal and then nothing, when deferring) for the
// bytes from `pos` and returns the position after it.
uint32_t parse_greedy(const parse_context& ctx, uint32_t pos, const lz_position_state& lz,
                      const parse_settings& settings, codec_vector<lz_decision>& out);

}  // namespace lzham
