// Public C-style API of our LZHAM-format codec: parameter records, status
// values, flags and the compress / decompress entry points.
//
// Sizes passed by pointer follow one rule everywhere: on entry they hold the
// bytes available (input) or the room available (output); on return they hold
// the bytes consumed or produced by this call.
//
// Record layouts match the stream format's API records on LP64 hosts (48 and
// 40 bytes), so callers may fill them field by field with the same meaning.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

enum lzham_compress_level {
    LZHAM_COMP_LEVEL_FASTEST = 0,
    LZHAM_COMP_LEVEL_FASTER = 1,
    LZHAM_COMP_LEVEL_DEFAULT = 2,
    LZHAM_COMP_LEVEL_BETTER = 3,
    LZHAM_COMP_LEVEL_UBER = 4,
    LZHAM_TOTAL_COMP_LEVELS = 5,
    LZHAM_FORCE_COMP_LEVEL_DWORD = 0xFFFFFFFF
};

enum lzham_flush_t {
    LZHAM_NO_FLUSH = 0,
    LZHAM_SYNC_FLUSH = 2,
    LZHAM_FULL_FLUSH = 3,
    LZHAM_FINISH = 4,
    LZHAM_TABLE_FLUSH = 10
};

enum lzham_compress_status_t {
    LZHAM_COMP_STATUS_NOT_FINISHED = 0,
    LZHAM_COMP_STATUS_NEEDS_MORE_INPUT = 1,
    LZHAM_COMP_STATUS_HAS_MORE_OUTPUT = 2,
    LZHAM_COMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE = 3,
    LZHAM_COMP_STATUS_SUCCESS = 3,
    LZHAM_COMP_STATUS_FIRST_FAILURE_CODE = 4,
    LZHAM_COMP_STATUS_FAILED = 4,
    LZHAM_COMP_STATUS_FAILED_INITIALIZING = 5,
    LZHAM_COMP_STATUS_INVALID_PARAMETER = 6,
    LZHAM_COMP_STATUS_OUTPUT_BUF_TOO_SMALL = 7,
    LZHAM_COMP_STATUS_FORCE_DWORD = 0xFFFFFFFF
};

enum lzham_decompress_status_t {
    LZHAM_DECOMP_STATUS_NOT_FINISHED = 0,
    LZHAM_DECOMP_STATUS_HAS_MORE_OUTPUT = 1,
    LZHAM_DECOMP_STATUS_NEEDS_MORE_INPUT = 2,
    LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE = 3,
    LZHAM_DECOMP_STATUS_SUCCESS = 3,
    LZHAM_DECOMP_STATUS_FIRST_FAILURE_CODE = 4,
    LZHAM_DECOMP_STATUS_FAILED_INITIALIZING = 4,
    LZHAM_DECOMP_STATUS_FAILED_DEST_BUF_TOO_SMALL = 5,
    LZHAM_DECOMP_STATUS_FAILED_EXPECTED_MORE_RAW_BYTES = 6,
    LZHAM_DECOMP_STATUS_FAILED_BAD_CODE = 7,
    LZHAM_DECOMP_STATUS_FAILED_ADLER32 = 8,
    LZHAM_DECOMP_STATUS_FAILED_BAD_RAW_BLOCK = 9,
    LZHAM_DECOMP_STATUS_FAILED_BAD_COMP_BLOCK_SYNC_CHECK = 10,
    LZHAM_DECOMP_STATUS_FAILED_BAD_ZLIB_HEADER = 11,
    LZHAM_DECOMP_STATUS_FAILED_NEED_SEED_BYTES = 12,
    LZHAM_DECOMP_STATUS_FAILED_BAD_SEED_BYTES = 13,
    LZHAM_DECOMP_STATUS_FAILED_BAD_SYNC_BLOCK = 14,
    LZHAM_DECOMP_STATUS_INVALID_PARAMETER = 15
};

enum lzham_compress_flags {
    LZHAM_COMP_FLAG_EXTREME_PARSING = 2,
    LZHAM_COMP_FLAG_DETERMINISTIC_PARSING = 4,
    LZHAM_COMP_FLAG_TRADEOFF_DECOMPRESSION_RATE_FOR_COMP_RATIO = 16,
    LZHAM_COMP_FLAG_WRITE_ZLIB_STREAM = 32
};

enum lzham_decompress_flags {
    LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED = 1,
    LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 = 2,
    LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM = 4
};

enum {
    LZHAM_MIN_DICT_SIZE_LOG2 = 15,
    LZHAM_MAX_DICT_SIZE_LOG2_X86 = 26,
    LZHAM_MAX_DICT_SIZE_LOG2_X64 = 29,
    LZHAM_MAX_HELPER_THREADS = 64,
    LZHAM_INSANELY_SLOW_TABLE_UPDATE_RATE = 1,
    LZHAM_SLOWEST_TABLE_UPDATE_RATE = 2,
    LZHAM_DEFAULT_TABLE_UPDATE_RATE = 8,
    LZHAM_FASTEST_TABLE_UPDATE_RATE = 20
};

struct lzham_compress_params {
    uint32_t m_struct_size;  // sizeof(lzham_compress_params)
    uint32_t m_dict_size_log2;
    lzham_compress_level m_level;
    uint32_t m_table_update_rate;  // 0 = default (8), else 1..20
    int32_t m_max_helper_threads;  // -1 = as many as practical, 0 = none
    uint32_t m_compress_flags;     // lzham_compress_flags
    uint32_t m_num_seed_bytes;
    const void* m_pSeed_bytes;
    uint32_t m_table_max_update_interval;  // with the slow rate: overrides the rate when either is non-zero
    uint32_t m_table_update_interval_slow_rate;
};

struct lzham_decompress_params {
    uint32_t m_struct_size;  // sizeof(lzham_decompress_params)
    uint32_t m_dict_size_log2;
    uint32_t m_table_update_rate;
    uint32_t m_decompress_flags;  // lzham_decompress_flags
    uint32_t m_num_seed_bytes;
    const void* m_pSeed_bytes;
    uint32_t m_table_max_update_interval;
    uint32_t m_table_update_interval_slow_rate;
};

typedef void* lzham_compress_state_ptr;
typedef void* lzham_decompress_state_ptr;

// Compression. Returns null when the parameters are invalid.
lzham_compress_state_ptr lzham_compress_init(const lzham_compress_params* pParams);
lzham_compress_status_t lzham_compress2(lzham_compress_state_ptr pState, const uint8_t* pIn_buf,
                                        size_t* pIn_buf_size, uint8_t* pOut_buf, size_t* pOut_buf_size,
                                        lzham_flush_t flush_type);
// Frees the state; returns the Adler-32 of all bytes compressed.
uint32_t lzham_compress_deinit(lzham_compress_state_ptr pState);

// Decompression. Returns null when the parameters are invalid.
lzham_decompress_state_ptr lzham_decompress_init(const lzham_decompress_params* pParams);
// `no_more_input_bytes_flag` tells that this call's input is the end of the
// stream. With LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED the output buffer of the
// first call is the whole window: every later call must pass the rest of it,
// i.e. the first call's pointer advanced by the bytes produced so far.
lzham_decompress_status_t lzham_decompress(lzham_decompress_state_ptr pState, const uint8_t* pIn_buf,
                                           size_t* pIn_buf_size, uint8_t* pOut_buf, size_t* pOut_buf_size,
                                           bool no_more_input_bytes_flag);
// Frees the state; returns the computed Adler-32 (flag COMPUTE_ADLER32) or
// else the one stored in the stream.
uint32_t lzham_decompress_deinit(lzham_decompress_state_ptr pState);

// Decodes a whole stream in one call. On entry *pDst_len is the room in
// pDst_buf, on return the bytes written. pAdler32 may be null.
lzham_decompress_status_t lzham_decompress_memory(const lzham_decompress_params* pParams, uint8_t* pDst_buf,
                                                  size_t* pDst_len, const uint8_t* pSrc_buf, size_t src_len,
                                                  uint32_t* pAdler32);

}  // extern "C"

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(lzham_compress_params) == 48);
static_assert(sizeof(lzham_decompress_params) == 40);
#endif
