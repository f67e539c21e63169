// When to put "reset update rate" in a compressed block's header (with the
// trade-decompression-rate-for-ratio flag): after a raw block, or, when none
// of the last few blocks did it, when they compressed badly on average or the
// previous one much worse than the best of them. The reset lets the tables
// adapt quickly to data that has changed character.
#pragma once

#include <array>
#include <cstdint>

namespace lzham {

struct coded_block_record {
    uint32_t ratio;  // coded bytes * 1000 / source bytes
    bool reset;      // its header reset the update rate
    bool raw;        // it was stored
};

struct recent_blocks {
    static constexpr uint32_t capacity = 6;
    std::array<coded_block_record, capacity> items{};  // oldest first
    uint32_t count = 0;
};

bool should_reset_update_rate(const recent_blocks& recent);

void recent_blocks_add(recent_blocks& recent, const coded_block_record& record);

}  // namespace lzham
