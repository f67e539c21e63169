// Helpers of the tests that use the codec only through its public header,
// as a program written for the format's usual C API would: parameter
// records filled field by field, and the streaming calls driven in loops.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/lzham.h"

namespace lzham_api_test {

using bytes = std::vector<uint8_t>;

inline lzham_compress_params compress_params(uint32_t dict_log2 = 16, uint32_t rate = 8, uint32_t flags = 0) {
    lzham_compress_params p;
    std::memset(&p, 0, sizeof p);
    p.m_struct_size = sizeof p;
    p.m_dict_size_log2 = dict_log2;
    p.m_level = LZHAM_COMP_LEVEL_DEFAULT;
    p.m_table_update_rate = rate;
    p.m_compress_flags = flags;
    return p;
}

inline lzham_decompress_params decompress_params(uint32_t dict_log2 = 16, uint32_t rate = 8,
                                                 uint32_t flags = LZHAM_DECOMP_FLAG_COMPUTE_ADLER32) {
    lzham_decompress_params p;
    std::memset(&p, 0, sizeof p);
    p.m_struct_size = sizeof p;
    p.m_dict_size_log2 = dict_log2;
    p.m_table_update_rate = rate;
    p.m_decompress_flags = flags;
    return p;
}

// Text from a small word list, with enough repeats to give matches of every
// kind and enough variety for the tables to rebuild often.
inline bytes wordy_text(size_t size, uint32_t seed) {
    static const char* const words[] = {"mesh ",    "vertex ",  "normal ", "uv ",   "material ", "scene ",
                                        "texture ", "channel ", "index ",  "face ", "smooth ",   "\n"};
    bytes out;
    uint32_t x = seed * 2654435761u + 1;
    while (out.size() < size) {
        x = x * 1664525u + 1013904223u;
        const char* w = words[(x >> 24) % 12];
        out.insert(out.end(), w, w + std::strlen(w));
        if ((x & 0xF0) == 0) {
            out.push_back(static_cast<uint8_t>('0' + (x >> 8) % 10));
        }
    }
    out.resize(size);
    return out;
}

struct compressed {
    lzham_compress_status_t status = LZHAM_COMP_STATUS_FAILED;
    bytes stream;
    uint32_t adler = 0;
};

// One piece of input and the flush that follows it.
struct input_piece {
    bytes data;
    lzham_flush_t flush;
};

// Each piece in one lzham_compress2 call (repeated with the same flush while
// it has more output), through output chunks of `chunk` bytes.
inline compressed compress_pieces(const lzham_compress_params& p, const std::vector<input_piece>& pieces,
                                  size_t chunk = 1 << 16) {
    compressed r;
    lzham_compress_state_ptr s = lzham_compress_init(&p);
    if (s == nullptr) {
        r.status = LZHAM_COMP_STATUS_FAILED_INITIALIZING;
        return r;
    }
    bytes out(chunk);
    for (const input_piece& piece : pieces) {
        size_t pos = 0;
        for (;;) {
            size_t in_size = piece.data.size() - pos;
            size_t out_size = out.size();
            r.status = lzham_compress2(s, piece.data.data() + pos, &in_size, out.data(), &out_size, piece.flush);
            pos += in_size;
            r.stream.insert(r.stream.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(out_size));
            if (r.status >= LZHAM_COMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE ||
                (r.status != LZHAM_COMP_STATUS_HAS_MORE_OUTPUT && pos == piece.data.size())) {
                break;
            }
        }
        if (r.status >= LZHAM_COMP_STATUS_FIRST_FAILURE_CODE) {
            break;
        }
    }
    r.adler = lzham_compress_deinit(s);
    return r;
}

inline compressed compress_all(const lzham_compress_params& p, const bytes& input) {
    return compress_pieces(p, {{input, LZHAM_FINISH}});
}

struct decompressed {
    lzham_decompress_status_t status = LZHAM_DECOMP_STATUS_FAILED_INITIALIZING;
    bytes data;
    size_t consumed = 0;
    uint32_t adler = 0;
};

// Streams `stream` through a buffered decoder in input pieces of `in_piece`
// and output pieces of `out_piece` bytes; `end_flag` says whether the last
// piece carries the end-of-input flag.
inline decompressed decompress_streaming(const lzham_decompress_params& p, const bytes& stream, size_t in_piece,
                                         size_t out_piece, bool end_flag = true) {
    decompressed r;
    lzham_decompress_state_ptr s = lzham_decompress_init(&p);
    if (s == nullptr) {
        return r;
    }
    bytes out(out_piece);
    for (;;) {
        size_t in_size = std::min(in_piece, stream.size() - r.consumed);
        const bool last = end_flag && r.consumed + in_size == stream.size();
        size_t out_size = out.size();
        r.status = lzham_decompress(s, stream.data() + r.consumed, &in_size, out.data(), &out_size, last);
        r.consumed += in_size;
        r.data.insert(r.data.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(out_size));
        if (r.status >= LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
            break;
        }
        if (r.status == LZHAM_DECOMP_STATUS_NEEDS_MORE_INPUT && r.consumed == stream.size()) {
            break;  // only without the end flag
        }
    }
    r.adler = lzham_decompress_deinit(s);
    return r;
}

inline decompressed decompress_all(const lzham_decompress_params& p, const bytes& stream, size_t capacity) {
    decompressed r;
    r.data.resize(capacity);
    size_t len = capacity;
    r.status = lzham_decompress_memory(&p, r.data.data(), &len, stream.data(), stream.size(), &r.adler);
    r.data.resize(len);
    return r;
}

}  // namespace lzham_api_test
