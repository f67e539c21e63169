// Helpers shared by the compressor tests: driving lzham_compress2 and the
// decoder, and generated inputs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/lzham.h"

namespace lzham_test {

using bytes = std::vector<uint8_t>;

// The defaults are a valid set that tests then alter. Value initialization zeroes the fields not
// set here, so there is no seed unless a test adds one. Flags of 52 include the value 32 that
// brings the zlib header; pass 0 for a stream without it.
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

struct compress_result {
    // Starts as a failure, so a refused init shows up in a test's status check without a separate
    // flag.
    lzham_compress_status_t status = LZHAM_COMP_STATUS_FAILED;
    bytes stream;
    uint32_t adler = 0;
};

// Feeds `input` in pieces of `in_piece` bytes (NO_FLUSH, then FINISH with the
// last piece) and drains the output `out_chunk` bytes per call.
inline compress_result compress(const lzham_compress_params& params, const bytes& input, size_t out_chunk = 65536,
                                size_t in_piece = SIZE_MAX) {
    compress_result r;
    lzham_compress_state_ptr state = lzham_compress_init(&params);
    if (state == nullptr) {
        return r;
    }
    size_t pos = 0;
    bytes chunk(out_chunk);
    for (;;) {
        // pos never passes the input size, so the subtraction can't wrap. SIZE_MAX as the piece
        // offers all that is left; empty input gives a piece of 0 and FINISH on the first call.
        const size_t piece = std::min(in_piece, input.size() - pos);
        const bool last = pos + piece == input.size();
        size_t in_size = piece;
        size_t out_size = chunk.size();
        r.status = lzham_compress2(state, input.data() + pos, &in_size, chunk.data(), &out_size,
                                   last ? LZHAM_FINISH : LZHAM_NO_FLUSH);
        // The call may take less than the piece, and the rest is offered again next time. Once a
        // piece reaches the end of the input, the later calls keep using FINISH until the output
        // is drained.
        pos += in_size;
        r.stream.insert(r.stream.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(out_size));
        // The status codes are ordered: those below this mark ask for another call, the others end
        // the stream. A failure leaves the loop too, so callers must check the status.
        if (r.status >= LZHAM_COMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
            break;
        }
    }
    r.adler = lzham_compress_deinit(state);
    return r;
}

// The decoder must be given the same dictionary size, table update settings and seed as the
// compressor, or it can't follow the stream. The seed is passed on as a pointer, so its bytes must
// outlive the decoding.
inline lzham_decompress_params decode_params_for(const lzham_compress_params& c) {
    lzham_decompress_params d{};
    d.m_struct_size = sizeof(d);
    d.m_dict_size_log2 = c.m_dict_size_log2;
    d.m_table_update_rate = c.m_table_update_rate;
    // The header flag has to agree as well: a decoder expecting a header would take the first
    // block's bytes for one.
    const bool zlib = (c.m_compress_flags & LZHAM_COMP_FLAG_WRITE_ZLIB_STREAM) != 0;
    d.m_decompress_flags = LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 | (zlib ? LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM : 0);
    d.m_num_seed_bytes = c.m_num_seed_bytes;
    d.m_pSeed_bytes = c.m_pSeed_bytes;
    d.m_table_max_update_interval = c.m_table_max_update_interval;
    d.m_table_update_interval_slow_rate = c.m_table_update_interval_slow_rate;
    return d;
}

struct decode_result {
    lzham_decompress_status_t status = LZHAM_DECOMP_STATUS_FAILED_INITIALIZING;
    bytes data;
};

// Decodes in one call into a buffer of `expected_size` plus some slack.
inline decode_result decode(const lzham_compress_params& params, const bytes& stream, size_t expected_size) {
    const lzham_decompress_params d = decode_params_for(params);
    decode_result r;
    // The slack lets output that is too long appear as extra data in the comparison, and keeps the
    // buffer non-empty when nothing is expected.
    r.data.resize(expected_size + 64);
    // Goes in as the buffer's capacity and comes back as the decoded length, to which the data is
    // then cut.
    size_t len = r.data.size();
    r.status = lzham_decompress_memory(&d, r.data.data(), &len, stream.data(), stream.size(), nullptr);
    r.data.resize(len);
    return r;
}

// Decodes with the streaming interface, `piece` bytes of input and output at a time.
inline decode_result decode_streaming(const lzham_compress_params& params, const bytes& stream, size_t piece) {
    const lzham_decompress_params d = decode_params_for(params);
    decode_result r;
    lzham_decompress_state_ptr state = lzham_decompress_init(&d);
    if (state == nullptr) {
        return r;
    }
    bytes chunk(piece);
    size_t pos = 0;
    for (;;) {
        size_t in_size = std::min(piece, stream.size() - pos);
        size_t out_size = chunk.size();
        // Worked out before the call, which overwrites in_size with the amount consumed.
        const bool last = pos + in_size == stream.size();
        r.status = lzham_decompress(state, stream.data() + pos, &in_size, chunk.data(), &out_size, last);
        pos += in_size;
        r.data.insert(r.data.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(out_size));
        if (r.status >= LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
            break;
        }
    }
    lzham_decompress_deinit(state);
    return r;
}

// Written independently of the codec, to check its checksums. Reducing at each byte keeps both
// sums under 65521. For the bytes 1, 2, 3 the first sum runs 2, 4, 7 and the second 2, 6, 13,
// giving 0x000D0007.
inline uint32_t adler32_of(const bytes& data) {
    uint32_t s1 = 1;
    uint32_t s2 = 0;
    for (uint8_t b : data) {
        s1 = (s1 + b) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    return (s2 << 16) | s1;
}

// The standard fixes the sequence of mt19937, so a seed gives the same bytes on every platform and
// a failure can be repeated.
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
    // Choices are made with remainders instead of the standard distributions, whose results differ
    // between library implementations. The draws don't depend on the size, so a shorter result is
    // a prefix of a longer one with the same seed.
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
                    // Within one group only the second and fourth fields change, so most bytes
                    // repeat at a distance of 16.
                    const uint32_t rec[4] = {id, static_cast<uint32_t>(i), 0x3F800000u,
                                             static_cast<uint32_t>(rng() % 4)};
                    const auto* p = reinterpret_cast<const uint8_t*>(rec);
                    out.insert(out.end(), p, p + sizeof(rec));
                }
                break;
            }
            case 2: {
                // One run in eight is long, from 300 to 70299 bytes; the others have 1 to 300.
                const bool long_run = rng() % 8 == 0;
                const size_t len = long_run ? 300 + rng() % 70000 : 1 + rng() % 300;
                const bool zero = rng() % 3 == 0;
                const uint8_t value = zero ? 0 : static_cast<uint8_t>(rng());
                out.insert(out.end(), len, value);
                break;
            }
            case 3:
                // Guards the remainder below, which would divide by zero on empty output. With too
                // little data nothing is added and the outer loop draws again.
                if (out.size() > 16) {
                    const size_t reach = rng() % 2 ? 64 : 4000000;
                    const size_t dist = 1 + rng() % std::min<size_t>(out.size(), reach);
                    const size_t spread = rng() % 5 == 0 ? 5000 : 40;
                    const size_t len = 2 + rng() % spread;
                    for (size_t i = 0; i < len; ++i) {
                        // out.size() grows with each byte, so the source moves along at a fixed
                        // distance and may run into bytes just written: after "ab", distance 2 and
                        // length 5 add "ababa".
                        out.push_back(out[out.size() - dist]);
                    }
                }
                break;
            case 4:
                for (int i = 0, n = static_cast<int>(rng() % 200); i < n; ++i) {
                    out.push_back(static_cast<uint8_t>(rng()));
                }
                break;
            // Takes the draws 5 and 6, so doubles come up twice as often as any other kind.
            default:
                for (int i = 0, n = 1 + static_cast<int>(rng() % 30); i < n; ++i) {
                    // Multiples of 1/64 up to 15.609375 are exact and need few mantissa bits, so
                    // the low five bytes of each double are zero.
                    const double v = static_cast<double>(rng() % 1000) / 64.0;
                    uint8_t b[8];
                    std::memcpy(b, &v, 8);
                    out.insert(out.end(), b, b + 8);
                }
                break;
        }
    }
    // The last item usually overshoots, and the cut may fall in the middle of a word or record.
    out.resize(size);
    return out;
}

}  // namespace lzham_test
