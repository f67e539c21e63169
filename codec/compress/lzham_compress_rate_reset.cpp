#include "codec/compress/lzham_compress_rate_reset.h"

#include <algorithm>

namespace lzham {
namespace {

constexpr uint32_t poor_average_ratio = 950;

uint64_t reset_spacing(uint64_t coded) {
    return std::min(reset_spacing_bytes, std::max<uint64_t>(first_reset_bytes, coded / 2));
}

}  // namespace

bool should_reset_update_rate(const recent_blocks& recent) {
    if (recent.count == 0) {
        return false;
    }
    const coded_block_record& last = recent.items[recent.count - 1];
    if (last.raw || recent.since_reset >= reset_spacing(recent.coded)) {
        return true;
    }
    uint64_t total = 0;
    uint32_t best = last.ratio;
    for (uint32_t i = 0; i < recent.count; ++i) {
        if (recent.items[i].reset) {
            return false;
        }
        total += recent.items[i].ratio;
        best = std::min(best, recent.items[i].ratio);
    }
    if (total > uint64_t{poor_average_ratio} * recent.count) {
        return true;
    }
    return uint64_t{last.ratio} * 2 > uint64_t{best} * 3;
}

void recent_blocks_add(recent_blocks& recent, const coded_block_record& record) {
    if (recent.count == recent_blocks::capacity) {
        std::copy(recent.items.begin() + 1, recent.items.end(), recent.items.begin());
        --recent.count;
    }
    recent.items[recent.count++] = record;
    recent.since_reset = (record.reset ? 0 : recent.since_reset) + record.size;
    recent.coded += record.size;
}

}  // namespace lzham
