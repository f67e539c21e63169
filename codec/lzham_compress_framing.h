// The parts of the stream around and between the coded blocks: the
// zlib-style header, raw (stored) blocks, sync blocks and the end block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzham {

// The block types, as the first two bits of every block.
enum block_type : uint32_t {
    block_type_sync = 0,
    block_type_compressed = 1,
    block_type_raw = 2,
    block_type_end = 3,
};

// Bytes a raw block of `size` bytes takes in the stream.
inline constexpr size_t raw_block_header_size = 5;

// The level class of the zlib-style header for a compression level 0..4.
uint32_t header_level_class(uint32_t level);

void append_stream_header(std::vector<uint8_t>& out, uint32_t dict_log2, uint32_t level_class,
                          bool has_seed, uint32_t seed_adler);

// `size` is 1 .. 2^24.
void append_raw_block(std::vector<uint8_t>& out, const uint8_t* data, size_t size);

void append_sync_block(std::vector<uint8_t>& out, uint32_t flush_type);

void append_end_block(std::vector<uint8_t>& out, uint32_t adler);

}  // namespace lzham
