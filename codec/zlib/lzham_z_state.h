// The state behind a lzham_z_stream: the codec's streaming state and what
// the wrappers need to restart it.
#pragma once

#include <cstdint>

#include "codec/lzham.h"

struct lzham_z_internal_state {
    bool compressing = false;
    lzham_compress_params compress{};
    lzham_decompress_params decompress{};
    lzham_compress_state_ptr compressor = nullptr;
    lzham_decompress_state_ptr decompressor = nullptr;
    bool ended = false;  // the whole stream is handed out
};

namespace lzham {

// The stream's state, or null when the stream is not one of ours.
inline lzham_z_internal_state* z_state_of(lzham_z_streamp stream, bool compressing) {
    if (stream == nullptr || stream->state == nullptr || stream->state->compressing != compressing) {
        return nullptr;
    }
    return stream->state;
}

// Counters and checksum of a stream at its start.
inline void z_stream_start(lzham_z_streamp stream) {
    stream->total_in = 0;
    stream->total_out = 0;
    stream->msg = nullptr;
    stream->data_type = LZHAM_Z_UNKNOWN;
    stream->adler = LZHAM_Z_ADLER32_INIT;
    stream->reserved = 0;
}

}  // namespace lzham
