// Where the bytes of a stream go: a decoding pass over a complete stream that
// counts every LZ item by kind, length and distance, and charges every bit of
// the stream to the item that spent it. Works on any stream, ours or another
// encoder's, so two encodings of the same input can be compared item class
// by item class.
//
// Huffman codes and plain fields are charged exactly; an arithmetic decision
// is charged its ideal cost, -log2 of the probability its model gave the bit.
// The rest (block headers, raw data, the arithmetic coder's start and flush
// bytes, padding) is framing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/common/lzham_huffman.h"

namespace lzham {

struct stream_stats_params {
    uint32_t dict_log2 = 21;
    table_update_settings tables;
    bool zlib_header = true;
    const uint8_t* seed = nullptr;
    size_t seed_size = 0;
    size_t max_output = size_t{1} << 31;  // a damaged stream may claim any length
};

enum class item_class : uint8_t {
    literal,        // in a literal state (LIT)
    delta_literal,  // right after a match (DLIT)
    match,          // full match (MAIN symbol with a distance)
    rep0_single,    // rep0 of length 1
    rep0,           // rep0 with a coded length
    rep1,
    rep2,
    rep3,
    special,  // end-of-block and partial-state-reset codes
};
inline constexpr size_t item_class_count = 9;

// Length buckets: 1, 2, 3, 4, 5-8, 9-16, 17-32, 33-64, 65-128, 129-257, 258+.
inline constexpr size_t length_bucket_count = 11;
uint32_t length_bucket(uint32_t len);
const char* length_bucket_name(uint32_t bucket);

// Distance buckets by bit length: 1, 2-3, 4-7, ..., 2^28 .. 2^29 - 1.
inline constexpr size_t distance_bucket_count = 29;
uint32_t distance_bucket(uint32_t dist);

struct item_class_stats {
    uint64_t count = 0;
    uint64_t bytes = 0;  // output bytes the items produced
    double bits = 0;
    std::array<uint64_t, length_bucket_count> by_length{};
};

// Where the bits of the full matches go.
struct match_bits {
    double decisions = 0;     // IS_MATCH and IS_REP
    double main_symbol = 0;   // slot and length class
    double large_length = 0;  // LARGELEN symbol and huge-length bits
    double distance_plain = 0;
    double distance_lsb = 0;  // DISTLSB symbol
};

struct stream_stats {
    uint64_t stream_bytes = 0;
    uint64_t output_bytes = 0;
    uint64_t compressed_blocks = 0;
    uint64_t raw_blocks = 0;
    uint64_t raw_bytes = 0;
    uint64_t sync_blocks = 0;
    uint64_t rate_resets = 0;   // flush type 1 in any block header
    uint64_t table_resets = 0;  // flush type 2
    uint64_t partial_state_resets = 0;
    double framing_bits = 0;  // stream bits not charged to an item
    std::array<item_class_stats, item_class_count> items{};
    match_bits match;
    std::array<uint64_t, distance_bucket_count> match_distances{};
    std::array<uint64_t, 4> huge_lengths{};  // matches of any kind per huge-length range
    uint32_t longest_match = 0;
    uint32_t farthest_distance = 0;

    const item_class_stats& of(item_class c) const { return items[static_cast<size_t>(c)]; }
};

// Decodes the whole stream; false when it is not a valid stream for the
// parameters (the figures then cover what was read before the fault).
// `decoded`, when given, receives the output.
bool collect_stream_stats(const uint8_t* stream, size_t size, const stream_stats_params& params, stream_stats& out,
                          std::vector<uint8_t>* decoded = nullptr);

}  // namespace lzham
