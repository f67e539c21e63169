// The parts of the stream around and between the coded blocks: the
// zlib-style header, raw (stored) blocks, sync blocks and the end block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/common/lzham_alloc.h"

namespace lzham {

// Bytes of a raw block's header in the stream.
inline constexpr size_t raw_block_header_size = 5;

void append_stream_header(codec_vector<uint8_t>& out, uint32_t dict_log2, uint32_t level, bool has_seed,
                          uint32_t seed_adler);

void append_raw_block(codec_vector<uint8_t>& out, const uint8_t* data, size_t size);

void append_sync_block(codec_vector<uint8_t>& out, uint32_t flush_type);

void append_end_block(codec_vector<uint8_t>& out, uint32_t adler);

}  // namespace lzham
