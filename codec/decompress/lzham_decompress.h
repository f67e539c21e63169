// The streaming decoder behind lzham_decompress*: its state record and the
// call that moves a stream forward by one piece of input and output.
//
// Two output modes:
//   - windowed: the decoder owns a ring of exactly 2^dict_log2 bytes, decodes
//     into it and hands the bytes out through the caller's buffers, which may
//     be of any size;
//   - unbuffered: the caller's buffer is the window and must hold the whole
//     output; the decoder writes straight into it.
//
// Input may arrive in pieces of any size. The decoder works in steps (a block
// header or one LZ item). While enough input is at hand for any step it runs
// them straight; on the last few bytes of a call's input (unless the caller
// said the input is complete) a step is taken only if the bytes hold it
// whole, and undone otherwise, so that everything before a flush point is
// handed out. Bytes of an unfinished step are kept in a small carry-over
// buffer until the next call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "codec/common/lzham_alloc.h"
#include "codec/common/lzham_model.h"
#include "codec/decompress/lzham_huffman_decoder.h"
#include "codec/lzham.h"

namespace lzham {

// Enough input for any one step, including the reader's 8-byte look-ahead.
inline constexpr size_t decoder_step_input = 40;
inline constexpr size_t decoder_carry_capacity = 4 * decoder_step_input;

enum class decoder_phase : uint8_t {
    zlib_header,
    block_start,
    compressed_items,
    raw_data,
    done,
};

struct lz_decoders {
    huffman_decoder lit;
    huffman_decoder dlit;
    huffman_decoder main;
    std::array<huffman_decoder, 2> replen;
    std::array<huffman_decoder, 2> largelen;
    huffman_decoder distlsb;
};

// Rebuilds every decoding table from its model, as a table update does.
void lz_decoders_build(lz_decoders& dec, const lz_models& m);

struct decoder_window {
    uint8_t* data = nullptr;
    size_t size = 0;       // ring: 2^dict_log2; unbuffered: the caller's whole buffer
    size_t pos = 0;        // where the next byte goes
    uint64_t history = 0;  // bytes a distance may reach back (seed + output, at most size in a ring)
    size_t pending = 0;    // ring: decoded bytes not yet handed to the caller
    std::unique_ptr<uint8_t[], codec_free_deleter> ring;
    size_t ring_capacity = 0;
};

struct decompressor {
    // Configuration.
    uint32_t dict_log2 = 0;
    uint32_t flags = 0;
    bool unbuffered = false;
    uint32_t seed_size = 0;
    uint32_t seed_adler = 1;

    // Models and their decoding tables.
    lz_models models;
    lz_decoders decoders;

    // LZ state inside a compressed block.
    uint32_t arith_value = 0;
    uint32_t arith_range = 0;
    match_history history;
    uint32_t state = 0;
    uint32_t match_remaining = 0;  // bytes of the current match not yet copied
    uint32_t match_dist = 0;
    uint32_t raw_remaining = 0;

    // Bits of a partly read byte, left-aligned, between calls.
    uint64_t bit_buf = 0;
    uint32_t bit_count = 0;

    // Input carried over between calls, and how many of its last bytes were
    // taken from the current call's input.
    std::array<uint8_t, decoder_carry_capacity> carry{};
    size_t carry_size = 0;
    size_t carry_from_call = 0;

    decoder_window window;
    // Unbuffered mode: the caller's buffer as the first call gave it.
    uint8_t* unbuffered_base = nullptr;
    size_t unbuffered_size = 0;
    uint64_t total_out = 0;
    uint64_t adler_done = 0;  // output bytes already summed
    uint32_t adler = 1;
    uint32_t stored_adler = 1;

    decoder_phase phase = decoder_phase::block_start;
    lzham_decompress_status_t failure = LZHAM_DECOMP_STATUS_NOT_FINISHED;  // sticky once >= first failure code
};

// Checks the parameters and sets up `d` for a new stream, keeping its ring
// when that is large enough; returns a status other than NOT_FINISHED (and
// leaves `d` as it was) when the parameters are invalid or memory runs out.
lzham_decompress_status_t decompressor_init(decompressor& d, const lzham_decompress_params& params);

// One call of the streaming API (sizes in, consumed/produced out).
lzham_decompress_status_t decompressor_run(decompressor& d, const uint8_t* in, size_t* in_size, uint8_t* out,
                                           size_t* out_size, bool no_more_input);

// The Adler-32 lzham_decompress_deinit reports.
uint32_t decompressor_adler32(const decompressor& d);

}  // namespace lzham
