// Test support for the decoder tests: the reference vectors (read from the
// shared folder, skipped when it is absent) and small decode drivers over the
// public API.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "codec/lzham.h"
#include "tests/support/codecvectors.h"

namespace lzham_test {

using bytes = std::vector<uint8_t>;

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

inline lzham_decompress_params make_params(uint32_t dict_log2, uint32_t rate, uint32_t flags,
                                           const bytes* seed = nullptr) {
    lzham_decompress_params p{};
    p.m_struct_size = sizeof(p);
    p.m_dict_size_log2 = dict_log2;
    p.m_table_update_rate = rate;
    p.m_decompress_flags = flags;
    if (seed != nullptr && !seed->empty()) {
        p.m_num_seed_bytes = static_cast<uint32_t>(seed->size());
        p.m_pSeed_bytes = seed->data();
    }
    return p;
}

inline lzham_decompress_params vector_params(const vector_case& c, uint32_t extra_flags = 0) {
    return make_params(c.dict_log2, c.table_update_rate,
                       LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 | LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM | extra_flags, &c.seed);
}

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

// Piece sizes that cycle through a fixed pattern, so that every call boundary
// lands somewhere else in the stream.
struct piece_sizes {
    std::vector<size_t> pattern;
    size_t next = 0;
    size_t take() { return pattern[next++ % pattern.size()]; }
};

// Streaming decode through lzham_decompress with input and output given in
// pieces. Stops after `output_limit` bytes (damaged streams may produce
// garbage for a while) or `call_limit` calls.
inline decode_result decode_streaming(const lzham_decompress_params& p, const bytes& stream, piece_sizes in_pieces,
                                      piece_sizes out_pieces, size_t output_limit = SIZE_MAX,
                                      size_t call_limit = SIZE_MAX) {
    decode_result r;
    lzham_decompress_state_ptr state = lzham_decompress_init(&p);
    if (state == nullptr) {
        r.status = LZHAM_DECOMP_STATUS_INVALID_PARAMETER;
        return r;
    }
    std::vector<uint8_t> piece;
    size_t in_pos = 0;
    size_t in_offered = 0;  // bytes handed over in the current piece, not yet consumed
    for (size_t calls = 0; calls < call_limit && r.output.size() <= output_limit; ++calls) {
        if (in_offered == 0) {
            in_offered = std::min(in_pieces.take(), stream.size() - in_pos);
        }
        size_t in_size = in_offered;
        const bool last = in_pos + in_size == stream.size();
        piece.resize(out_pieces.take());
        size_t out_size = piece.size();
        r.status = lzham_decompress(state, stream.data() + in_pos, &in_size, piece.data(), &out_size, last);
        in_pos += in_size;
        in_offered -= in_size;
        r.output.insert(r.output.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(out_size));
        if (r.status >= LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
            break;
        }
    }
    r.consumed = in_pos;
    r.adler = lzham_decompress_deinit(state);
    return r;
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
