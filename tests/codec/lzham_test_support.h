// Support of the codec's tests: parameter records, drivers of the public
// compress and decompress calls (whole streams, and streaming in pieces of
// chosen sizes), generated inputs, and the reference vectors from the shared
// folder (none when it is absent).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "codec/lzham.h"
#include "tests/support/codecvectors.h"

namespace lzham_test {

using bytes = std::vector<uint8_t>;

// ---- Parameters ---------------------------------------------------------------

// As a program written for the format's usual C API fills the record: field
// by field, default level, no helper threads.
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

// The compressor tests' parameters: uber level, the fastest table updates,
// deterministic and ratio-tuned parsing with the zlib header (52), one helper.
inline lzham_compress_params make_params(uint32_t dict_log2 = 21, uint32_t level = 4, uint32_t rate = 20,
                                         uint32_t flags = 52) {
    lzham_compress_params p{};
    p.m_struct_size = sizeof(p);
    p.m_dict_size_log2 = dict_log2;
    p.m_level = static_cast<lzham_compress_level>(level);
    p.m_table_update_rate = rate;
    p.m_max_helper_threads = 1;
    p.m_compress_flags = flags;
    return p;
}

inline lzham_decompress_params decompress_params(uint32_t dict_log2 = 16, uint32_t rate = 8,
                                                 uint32_t flags = LZHAM_DECOMP_FLAG_COMPUTE_ADLER32,
                                                 const bytes* seed = nullptr) {
    lzham_decompress_params p;
    std::memset(&p, 0, sizeof p);
    p.m_struct_size = sizeof p;
    p.m_dict_size_log2 = dict_log2;
    p.m_table_update_rate = rate;
    p.m_decompress_flags = flags;
    if (seed != nullptr && !seed->empty()) {
        p.m_num_seed_bytes = static_cast<uint32_t>(seed->size());
        p.m_pSeed_bytes = seed->data();
    }
    return p;
}

// The decoder's parameters for a stream made with `c`.
inline lzham_decompress_params decode_params_for(const lzham_compress_params& c) {
    lzham_decompress_params d{};
    d.m_struct_size = sizeof(d);
    d.m_dict_size_log2 = c.m_dict_size_log2;
    d.m_table_update_rate = c.m_table_update_rate;
    const bool zlib = (c.m_compress_flags & LZHAM_COMP_FLAG_WRITE_ZLIB_STREAM) != 0;
    d.m_decompress_flags = LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 | (zlib ? LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM : 0);
    d.m_num_seed_bytes = c.m_num_seed_bytes;
    d.m_pSeed_bytes = c.m_pSeed_bytes;
    d.m_table_max_update_interval = c.m_table_max_update_interval;
    d.m_table_update_interval_slow_rate = c.m_table_update_interval_slow_rate;
    return d;
}

// ---- Compression ---------------------------------------------------------------

struct compress_result {
    lzham_compress_status_t status = LZHAM_COMP_STATUS_FAILED;
    bytes stream;
    uint32_t adler = 0;
};

// One piece of input and the flush that follows it.
struct input_piece {
    bytes data;
    lzham_flush_t flush;
};

// A piece as the driver hands it over, in place in the caller's bytes.
struct piece_view {
    const uint8_t* data;
    size_t size;
    lzham_flush_t flush;
};

// Each piece in one lzham_compress2 call (repeated with the same flush while
// it has more output), through output chunks of `chunk` bytes.
inline compress_result compress_views(const lzham_compress_params& p, const std::vector<piece_view>& pieces,
                                      size_t chunk) {
    compress_result r;
    lzham_compress_state_ptr s = lzham_compress_init(&p);
    if (s == nullptr) {
        r.status = LZHAM_COMP_STATUS_FAILED_INITIALIZING;
        return r;
    }
    bytes out(chunk);
    for (const piece_view& piece : pieces) {
        size_t pos = 0;
        for (;;) {
            size_t in_size = piece.size - pos;
            size_t out_size = out.size();
            r.status = lzham_compress2(s, piece.data + pos, &in_size, out.data(), &out_size, piece.flush);
            pos += in_size;
            r.stream.insert(r.stream.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(out_size));
            if (r.status >= LZHAM_COMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE ||
                (r.status != LZHAM_COMP_STATUS_HAS_MORE_OUTPUT && pos == piece.size)) {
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

inline compress_result compress_pieces(const lzham_compress_params& p, const std::vector<input_piece>& pieces,
                                       size_t chunk = 1 << 16) {
    std::vector<piece_view> views;
    for (const input_piece& piece : pieces) {
        views.push_back({piece.data.data(), piece.data.size(), piece.flush});
    }
    return compress_views(p, views, chunk);
}

inline compress_result compress_all(const lzham_compress_params& p, const bytes& input) {
    return compress_pieces(p, {{input, LZHAM_FINISH}});
}

// Feeds `input` in pieces of `in_piece` bytes (NO_FLUSH, then FINISH with the
// last piece) and drains the output `out_chunk` bytes per call.
inline compress_result compress(const lzham_compress_params& params, const bytes& input, size_t out_chunk = 65536,
                                size_t in_piece = SIZE_MAX) {
    std::vector<piece_view> pieces;
    size_t pos = 0;
    do {
        const size_t n = std::min(in_piece, input.size() - pos);
        pieces.push_back({input.data() + pos, n, pos + n == input.size() ? LZHAM_FINISH : LZHAM_NO_FLUSH});
        pos += n;
    } while (pos < input.size());
    return compress_views(params, pieces, out_chunk);
}

// ---- Decompression ---------------------------------------------------------------

struct decode_result {
    lzham_decompress_status_t status = LZHAM_DECOMP_STATUS_NOT_FINISHED;
    bytes output;
    size_t consumed = 0;
    uint32_t adler = 0;
};

// One call of lzham_decompress_memory into a buffer of `capacity` bytes.
inline decode_result decode_memory(const lzham_decompress_params& p, const bytes& stream, size_t capacity) {
    decode_result r;
    r.output.resize(capacity);
    size_t len = capacity;
    r.status = lzham_decompress_memory(&p, r.output.data(), &len, stream.data(), stream.size(), &r.adler);
    r.output.resize(len);
    r.consumed = stream.size();
    return r;
}

// A stream made with `params`, in one call into a buffer of `expected_size`
// plus some slack.
inline decode_result decode(const lzham_compress_params& params, const bytes& stream, size_t expected_size) {
    return decode_memory(decode_params_for(params), stream, expected_size + 64);
}

// Piece sizes that cycle through a fixed pattern, so that every call boundary
// lands somewhere else in the stream.
struct piece_sizes {
    std::vector<size_t> pattern;
    size_t next = 0;
    size_t take() { return pattern[next++ % pattern.size()]; }
};

struct stream_limits {
    size_t output = SIZE_MAX;  // damaged streams may produce garbage for a while
    size_t calls = SIZE_MAX;
    bool end_flag = true;  // the last input piece says it is the end
};

// Streaming decode through lzham_decompress with input and output given in
// pieces. Stops at the limits, and without the end flag once all input is
// taken and the decoder asks for more.
inline decode_result decode_streaming(const lzham_decompress_params& p, const bytes& stream, piece_sizes in_pieces,
                                      piece_sizes out_pieces, stream_limits limits = {}) {
    decode_result r;
    lzham_decompress_state_ptr state = lzham_decompress_init(&p);
    if (state == nullptr) {
        r.status = LZHAM_DECOMP_STATUS_INVALID_PARAMETER;
        return r;
    }
    std::vector<uint8_t> piece;
    size_t in_pos = 0;
    size_t in_offered = 0;  // bytes handed over in the current piece, not yet consumed
    for (size_t calls = 0; calls < limits.calls && r.output.size() <= limits.output; ++calls) {
        if (in_offered == 0) {
            in_offered = std::min(in_pieces.take(), stream.size() - in_pos);
        }
        size_t in_size = in_offered;
        const bool last = limits.end_flag && in_pos + in_size == stream.size();
        piece.resize(out_pieces.take());
        size_t out_size = piece.size();
        r.status = lzham_decompress(state, stream.data() + in_pos, &in_size, piece.data(), &out_size, last);
        in_pos += in_size;
        in_offered -= in_size;
        r.output.insert(r.output.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(out_size));
        if (r.status >= LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
            break;
        }
        if (!limits.end_flag && r.status == LZHAM_DECOMP_STATUS_NEEDS_MORE_INPUT && in_pos == stream.size()) {
            break;
        }
    }
    r.consumed = in_pos;
    r.adler = lzham_decompress_deinit(state);
    return r;
}

// A stream made with `params`, `piece` bytes of input and output at a time.
inline decode_result decode_streaming(const lzham_compress_params& params, const bytes& stream, size_t piece) {
    return decode_streaming(decode_params_for(params), stream, {{piece}}, {{piece}});
}

// Streaming into the caller's buffer (unbuffered mode): input in pieces, the
// output buffer given as the rest of one buffer of `capacity` bytes.
inline decode_result decode_unbuffered_streaming(const lzham_decompress_params& p, const bytes& stream,
                                                 piece_sizes in_pieces, size_t capacity) {
    decode_result r;
    lzham_decompress_params params = p;
    params.m_decompress_flags |= LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED;
    lzham_decompress_state_ptr state = lzham_decompress_init(&params);
    if (state == nullptr) {
        r.status = LZHAM_DECOMP_STATUS_INVALID_PARAMETER;
        return r;
    }
    r.output.resize(capacity);
    size_t in_pos = 0;
    size_t out_pos = 0;
    for (size_t calls = 0; calls < 4 * stream.size() + 16; ++calls) {
        size_t in_size = std::min(in_pieces.take(), stream.size() - in_pos);
        const bool last = in_pos + in_size == stream.size();
        size_t out_size = capacity - out_pos;
        r.status =
            lzham_decompress(state, stream.data() + in_pos, &in_size, r.output.data() + out_pos, &out_size, last);
        in_pos += in_size;
        out_pos += out_size;
        if (r.status >= LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
            break;
        }
    }
    r.output.resize(out_pos);
    r.consumed = in_pos;
    r.adler = lzham_decompress_deinit(state);
    return r;
}

// ---- Inputs ---------------------------------------------------------------

inline uint32_t adler32_of(const bytes& data) {
    uint32_t s1 = 1;
    uint32_t s2 = 0;
    for (uint8_t b : data) {
        s1 = (s1 + b) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    return (s2 << 16) | s1;
}

inline bytes random_bytes(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    bytes out(size);
    for (auto& b : out) {
        b = static_cast<uint8_t>(rng() >> 24);
    }
    return out;
}

// Data with the features a parser meets: words, records with repeating
// fields, byte runs (some far longer than a plain match), copies from any
// distance, random stretches and little-endian doubles.
inline bytes structured_bytes(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    static const char* const words[] = {"vertex", "normal",   "the",    "of",    "mesh", "scene", "and", "texture",
                                        "a",      "material", "object", "light", "to",   "in",    "uv",  "face"};
    bytes out;
    out.reserve(size);
    while (out.size() < size) {
        switch (rng() % 7) {
            case 0:
                for (int i = 0, n = 4 + static_cast<int>(rng() % 60); i < n; ++i) {
                    const char* w = words[rng() % 16];
                    out.insert(out.end(), w, w + std::strlen(w));
                    out.push_back(rng() % 9 == 0 ? '\n' : ' ');
                }
                break;
            case 1: {
                const uint32_t id = rng() % 50;
                for (int i = 0, n = 1 + static_cast<int>(rng() % 20); i < n; ++i) {
                    const uint32_t rec[4] = {id, static_cast<uint32_t>(i), 0x3F800000u,
                                             static_cast<uint32_t>(rng() % 4)};
                    const auto* p = reinterpret_cast<const uint8_t*>(rec);
                    out.insert(out.end(), p, p + sizeof(rec));
                }
                break;
            }
            case 2: {
                const bool long_run = rng() % 8 == 0;
                const size_t len = long_run ? 300 + rng() % 70000 : 1 + rng() % 300;
                const bool zero = rng() % 3 == 0;
                const uint8_t value = zero ? 0 : static_cast<uint8_t>(rng());
                out.insert(out.end(), len, value);
                break;
            }
            case 3:
                if (out.size() > 16) {
                    const size_t reach = rng() % 2 ? 64 : 4000000;
                    const size_t dist = 1 + rng() % std::min<size_t>(out.size(), reach);
                    const size_t spread = rng() % 5 == 0 ? 5000 : 40;
                    const size_t len = 2 + rng() % spread;
                    for (size_t i = 0; i < len; ++i) {
                        out.push_back(out[out.size() - dist]);
                    }
                }
                break;
            case 4:
                for (int i = 0, n = static_cast<int>(rng() % 200); i < n; ++i) {
                    out.push_back(static_cast<uint8_t>(rng()));
                }
                break;
            default:
                for (int i = 0, n = 1 + static_cast<int>(rng() % 30); i < n; ++i) {
                    const double v = static_cast<double>(rng() % 1000) / 64.0;
                    uint8_t b[8];
                    std::memcpy(b, &v, 8);
                    out.insert(out.end(), b, b + 8);
                }
                break;
        }
    }
    out.resize(size);
    return out;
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

// ---- Reference vectors ---------------------------------------------------------------

inline std::string vector_dir() { return qxtest::codecvectordir().string(); }

struct vector_case {
    std::string name;
    size_t input_size = 0;
    uint32_t dict_log2 = 0;
    uint32_t table_update_rate = 0;
    uint32_t adler32 = 0;
    bytes input;
    bytes stream;
    bytes seed;
};

// All rows of the manifest with their files; empty when the folder is absent.
inline std::vector<vector_case> load_vectors() {
    std::vector<vector_case> cases;
    for (const qxtest::codecvector& row : qxtest::readcodecmanifest()) {
        qxtest::codecvectorfiles files;
        if (!qxtest::loadcodecvector(row.name, files)) {
            continue;
        }
        cases.push_back({row.name, static_cast<size_t>(row.inputsize), row.dictlog2, row.tableupdaterate, row.adler32,
                         std::move(files.input), std::move(files.stream), std::move(files.seed)});
    }
    return cases;
}

inline const std::vector<vector_case>& vectors() {
    static const std::vector<vector_case> all = load_vectors();
    return all;
}

inline const vector_case* find_vector(const std::string& name) {
    for (const vector_case& c : vectors()) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

inline lzham_decompress_params vector_params(const vector_case& c, uint32_t extra_flags = 0) {
    return decompress_params(c.dict_log2, c.table_update_rate,
                             LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 | LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM | extra_flags,
                             &c.seed);
}

// ---- Expectations ---------------------------------------------------------------

inline const char* status_name(lzham_decompress_status_t s) {
    static const char* const names[] = {"NOT_FINISHED",
                                        "HAS_MORE_OUTPUT",
                                        "NEEDS_MORE_INPUT",
                                        "SUCCESS",
                                        "FAILED_INITIALIZING",
                                        "FAILED_DEST_BUF_TOO_SMALL",
                                        "FAILED_EXPECTED_MORE_RAW_BYTES",
                                        "FAILED_BAD_CODE",
                                        "FAILED_ADLER32",
                                        "FAILED_BAD_RAW_BLOCK",
                                        "FAILED_BAD_COMP_BLOCK_SYNC_CHECK",
                                        "FAILED_BAD_ZLIB_HEADER",
                                        "FAILED_NEED_SEED_BYTES",
                                        "FAILED_BAD_SEED_BYTES",
                                        "FAILED_BAD_SYNC_BLOCK",
                                        "INVALID_PARAMETER"};
    return static_cast<unsigned>(s) < 16 ? names[s] : "?";
}

// The stream decodes to `expected` in one call, streaming through the ring
// in small pieces, and streaming into the caller's buffer.
inline void expect_decodes(const lzham_decompress_params& p, const bytes& stream, const bytes& expected) {
    const decode_result one = decode_memory(p, stream, expected.size());
    EXPECT_EQ(one.status, LZHAM_DECOMP_STATUS_SUCCESS) << "one call: " << status_name(one.status);
    EXPECT_TRUE(one.output == expected) << "one call";

    const decode_result ring = decode_streaming(p, stream, {{1, 7, 3, 2, 5, 4, 6}}, {{97, 1, 300, 13, 2}});
    EXPECT_EQ(ring.status, LZHAM_DECOMP_STATUS_SUCCESS) << "ring: " << status_name(ring.status);
    EXPECT_EQ(ring.consumed, stream.size()) << "ring";
    EXPECT_TRUE(ring.output == expected) << "ring";

    if (p.m_num_seed_bytes == 0) {
        const decode_result flat = decode_unbuffered_streaming(p, stream, {{3, 1, 8, 2}}, expected.size());
        EXPECT_EQ(flat.status, LZHAM_DECOMP_STATUS_SUCCESS) << "unbuffered: " << status_name(flat.status);
        EXPECT_TRUE(flat.output == expected) << "unbuffered";
    }
}

// The stream does not decode to `expected` in one call (some setting or byte
// it depends on is wrong).
inline void expect_not_decodes(const lzham_decompress_params& p, const bytes& stream, const bytes& expected) {
    const decode_result one = decode_memory(p, stream, expected.size() + 1000);
    EXPECT_FALSE(one.status == LZHAM_DECOMP_STATUS_SUCCESS && one.output == expected);
}

}  // namespace lzham_test
