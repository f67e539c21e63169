/*
 * Runs the block encoder for its item choices and for the model state that follows, using the
 * coded bytes only for their count. The chosen items can be packed into bytes and expanded later;
 * both directions depend on the same tag layout, number format and field order. Blocks must be
 * parsed in stream order after segment_parse_start, because models and recent history carry over
 * between them.
 */
#include "codec/lzham_segment_parse.h"

#include "codec/lzham.h"
#include "codec/lzham_compress_framing.h"

namespace lzham {

void segment_parse_start(segment_parse& sp, uint32_t dict_log2, const table_update_settings& tables,
                         const level_settings& level) {
    lz_models_init(sp.models, dict_log2, tables);
    sp.recent = {};
    sp.encoder.settings = level.parse;
    sp.encoder.optimal = level.optimal;
}

void segment_parse_block(segment_parse& sp, uint32_t flags, const parse_context& ctx,
                         std::vector<lz_decision>& decisions) {
    const uint32_t flush = block_flush_for(flags, sp.recent);
    const lz_models before = sp.models;
    decisions.clear();
    encode_compressed_block(sp.encoder, ctx, sp.models, flush, &decisions);
    // The result is not needed here: the call restores the models if the block would be stored and
    // records it for the next flush choice. The decisions stay in place either way.
    settle_block(sp.models, before, sp.recent, sp.encoder.coder.bits.bytes.size(), ctx.block_end - ctx.block_begin,
                 flush);
}

namespace {

// The tag byte has six bits above the kind, so a run less one can be at most 63.
constexpr uint32_t max_literal_run = 64;

// Writes seven bits at a time, lowest first, with the top bit set on each byte except the last.
// 300 becomes 0xAC 0x02.
void put_number(packed_items& out, uint32_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// Leaves `at` just past the number, so consecutive fields are read by consecutive calls. `at` must
// point to a complete number from put_number: 0xAC 0x02 gives 0x2C + (2 << 7) = 300.
uint32_t get_number(const uint8_t*& at) {
    uint32_t value = 0;
    for (uint32_t shift = 0;; shift += 7) {
        const uint8_t b = *at++;
        value |= uint32_t{b & 0x7Fu} << shift;
        if (b < 0x80) {
            return value;
        }
    }
}

// The low two bits of the first byte are the kind; above them a literal
// run's length less one, or a rep match's index.
uint8_t tag(lz_item kind, uint32_t above) { return static_cast<uint8_t>(static_cast<uint32_t>(kind) | above << 2); }

}  // namespace

void pack_items(const std::vector<lz_decision>& items, packed_items& out) {
    out.clear();
    for (size_t i = 0; i < items.size();) {
        const lz_decision& d = items[i];
        switch (d.kind) {
            case lz_item::literal: {
                uint32_t run = 1;
                // Longer runs are split: 100 literals become one tag for 64 and one for 36.
                while (run < max_literal_run && i + run < items.size() && items[i + run].kind == lz_item::literal) {
                    ++run;
                }
                out.push_back(tag(lz_item::literal, run - 1));
                i += run;
                // `i` already stands past the run, so the shared increment below must be skipped.
                continue;
            }
            case lz_item::rep0_single:
                out.push_back(tag(lz_item::rep0_single, 0));
                break;
            case lz_item::rep:
                out.push_back(tag(lz_item::rep, d.dist));
                put_number(out, d.len);
                break;
            case lz_item::match:
                out.push_back(tag(lz_item::match, 0));
                put_number(out, d.len);
                put_number(out, d.dist);
                break;
        }
        ++i;
    }
}

void unpack_items(const packed_items& packed, std::vector<lz_decision>& out) {
    out.clear();
    const uint8_t* at = packed.data();
    const uint8_t* const end = at + packed.size();
    while (at < end) {
        const uint8_t first = *at++;
        const auto kind = static_cast<lz_item>(first & 3u);
        const uint32_t above = first >> 2;
        switch (kind) {
            case lz_item::literal:
                // Literals come back with length 1 and distance 0, as the packed form keeps only
                // their number.
                out.insert(out.end(), above + 1, lz_decision{lz_item::literal, 1, 0});
                break;
            case lz_item::rep0_single:
                out.push_back({lz_item::rep0_single, 1, 0});
                break;
            case lz_item::rep:
                out.push_back({lz_item::rep, get_number(at), above});
                break;
            case lz_item::match: {
                // The length has to be read before the distance, the order in which pack_items
                // writes them.
                const uint32_t len = get_number(at);
                out.push_back({lz_item::match, len, get_number(at)});
                break;
            }
        }
    }
}

uint32_t block_flush_for(uint32_t flags, const recent_blocks& recent) {
    if ((flags & LZHAM_COMP_FLAG_TRADEOFF_DECOMPRESSION_RATE_FOR_COMP_RATIO) && should_reset_update_rate(recent)) {
        return flush_reset_update_rate;
    }
    return flush_none;
}

bool settle_block(lz_models& models, const lz_models& before, recent_blocks& recent, size_t coded, uint32_t size,
                  uint32_t flush) {
    // Equality also stores the block, so a compressed block is kept only when it is strictly
    // smaller than its raw form.
    const bool store = coded >= size + raw_block_header_size;
    const uint32_t ratio = static_cast<uint32_t>(uint64_t{coded} * 1000 / size);
    if (store) {
        models = before;
    }
    recent_blocks_add(recent, {ratio, !store && flush == flush_reset_update_rate, store});
    return store;
}

}  // namespace lzham
