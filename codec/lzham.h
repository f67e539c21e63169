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

// Limits, as preprocessor macros so that `#if` can test them.
#define LZHAM_MIN_DICT_SIZE_LOG2 15
#define LZHAM_MAX_DICT_SIZE_LOG2_X86 26
#define LZHAM_MAX_DICT_SIZE_LOG2_X64 29
#define LZHAM_MAX_HELPER_THREADS 64
// The alignment the blocks of a lzham_set_memory_callbacks callback must
// have (malloc's blocks have it); the codec's own blocks keep it.
#define LZHAM_MIN_ALLOC_ALIGNMENT (sizeof(size_t) * 2)

// Defined (as 1) on 64-bit targets only.
#if UINTPTR_MAX > 0xFFFFFFFFu
#define LZHAM_64BIT 1
#endif

// The calling convention and linkage of the entry points. The codec is a
// static library: nothing to export, unless a build defines it.
#ifndef LZHAM_CDECL
#ifdef _WIN32
#define LZHAM_CDECL __cdecl
#else
#define LZHAM_CDECL
#endif
#endif
#ifndef LZHAM_DLL_EXPORT
#define LZHAM_DLL_EXPORT
#endif

typedef enum lzham_compress_level {
    LZHAM_COMP_LEVEL_FASTEST = 0,
    LZHAM_COMP_LEVEL_FASTER = 1,
    LZHAM_COMP_LEVEL_DEFAULT = 2,
    LZHAM_COMP_LEVEL_BETTER = 3,
    LZHAM_COMP_LEVEL_UBER = 4,
    LZHAM_TOTAL_COMP_LEVELS = 5,
    LZHAM_COMP_LEVEL_FORCE_DWORD = 0xFFFFFFFF
} lzham_compress_level;

// lzham_compress2 takes any other value as the end of the stream (see there).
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

typedef enum lzham_table_update_rate {
    LZHAM_INSANELY_SLOW_TABLE_UPDATE_RATE = 1,
    LZHAM_SLOWEST_TABLE_UPDATE_RATE = 2,
    LZHAM_DEFAULT_TABLE_UPDATE_RATE = 8,
    LZHAM_FASTEST_TABLE_UPDATE_RATE = 20
} lzham_table_update_rate;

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
    // When both overrides are 0 (as 32-bit values) the rate applies;
    // otherwise they replace it, each by its low 16 bits, and 0 there
    // means 64.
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
LZHAM_DLL_EXPORT lzham_uint32 LZHAM_CDECL lzham_get_version(void);

// `size` 0 frees `p` and returns null; otherwise (re)allocates, or returns
// null on failure. `pActual_size` (may be null) receives the usable size.
typedef void* (*lzham_realloc_func)(void* p, size_t size, size_t* pActual_size, lzham_bool movable, void* pUser_data);
typedef size_t (*lzham_msize_func)(void* p, void* pUser_data);

// From now on every allocation of the codec (state records, windows, output
// queues and the encoder's working tables) goes through `pRealloc`; nulls
// bring back the C library's heap. Memory is always freed through the
// callback that allocated it. A callback that returns null makes the call
// fail with a status (FAILED, FAILED_INITIALIZING, or a null state); no C++
// exception leaves the codec. `pMSize` is not needed and may be null.
LZHAM_DLL_EXPORT void LZHAM_CDECL lzham_set_memory_callbacks(lzham_realloc_func pRealloc, lzham_msize_func pMSize,
                                                             void* pUser_data);

// ---- Compression --------------------------------------------------------------

// Returns null when the parameters are invalid or memory runs out.
LZHAM_DLL_EXPORT lzham_compress_state_ptr LZHAM_CDECL lzham_compress_init(const lzham_compress_params* pParams);
// The same parameters, ready for a new stream; keeps the buffers. Returns the
// state, or null (the state then stays as it was, still to be freed).
LZHAM_DLL_EXPORT lzham_compress_state_ptr LZHAM_CDECL lzham_compress_reinit(lzham_compress_state_ptr pState);
// Frees the state; returns the Adler-32 of all bytes compressed.
LZHAM_DLL_EXPORT lzham_uint32 LZHAM_CDECL lzham_compress_deinit(lzham_compress_state_ptr pState);

// lzham_compress2 with LZHAM_FINISH when the flag is set, else LZHAM_NO_FLUSH.
LZHAM_DLL_EXPORT lzham_compress_status_t LZHAM_CDECL lzham_compress(lzham_compress_state_ptr pState,
                                                                    const lzham_uint8* pIn_buf, size_t* pIn_buf_size,
                                                                    lzham_uint8* pOut_buf, size_t* pOut_buf_size,
                                                                    lzham_bool no_more_input_bytes_flag);
// A call with no output room at all is an invalid parameter. Every call
// with a sync, full or table flush writes its sync block, unless it only
// hands out what an earlier call queued. Statuses: HAS_MORE_OUTPUT while
// bytes wait; then NEEDS_MORE_INPUT after LZHAM_NO_FLUSH, NOT_FINISHED after
// a flush, SUCCESS after LZHAM_FINISH. Any other flush value finishes the
// stream as LZHAM_FINISH does but reports NOT_FINISHED. Once the stream is
// finished and handed out, LZHAM_FINISH without input gives SUCCESS again,
// and any other call INVALID_PARAMETER, taking nothing.
LZHAM_DLL_EXPORT lzham_compress_status_t LZHAM_CDECL lzham_compress2(lzham_compress_state_ptr pState,
                                                                     const lzham_uint8* pIn_buf, size_t* pIn_buf_size,
                                                                     lzham_uint8* pOut_buf, size_t* pOut_buf_size,
                                                                     lzham_flush_t flush_type);
// A whole stream in one call. On return *pDst_len holds the bytes written;
// LZHAM_COMP_STATUS_OUTPUT_BUF_TOO_SMALL when the stream does not fit.
// pAdler32 (may be null) receives the Adler-32 of the source.
LZHAM_DLL_EXPORT lzham_compress_status_t LZHAM_CDECL lzham_compress_memory(const lzham_compress_params* pParams,
                                                                           lzham_uint8* pDst_buf, size_t* pDst_len,
                                                                           const lzham_uint8* pSrc_buf, size_t src_len,
                                                                           lzham_uint32* pAdler32);

// ---- Decompression ----------------------------------------------------------------

// Returns null when the parameters are invalid or memory runs out.
LZHAM_DLL_EXPORT lzham_decompress_state_ptr LZHAM_CDECL lzham_decompress_init(const lzham_decompress_params* pParams);
// New parameters for a new stream; the window is kept when it is large
// enough. Returns the state, or null (the state then stays as it was, still
// to be freed).
LZHAM_DLL_EXPORT lzham_decompress_state_ptr LZHAM_CDECL lzham_decompress_reinit(lzham_decompress_state_ptr pState,
                                                                                const lzham_decompress_params* pParams);
// `no_more_input_bytes_flag` tells that this call's input is the end of the
// stream. Without it every item that the input holds completely is decoded,
// so a stream cut after a sync or full flush hands out all data before it.
// With LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED the caller's buffer is the whole
// window: every call passes the first call's pointer and size again (or, as
// well, that pointer advanced by the bytes produced so far with the rest of
// the size), and *pOut_buf_size returns the bytes this call wrote.
// At the end of the stream: through the decoder's own window, the call that
// hands out the last bytes returns NOT_FINISHED and the next one SUCCESS;
// unbuffered, the call that decodes the end returns SUCCESS.
LZHAM_DLL_EXPORT lzham_decompress_status_t LZHAM_CDECL lzham_decompress(lzham_decompress_state_ptr pState,
                                                                        const lzham_uint8* pIn_buf,
                                                                        size_t* pIn_buf_size, lzham_uint8* pOut_buf,
                                                                        size_t* pOut_buf_size,
                                                                        lzham_bool no_more_input_bytes_flag);
// Frees the state; returns the computed Adler-32 (flag COMPUTE_ADLER32) or
// else the one stored in the stream.
LZHAM_DLL_EXPORT lzham_uint32 LZHAM_CDECL lzham_decompress_deinit(lzham_decompress_state_ptr pState);

// Decodes a whole stream in one call, through sync and full flushes too,
// and with seed bytes as well. On entry *pDst_len is the room in pDst_buf,
// on return the bytes written. pAdler32 may be null. Parameters the decoder
// refuses, and an empty source, are FAILED_INITIALIZING.
LZHAM_DLL_EXPORT lzham_decompress_status_t LZHAM_CDECL lzham_decompress_memory(const lzham_decompress_params* pParams,
                                                                               lzham_uint8* pDst_buf, size_t* pDst_len,
                                                                               const lzham_uint8* pSrc_buf,
                                                                               size_t src_len, lzham_uint32* pAdler32);

// ---- Function-pointer types of the entry points ------------------------------

typedef lzham_uint32(LZHAM_CDECL* lzham_get_version_func)(void);
typedef void(LZHAM_CDECL* lzham_set_memory_callbacks_func)(lzham_realloc_func pRealloc, lzham_msize_func pMSize,
                                                           void* pUser_data);
typedef lzham_compress_state_ptr(LZHAM_CDECL* lzham_compress_init_func)(const lzham_compress_params* pParams);
typedef lzham_compress_state_ptr(LZHAM_CDECL* lzham_compress_reinit_func)(lzham_compress_state_ptr pState);
typedef lzham_uint32(LZHAM_CDECL* lzham_compress_deinit_func)(lzham_compress_state_ptr pState);
typedef lzham_compress_status_t(LZHAM_CDECL* lzham_compress_func)(lzham_compress_state_ptr pState,
                                                                  const lzham_uint8* pIn_buf, size_t* pIn_buf_size,
                                                                  lzham_uint8* pOut_buf, size_t* pOut_buf_size,
                                                                  lzham_bool no_more_input_bytes_flag);
typedef lzham_compress_status_t(LZHAM_CDECL* lzham_compress2_func)(lzham_compress_state_ptr pState,
                                                                   const lzham_uint8* pIn_buf, size_t* pIn_buf_size,
                                                                   lzham_uint8* pOut_buf, size_t* pOut_buf_size,
                                                                   lzham_flush_t flush_type);
typedef lzham_compress_status_t(LZHAM_CDECL* lzham_compress_memory_func)(const lzham_compress_params* pParams,
                                                                         lzham_uint8* pDst_buf, size_t* pDst_len,
                                                                         const lzham_uint8* pSrc_buf, size_t src_len,
                                                                         lzham_uint32* pAdler32);
typedef lzham_decompress_state_ptr(LZHAM_CDECL* lzham_decompress_init_func)(const lzham_decompress_params* pParams);
typedef lzham_decompress_state_ptr(LZHAM_CDECL* lzham_decompress_reinit_func)(lzham_decompress_state_ptr pState,
                                                                              const lzham_decompress_params* pParams);
typedef lzham_uint32(LZHAM_CDECL* lzham_decompress_deinit_func)(lzham_decompress_state_ptr pState);
typedef lzham_decompress_status_t(LZHAM_CDECL* lzham_decompress_func)(lzham_decompress_state_ptr pState,
                                                                      const lzham_uint8* pIn_buf, size_t* pIn_buf_size,
                                                                      lzham_uint8* pOut_buf, size_t* pOut_buf_size,
                                                                      lzham_bool no_more_input_bytes_flag);
typedef lzham_decompress_status_t(LZHAM_CDECL* lzham_decompress_memory_func)(const lzham_decompress_params* pParams,
                                                                             lzham_uint8* pDst_buf, size_t* pDst_len,
                                                                             const lzham_uint8* pSrc_buf,
                                                                             size_t src_len, lzham_uint32* pAdler32);

// ---- The zlib-style API ----------------------------------------------------------
//
// zlib's calls and constants under lzham_z_ / LZHAM_Z_ names, over the
// streams of this codec (method 14). Window bits are the dictionary's log2
// (15..29); positive means a stream with the two-byte zlib-style header,
// negative one without. Streams use the default table update rate. The
// stream record's zalloc and zfree are not called: the codec's memory
// callbacks (lzham_set_memory_callbacks) serve the wrappers too. Defining
// LZHAM_DEFINE_ZLIB_API before including this header also gives the plain
// zlib names (z_stream, deflate, Z_OK, ...) as aliases of these.

typedef unsigned long lzham_z_ulong;
struct lzham_z_internal_state;
typedef void* (*lzham_z_alloc_func)(void* opaque, size_t items, size_t size);
typedef void (*lzham_z_free_func)(void* opaque, void* address);
typedef void* (*lzham_z_realloc_func)(void* opaque, void* address, size_t items, size_t size);

#define LZHAM_Z_ADLER32_INIT (1)
#define LZHAM_Z_CRC32_INIT (0)

enum {
    LZHAM_Z_DEFAULT_STRATEGY = 0,
    LZHAM_Z_FILTERED = 1,
    LZHAM_Z_HUFFMAN_ONLY = 2,
    LZHAM_Z_RLE = 3,
    LZHAM_Z_FIXED = 4
};

#define LZHAM_Z_DEFLATED 8
#define LZHAM_Z_LZHAM 14

#define LZHAM_Z_VERSION "10.8.1"
#define LZHAM_Z_VERNUM 0xA810
#define LZHAM_Z_VER_MAJOR 10
#define LZHAM_Z_VER_MINOR 8
#define LZHAM_Z_VER_REVISION 1
#define LZHAM_Z_VER_SUBREVISION 0

enum {
    LZHAM_Z_NO_FLUSH = 0,
    LZHAM_Z_PARTIAL_FLUSH = 1,
    LZHAM_Z_SYNC_FLUSH = 2,
    LZHAM_Z_FULL_FLUSH = 3,
    LZHAM_Z_FINISH = 4,
    LZHAM_Z_BLOCK = 5,
    LZHAM_Z_TABLE_FLUSH = 10
};

enum {
    LZHAM_Z_OK = 0,
    LZHAM_Z_STREAM_END = 1,
    LZHAM_Z_NEED_DICT = 2,
    LZHAM_Z_ERRNO = -1,
    LZHAM_Z_STREAM_ERROR = -2,
    LZHAM_Z_DATA_ERROR = -3,
    LZHAM_Z_MEM_ERROR = -4,
    LZHAM_Z_BUF_ERROR = -5,
    LZHAM_Z_VERSION_ERROR = -6,
    LZHAM_Z_PARAM_ERROR = -10000
};

enum {
    LZHAM_Z_NO_COMPRESSION = 0,
    LZHAM_Z_BEST_SPEED = 1,
    LZHAM_Z_BEST_COMPRESSION = 9,
    LZHAM_Z_UBER_COMPRESSION = 10,
    LZHAM_Z_DEFAULT_COMPRESSION = -1
};

#define LZHAM_Z_DEFAULT_WINDOW_BITS 15

#define LZHAM_Z_BINARY 0
#define LZHAM_Z_TEXT 1
#define LZHAM_Z_ASCII 1
#define LZHAM_Z_UNKNOWN 2

typedef struct lzham_z_stream_s {
    const unsigned char* next_in;  // next input byte
    unsigned int avail_in;         // bytes available at next_in
    lzham_z_ulong total_in;        // bytes read so far

    unsigned char* next_out;  // where the next output byte goes
    unsigned int avail_out;   // room left at next_out
    lzham_z_ulong total_out;  // bytes written so far

    char* msg;                             // always null
    struct lzham_z_internal_state* state;  // the codec's, not for the caller

    lzham_z_alloc_func zalloc;  // not called
    lzham_z_free_func zfree;    // not called
    void* opaque;

    int data_type;        // LZHAM_Z_UNKNOWN
    lzham_z_ulong adler;  // Adler-32 of the bytes compressed or decompressed so far
    lzham_z_ulong reserved;
} lzham_z_stream;

typedef lzham_z_stream* lzham_z_streamp;

// LZHAM_Z_VERSION.
LZHAM_DLL_EXPORT const char* LZHAM_CDECL lzham_z_version(void);

// lzham_z_deflateInit2 with method LZHAM_Z_LZHAM, window bits 15, memory
// level 9 and the default strategy.
LZHAM_DLL_EXPORT int LZHAM_CDECL lzham_z_deflateInit(lzham_z_streamp pStream, int level);
// `level` -1..10 (-1: 9; 10: uber with extreme parsing); `method` 8 or 14 (8
// is taken as 14 with window bits 15); `mem_level` 1..9; `strategy` is not
// used. LZHAM_Z_PARAM_ERROR for anything else.
LZHAM_DLL_EXPORT int LZHAM_CDECL lzham_z_deflateInit2(lzham_z_streamp pStream, int level, int method, int window_bits,
                                                      int mem_level, int strategy);
LZHAM_DLL_EXPORT int LZHAM_CDECL lzham_z_deflateReset(lzham_z_streamp pStream);
// `flush` as LZHAM_Z_NO_FLUSH, _PARTIAL_FLUSH (a sync flush), _SYNC_FLUSH,
// _FULL_FLUSH, _FINISH or _TABLE_FLUSH. LZHAM_Z_STREAM_END once the stream is
// finished and handed out, LZHAM_Z_BUF_ERROR when a call can make no progress.
LZHAM_DLL_EXPORT int LZHAM_CDECL lzham_z_deflate(lzham_z_streamp pStream, int flush);
LZHAM_DLL_EXPORT int LZHAM_CDECL lzham_z_deflateEnd(lzham_z_streamp pStream);
// The largest stream a one-call compression of `source_len` bytes can make.
LZHAM_DLL_EXPORT lzham_z_ulong LZHAM_CDECL lzham_z_deflateBound(lzham_z_streamp pStream, lzham_z_ulong source_len);

// One call, at LZHAM_Z_DEFAULT_COMPRESSION; on entry *pDest_len is the room,
// on return the stream's size. LZHAM_Z_BUF_ERROR when it does not fit.
LZHAM_DLL_EXPORT int LZHAM_CDECL lzham_z_compress(unsigned char* pDest, lzham_z_ulong* pDest_len,
                                                  const unsigned char* pSource, lzham_z_ulong source_len);
LZHAM_DLL_EXPORT int LZHAM_CDECL lzham_z_compress2(unsigned char* pDest, lzham_z_ulong* pDest_len,
                                                   const unsigned char* pSource, lzham_z_ulong source_len, int level);
LZHAM_DLL_EXPORT lzham_z_ulong LZHAM_CDECL lzham_z_compressBound(lzham_z_ulong source_len);

// lzham_z_inflateInit2 with window bits 15.
LZHAM_DLL_EXPORT int LZHAM_CDECL lzham_z_inflateInit(lzham_z_streamp pStream);
// |window_bits| above 29 is LZHAM_Z_PARAM_ERROR, below 15 taken as 15. The
// Adler-32 is always checked.
LZHAM_DLL_EXPORT int LZHAM_CDECL lzham_z_inflateInit2(lzham_z_streamp pStream, int window_bits);
LZHAM_DLL_EXPORT int LZHAM_CDECL lzham_z_inflateReset(lzham_z_streamp pStream);
// LZHAM_Z_STREAM_END once every byte of the stream is handed out,
// LZHAM_Z_DATA_ERROR for a damaged stream, LZHAM_Z_BUF_ERROR when a call can
// make no progress (or, with LZHAM_Z_FINISH, when the output is too small).
LZHAM_DLL_EXPORT int LZHAM_CDECL lzham_z_inflate(lzham_z_streamp pStream, int flush);
LZHAM_DLL_EXPORT int LZHAM_CDECL lzham_z_inflateEnd(lzham_z_streamp pStream);

// One call; on entry *pDest_len is the room, on return the bytes written.
LZHAM_DLL_EXPORT int LZHAM_CDECL lzham_z_uncompress(unsigned char* pDest, lzham_z_ulong* pDest_len,
                                                    const unsigned char* pSource, lzham_z_ulong source_len);

// A short text for a result code, or null for an unknown one.
LZHAM_DLL_EXPORT const char* LZHAM_CDECL lzham_z_error(int err);

// Continue a checksum (start with LZHAM_Z_ADLER32_INIT / LZHAM_Z_CRC32_INIT);
// a null `ptr` returns the initial value.
LZHAM_DLL_EXPORT lzham_z_ulong LZHAM_CDECL lzham_z_adler32(lzham_z_ulong adler, const unsigned char* ptr,
                                                           size_t buf_len);
LZHAM_DLL_EXPORT lzham_z_ulong LZHAM_CDECL lzham_z_crc32(lzham_z_ulong crc, const unsigned char* ptr, size_t buf_len);

typedef const char*(LZHAM_CDECL* lzham_z_version_func)(void);
typedef int(LZHAM_CDECL* lzham_z_deflateInit_func)(lzham_z_streamp pStream, int level);
typedef int(LZHAM_CDECL* lzham_z_deflateInit2_func)(lzham_z_streamp pStream, int level, int method, int window_bits,
                                                    int mem_level, int strategy);
typedef int(LZHAM_CDECL* lzham_z_deflateReset_func)(lzham_z_streamp pStream);
typedef int(LZHAM_CDECL* lzham_z_deflate_func)(lzham_z_streamp pStream, int flush);
typedef int(LZHAM_CDECL* lzham_z_deflateEnd_func)(lzham_z_streamp pStream);
typedef lzham_z_ulong(LZHAM_CDECL* lzham_z_deflateBound_func)(lzham_z_streamp pStream, lzham_z_ulong source_len);
typedef int(LZHAM_CDECL* lzham_z_compress_func)(unsigned char* pDest, lzham_z_ulong* pDest_len,
                                                const unsigned char* pSource, lzham_z_ulong source_len);
typedef int(LZHAM_CDECL* lzham_z_compress2_func)(unsigned char* pDest, lzham_z_ulong* pDest_len,
                                                 const unsigned char* pSource, lzham_z_ulong source_len, int level);
typedef lzham_z_ulong(LZHAM_CDECL* lzham_z_compressBound_func)(lzham_z_ulong source_len);
typedef int(LZHAM_CDECL* lzham_z_inflateInit_func)(lzham_z_streamp pStream);
typedef int(LZHAM_CDECL* lzham_z_inflateInit2_func)(lzham_z_streamp pStream, int window_bits);
typedef int(LZHAM_CDECL* lzham_z_inflateReset_func)(lzham_z_streamp pStream);
typedef int(LZHAM_CDECL* lzham_z_inflate_func)(lzham_z_streamp pStream, int flush);
typedef int(LZHAM_CDECL* lzham_z_inflateEnd_func)(lzham_z_streamp pStream);
typedef int(LZHAM_CDECL* lzham_z_uncompress_func)(unsigned char* pDest, lzham_z_ulong* pDest_len,
                                                  const unsigned char* pSource, lzham_z_ulong source_len);
typedef const char*(LZHAM_CDECL* lzham_z_error_func)(int err);
typedef lzham_z_ulong(LZHAM_CDECL* lzham_z_adler32_func)(lzham_z_ulong adler, const unsigned char* ptr, size_t buf_len);
typedef lzham_z_ulong(LZHAM_CDECL* lzham_z_crc32_func)(lzham_z_ulong crc, const unsigned char* ptr, size_t buf_len);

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

#ifdef LZHAM_DEFINE_ZLIB_API
// The plain zlib names, for a program written against zlib.
typedef unsigned char Byte;
typedef unsigned int uInt;
typedef lzham_z_ulong uLong;
typedef Byte Bytef;
typedef uInt uIntf;
typedef char charf;
typedef int intf;
typedef void* voidpf;
typedef uLong uLongf;
typedef void* voidp;
typedef void const* voidpc;
#define Z_NULL 0
#define Z_NO_FLUSH LZHAM_Z_NO_FLUSH
#define Z_PARTIAL_FLUSH LZHAM_Z_PARTIAL_FLUSH
#define Z_SYNC_FLUSH LZHAM_Z_SYNC_FLUSH
#define Z_FULL_FLUSH LZHAM_Z_FULL_FLUSH
#define Z_FINISH LZHAM_Z_FINISH
#define Z_BLOCK LZHAM_Z_BLOCK
#define Z_OK LZHAM_Z_OK
#define Z_STREAM_END LZHAM_Z_STREAM_END
#define Z_NEED_DICT LZHAM_Z_NEED_DICT
#define Z_ERRNO LZHAM_Z_ERRNO
#define Z_STREAM_ERROR LZHAM_Z_STREAM_ERROR
#define Z_DATA_ERROR LZHAM_Z_DATA_ERROR
#define Z_MEM_ERROR LZHAM_Z_MEM_ERROR
#define Z_BUF_ERROR LZHAM_Z_BUF_ERROR
#define Z_VERSION_ERROR LZHAM_Z_VERSION_ERROR
#define Z_PARAM_ERROR LZHAM_Z_PARAM_ERROR
#define Z_NO_COMPRESSION LZHAM_Z_NO_COMPRESSION
#define Z_BEST_SPEED LZHAM_Z_BEST_SPEED
#define Z_BEST_COMPRESSION LZHAM_Z_BEST_COMPRESSION
#define Z_DEFAULT_COMPRESSION LZHAM_Z_DEFAULT_COMPRESSION
#define Z_DEFAULT_STRATEGY LZHAM_Z_DEFAULT_STRATEGY
#define Z_FILTERED LZHAM_Z_FILTERED
#define Z_HUFFMAN_ONLY LZHAM_Z_HUFFMAN_ONLY
#define Z_RLE LZHAM_Z_RLE
#define Z_FIXED LZHAM_Z_FIXED
#define Z_DEFLATED LZHAM_Z_DEFLATED
#define Z_DEFAULT_WINDOW_BITS LZHAM_Z_DEFAULT_WINDOW_BITS
#define Z_BINARY LZHAM_Z_BINARY
#define Z_TEXT LZHAM_Z_TEXT
#define Z_ASCII LZHAM_Z_ASCII
#define Z_UNKNOWN LZHAM_Z_UNKNOWN
#define alloc_func lzham_z_alloc_func
#define free_func lzham_z_free_func
#define internal_state lzham_z_internal_state
#define z_stream lzham_z_stream
#define z_streamp lzham_z_streamp
#define deflateInit lzham_z_deflateInit
#define deflateInit2 lzham_z_deflateInit2
#define deflateReset lzham_z_deflateReset
#define deflate lzham_z_deflate
#define deflateEnd lzham_z_deflateEnd
#define deflateBound lzham_z_deflateBound
#define compress lzham_z_compress
#define compress2 lzham_z_compress2
#define compressBound lzham_z_compressBound
#define inflateInit lzham_z_inflateInit
#define inflateInit2 lzham_z_inflateInit2
#define inflateReset lzham_z_inflateReset
#define inflate lzham_z_inflate
#define inflateEnd lzham_z_inflateEnd
#define uncompress lzham_z_uncompress
#define crc32 lzham_z_crc32
#define adler32 lzham_z_adler32
#define MAX_WBITS 15
#define MAX_MEM_LEVEL 9
#define zError lzham_z_error
#define ZLIB_VERSION LZHAM_Z_VERSION
#define ZLIB_VERNUM LZHAM_Z_VERNUM
#define ZLIB_VER_MAJOR LZHAM_Z_VER_MAJOR
#define ZLIB_VER_MINOR LZHAM_Z_VER_MINOR
#define ZLIB_VER_REVISION LZHAM_Z_VER_REVISION
#define ZLIB_VER_SUBREVISION LZHAM_Z_VER_SUBREVISION
#define zlibVersion lzham_z_version
#define zlib_version lzham_z_version()
#endif  // LZHAM_DEFINE_ZLIB_API
