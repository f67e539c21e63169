// Our extension of the codec's API, beside the C API of lzham.h: C++ only,
// and not part of the format's usual API. Programs of ours that hold their
// whole input in memory compress it here, in one call, into a sink.
//
// Compression of an input that is all in memory at once.
//
// An input longer than 32 MiB (or the streaming compressor's segment of two
// dictionaries, if longer) is cut into four segments (more, of 1 GiB each,
// above 4 GiB), which are searched and coded at the same time on helper
// threads, each read in place with a match finder that starts from the
// dictionary before it and with models of its own that start fresh there;
// the first compressed block of each segment after the first resets the
// decoder's models to match (compress/lzham_segment_coder.h). The caller's thread
// hands the blocks on in order. The stream depends on the input and the
// parameters alone, not on the number of helper threads; an input of one
// streaming segment (16 MiB) gets the streaming compressor's stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/lzham.h"

namespace lzham {

struct stream_sink {
    void* context = nullptr;
    // The next bytes of the stream; false stops the compression.
    bool (*put)(void* context, const uint8_t* bytes, size_t size) = nullptr;
    // After each block, the input bytes coded so far (may be left null).
    void (*progress)(void* context, uint64_t done, uint64_t total) = nullptr;
};

// The whole stream of `input` into `sink`. Statuses as lzham_compress_memory
// gives them; LZHAM_COMP_STATUS_FAILED when the sink refused bytes. `adler`
// (may be null) receives the input's Adler-32.
lzham_compress_status_t compress_buffer(const lzham_compress_params& params, const uint8_t* input, size_t size,
                                        const stream_sink& sink, uint32_t* adler);

}  // namespace lzham
