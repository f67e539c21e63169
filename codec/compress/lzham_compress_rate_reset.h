// When to put "reset update rate" in a compressed block's header (with the
// trade-decompression-rate-for-ratio flag). The reset halves every table's
// counts and rebuilds the tables after a few symbols, so the codes follow the
// data of the last few hundred KiB instead of the whole stream: at high
// update rates a table's rebuilds grow far apart, and it would keep codes
// fitted to data long gone. It is put in after a raw block; once the input
// coded since the last reset reaches the spacing, which doubles from 8 KiB
// at the start (resets at 8, 16, 32, 64, 128 and 256 KiB) to 256 KiB; and, when
// none of the last few blocks did it, when they compressed badly on average
// or the previous one much worse than the best of them. The block coder
// leaves a reset out when the block codes smaller without it.
#pragma once

#include <array>
#include <cstdint>

namespace lzham {

struct coded_block_record {
    uint32_t ratio;     // coded bytes * 1000 / source bytes
    bool reset;         // its header reset the update rate
    bool raw;           // it was stored
    uint32_t size = 0;  // its source bytes
};

// The spacing: half the input coded so far, from 8 KiB up to 256 KiB (the
// blocks of a 2^21 dictionary reset at each one).
inline constexpr uint32_t first_reset_bytes = 8 * 1024;
inline constexpr uint64_t reset_spacing_bytes = 256 * 1024;

struct recent_blocks {
    static constexpr uint32_t capacity = 6;
    std::array<coded_block_record, capacity> items{};  // oldest first
    uint32_t count = 0;
    uint64_t since_reset = 0;  // source bytes of the blocks since the last reset
    uint64_t coded = 0;        // source bytes of all blocks so far
};

bool should_reset_update_rate(const recent_blocks& recent);

void recent_blocks_add(recent_blocks& recent, const coded_block_record& record);

}  // namespace lzham
