// The test hook of compress_buffer (lzham_ext.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/lzham.h"
#include "codec/lzham_ext.h"

namespace lzham {

// compress_buffer with segments of `segment_blocks` blocks, so that tests
// see small inputs span several (as compress_init_with_segments does).
lzham_compress_status_t compress_buffer_with_segments(const lzham_compress_params& params, uint32_t segment_blocks,
                                                      const uint8_t* input, size_t size, const stream_sink& sink,
                                                      uint32_t* adler);

}  // namespace lzham
