// Public API of our LZHAM-format codec: parameter records, status values,
// flags and the compress / decompress entry points, under the names a program
// written against the format's usual C API expects. This header stands on its
// own: it includes nothing of the codec's internals, and compiles as C or C++.
//
// Sizes passed by pointer follow one rule everywhere: on entry they hold the
// bytes available (input) or the room available (output); on return they hold
// the bytes consumed or produced by this call.
//
// Record layouts match the format's API records on LP64 hosts (48 and 40
// bytes), so callers may fill them field by field with the same meaning.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char lzham_uint8;
typedef int32_t lzham_int32;
typedef uint32_t lzham_uint32;
typedef unsigned int lzham_bool;

#define LZHAM_DLL_VERSION 0x1010

typedef enum lzham_compress_level {
    LZHAM_COMP_LEVEL_FASTEST = 0,
    LZHAM_COMP_LEVEL_FASTER = 1,
    LZHAM_COMP_LEVEL_DEFAULT = 2,
    LZHAM_COMP_LEVEL_BETTER = 3,
    LZHAM_COMP_LEVEL_UBER = 4,
    LZHAM_TOTAL_COMP_LEVELS = 5,
    LZHAM_FORCE_COMP_LEVEL_DWORD = 0xFFFFFFFF
} lzham_compress_level;

// lzham_compress2 takes any other value as LZHAM_FINISH.
typedef enum lzham_flush_t {
    LZHAM_NO_FLUSH = 0,
    LZHAM_SYNC_FLUSH = 2,
    LZHAM_FULL_FLUSH = 3,
    LZHAM_FINISH = 4,
    LZHAM_TABLE_FLUSH = 10
} lzham_flush_t;

typedef enum lzham_compress_status_t {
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
} lzham_compress_status_t;

typedef enum lzham_decompress_status_t {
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
} lzham_decompress_status_t;

typedef enum lzham_compress_flags {
    LZHAM_COMP_FLAG_EXTREME_PARSING = 2,
    LZHAM_COMP_FLAG_DETERMINISTIC_PARSING = 4,
    LZHAM_COMP_FLAG_TRADEOFF_DECOMPRESSION_RATE_FOR_COMP_RATIO = 16,
    LZHAM_COMP_FLAG_WRITE_ZLIB_STREAM = 32
} lzham_compress_flags;

typedef enum lzham_decompress_flags {
    LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED = 1,
    LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 = 2,
    LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM = 4
} lzham_decompress_flags;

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

typedef struct lzham_compress_params {
    lzham_uint32 m_struct_size;  // sizeof(lzham_compress_params)
    lzham_uint32 m_dict_size_log2;
    lzham_compress_level m_level;
    lzham_uint32 m_table_update_rate;  // 0 = default (8), else 1..20 (clamped)
    // Negative: the machine's processors less one; above 64: 64; 0: none.
    lzham_int32 m_max_helper_threads;
    lzham_uint32 m_compress_flags;  // lzham_compress_flags
    lzham_uint32 m_num_seed_bytes;
    const void* m_pSeed_bytes;
    // Only the low 16 bits of the two overrides count. When both are 0 the
    // rate applies; otherwise they replace it, and 0 in one of them means 64.
    lzham_uint32 m_table_max_update_interval;
    lzham_uint32 m_table_update_interval_slow_rate;
} lzham_compress_params;

typedef struct lzham_decompress_params {
    lzham_uint32 m_struct_size;  // sizeof(lzham_decompress_params)
    lzham_uint32 m_dict_size_log2;
    lzham_uint32 m_table_update_rate;
    lzham_uint32 m_decompress_flags;  // lzham_decompress_flags
    lzham_uint32 m_num_seed_bytes;
    const void* m_pSeed_bytes;
    lzham_uint32 m_table_max_update_interval;
    lzham_uint32 m_table_update_interval_slow_rate;
} lzham_decompress_params;

typedef void* lzham_compress_state_ptr;
typedef void* lzham_decompress_state_ptr;

// ---- Library ----------------------------------------------------------------

// LZHAM_DLL_VERSION.
lzham_uint32 lzham_get_version(void);

// `size` 0 frees `p` and returns null; otherwise (re)allocates, or returns
// null on failure. `pActual_size` (may be null) receives the usable size.
typedef void* (*lzham_realloc_func)(void* p, size_t size, size_t* pActual_size, lzham_bool movable, void* pUser_data);
typedef size_t (*lzham_msize_func)(void* p, void* pUser_data);

// From now on the codec's state records, windows and output queues are
// allocated through `pRealloc` (the encoder's internal working tables still
// come from the C++ heap); nulls bring back the C library's heap. Memory is
// always freed through the callback that allocated it. `pMSize` is not
// needed and may be null.
void lzham_set_memory_callbacks(lzham_realloc_func pRealloc, lzham_msize_func pMSize, void* pUser_data);

// ---- Compression --------------------------------------------------------------

// Returns null when the parameters are invalid or memory runs out.
lzham_compress_state_ptr lzham_compress_init(const lzham_compress_params* pParams);
// The same parameters, ready for a new stream; keeps the buffers. Returns the
// state, or null (the state then stays as it was, still to be freed).
lzham_compress_state_ptr lzham_compress_reinit(lzham_compress_state_ptr pState);
// Frees the state; returns the Adler-32 of all bytes compressed.
lzham_uint32 lzham_compress_deinit(lzham_compress_state_ptr pState);

// lzham_compress2 with LZHAM_FINISH when the flag is set, else LZHAM_NO_FLUSH.
lzham_compress_status_t lzham_compress(lzham_compress_state_ptr pState, const lzham_uint8* pIn_buf,
                                       size_t* pIn_buf_size, lzham_uint8* pOut_buf, size_t* pOut_buf_size,
                                       lzham_bool no_more_input_bytes_flag);
// A call with no output room at all is an invalid parameter. Every call
// with a sync, full or table flush writes its sync block, unless it only
// hands out what an earlier call queued.
lzham_compress_status_t lzham_compress2(lzham_compress_state_ptr pState, const lzham_uint8* pIn_buf,
                                        size_t* pIn_buf_size, lzham_uint8* pOut_buf, size_t* pOut_buf_size,
                                        lzham_flush_t flush_type);
// A whole stream in one call. On return *pDst_len holds the bytes written;
// LZHAM_COMP_STATUS_OUTPUT_BUF_TOO_SMALL when the stream does not fit.
// pAdler32 (may be null) receives the Adler-32 of the source.
lzham_compress_status_t lzham_compress_memory(const lzham_compress_params* pParams, lzham_uint8* pDst_buf,
                                              size_t* pDst_len, const lzham_uint8* pSrc_buf, size_t src_len,
                                              lzham_uint32* pAdler32);

// ---- Decompression ----------------------------------------------------------------

// Returns null when the parameters are invalid or memory runs out.
lzham_decompress_state_ptr lzham_decompress_init(const lzham_decompress_params* pParams);
// New parameters for a new stream; the window is kept when it is large
// enough. Returns the state, or null (the state then stays as it was, still
// to be freed).
lzham_decompress_state_ptr lzham_decompress_reinit(lzham_decompress_state_ptr pState,
                                                   const lzham_decompress_params* pParams);
// `no_more_input_bytes_flag` tells that this call's input is the end of the
// stream. Without it every item that the input holds completely is decoded,
// so a stream cut after a sync or full flush hands out all data before it.
// With LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED the caller's buffer is the whole
// window: every call passes the first call's pointer and size again (or, as
// well, that pointer advanced by the bytes produced so far with the rest of
// the size), and *pOut_buf_size returns the bytes this call wrote.
lzham_decompress_status_t lzham_decompress(lzham_decompress_state_ptr pState, const lzham_uint8* pIn_buf,
                                           size_t* pIn_buf_size, lzham_uint8* pOut_buf, size_t* pOut_buf_size,
                                           lzham_bool no_more_input_bytes_flag);
// Frees the state; returns the computed Adler-32 (flag COMPUTE_ADLER32) or
// else the one stored in the stream.
lzham_uint32 lzham_decompress_deinit(lzham_decompress_state_ptr pState);

// Decodes a whole stream in one call, through sync and full flushes too,
// and with seed bytes as well. On entry *pDst_len is the room in pDst_buf,
// on return the bytes written. pAdler32 may be null.
lzham_decompress_status_t lzham_decompress_memory(const lzham_decompress_params* pParams, lzham_uint8* pDst_buf,
                                                  size_t* pDst_len, const lzham_uint8* pSrc_buf, size_t src_len,
                                                  lzham_uint32* pAdler32);

#ifdef __cplusplus
}  // extern "C"
#endif

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
#ifdef __cplusplus
static_assert(sizeof(lzham_compress_params) == 48, "compress record layout");
static_assert(sizeof(lzham_decompress_params) == 40, "decompress record layout");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(lzham_compress_params) == 48, "compress record layout");
_Static_assert(sizeof(lzham_decompress_params) == 40, "decompress record layout");
#endif
#endif
