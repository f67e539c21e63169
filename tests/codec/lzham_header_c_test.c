/* The public header as a C program sees it: every name a caller uses, the
   constants as preprocessor macros, and the function-pointer types of the
   entry points. This file is compiled with warnings as errors, so a
   function-pointer type that does not fit its entry point fails the build.
   The functions return 0, or the line of the first check that failed. */
#include "codec/lzham.h"

#include <string.h>

#define C_CHECK(x)           \
    do {                     \
        if (!(x)) {          \
            return __LINE__; \
        }                    \
    } while (0)

/* The limits are macros: `#if` sees them. */
#if !defined(LZHAM_MIN_DICT_SIZE_LOG2) || LZHAM_MIN_DICT_SIZE_LOG2 != 15
#error "LZHAM_MIN_DICT_SIZE_LOG2"
#endif
#if !defined(LZHAM_MAX_DICT_SIZE_LOG2_X86) || LZHAM_MAX_DICT_SIZE_LOG2_X86 != 26
#error "LZHAM_MAX_DICT_SIZE_LOG2_X86"
#endif
#if !(LZHAM_MAX_DICT_SIZE_LOG2_X64 >= 29)
#error "LZHAM_MAX_DICT_SIZE_LOG2_X64"
#endif
#if !defined(LZHAM_MAX_HELPER_THREADS) || LZHAM_MAX_HELPER_THREADS != 64
#error "LZHAM_MAX_HELPER_THREADS"
#endif
#if !defined(LZHAM_DLL_VERSION) || LZHAM_DLL_VERSION != 0x1010
#error "LZHAM_DLL_VERSION"
#endif
#if !defined(LZHAM_CDECL) || !defined(LZHAM_DLL_EXPORT) || !defined(LZHAM_MIN_ALLOC_ALIGNMENT)
#error "LZHAM_CDECL, LZHAM_DLL_EXPORT, LZHAM_MIN_ALLOC_ALIGNMENT"
#endif
#if !defined(LZHAM_Z_DEFLATED) || LZHAM_Z_DEFLATED != 8 || LZHAM_Z_LZHAM != 14 || LZHAM_Z_DEFAULT_WINDOW_BITS != 15
#error "LZHAM_Z_DEFLATED, LZHAM_Z_LZHAM, LZHAM_Z_DEFAULT_WINDOW_BITS"
#endif
#if !defined(LZHAM_Z_VERNUM) || LZHAM_Z_VERNUM != 0xA810
#error "LZHAM_Z_VERNUM"
#endif
/* The plain zlib names come only with LZHAM_DEFINE_ZLIB_API. */
#if defined(Z_OK) || defined(deflate) || defined(z_stream)
#error "zlib names without LZHAM_DEFINE_ZLIB_API"
#endif

/* Builds the codec's public header with a C compiler and hands the outcome back as plain values
   that a caller in another language can compare with its own: the sizes of the two parameter
   structs as C lays them out, and a flag for the entry points. The three functions share no state
   and can be called in any order. */
size_t lzham_c_compress_params_size(void) { return sizeof(lzham_compress_params); }

size_t lzham_c_decompress_params_size(void) { return sizeof(lzham_decompress_params); }

int lzham_c_constants(void) {
    lzham_table_update_rate rate = LZHAM_DEFAULT_TABLE_UPDATE_RATE;
    C_CHECK(rate == 8 && LZHAM_INSANELY_SLOW_TABLE_UPDATE_RATE == 1 && LZHAM_SLOWEST_TABLE_UPDATE_RATE == 2 &&
            LZHAM_FASTEST_TABLE_UPDATE_RATE == 20);
    C_CHECK((unsigned long)LZHAM_COMP_LEVEL_FORCE_DWORD == 0xFFFFFFFFul);
    C_CHECK(LZHAM_MIN_ALLOC_ALIGNMENT == sizeof(size_t) * 2);
#ifdef LZHAM_64BIT
    C_CHECK(LZHAM_64BIT == 1 && sizeof(void*) == 8);
#else
    C_CHECK(sizeof(void*) == 4);
#endif
    C_CHECK(LZHAM_Z_NO_FLUSH == 0 && LZHAM_Z_PARTIAL_FLUSH == 1 && LZHAM_Z_SYNC_FLUSH == 2 && LZHAM_Z_FULL_FLUSH == 3 &&
            LZHAM_Z_FINISH == 4 && LZHAM_Z_BLOCK == 5 && LZHAM_Z_TABLE_FLUSH == 10);
    C_CHECK(LZHAM_Z_OK == 0 && LZHAM_Z_STREAM_END == 1 && LZHAM_Z_NEED_DICT == 2 && LZHAM_Z_ERRNO == -1 &&
            LZHAM_Z_STREAM_ERROR == -2 && LZHAM_Z_DATA_ERROR == -3 && LZHAM_Z_MEM_ERROR == -4 &&
            LZHAM_Z_BUF_ERROR == -5 && LZHAM_Z_VERSION_ERROR == -6 && LZHAM_Z_PARAM_ERROR == -10000);
    C_CHECK(LZHAM_Z_NO_COMPRESSION == 0 && LZHAM_Z_BEST_SPEED == 1 && LZHAM_Z_BEST_COMPRESSION == 9 &&
            LZHAM_Z_UBER_COMPRESSION == 10 && LZHAM_Z_DEFAULT_COMPRESSION == -1);
    C_CHECK(strcmp(LZHAM_Z_VERSION, "10.8.1") == 0 && strcmp(lzham_z_version(), LZHAM_Z_VERSION) == 0);
    return 0;
}

/* Every entry point through its function-pointer type: a program that
   loads the library by hand uses these. A round trip through them. */
int lzham_c_entry_points_through_their_types(void) {
    lzham_get_version_func version = lzham_get_version;
    lzham_set_memory_callbacks_func callbacks = lzham_set_memory_callbacks;
    lzham_compress_init_func cinit = lzham_compress_init;
    lzham_compress_reinit_func creinit = lzham_compress_reinit;
    lzham_compress_deinit_func cdeinit = lzham_compress_deinit;
    lzham_compress_func c1 = lzham_compress;
    lzham_compress2_func c2 = lzham_compress2;
    lzham_compress_memory_func cmem = lzham_compress_memory;
    lzham_decompress_init_func dinit = lzham_decompress_init;
    lzham_decompress_reinit_func dreinit = lzham_decompress_reinit;
    lzham_decompress_deinit_func ddeinit = lzham_decompress_deinit;
    lzham_decompress_func d1 = lzham_decompress;
    lzham_decompress_memory_func dmem = lzham_decompress_memory;
    lzham_z_version_func zversion = lzham_z_version;
    lzham_z_deflateInit_func zdinit = lzham_z_deflateInit;
    lzham_z_deflateInit2_func zdinit2 = lzham_z_deflateInit2;
    lzham_z_deflateReset_func zdreset = lzham_z_deflateReset;
    lzham_z_deflate_func zdeflate = lzham_z_deflate;
    lzham_z_deflateEnd_func zdend = lzham_z_deflateEnd;
    lzham_z_deflateBound_func zdbound = lzham_z_deflateBound;
    lzham_z_compress_func zcompress = lzham_z_compress;
    lzham_z_compress2_func zcompress2 = lzham_z_compress2;
    lzham_z_compressBound_func zcbound = lzham_z_compressBound;
    lzham_z_inflateInit_func ziinit = lzham_z_inflateInit;
    lzham_z_inflateInit2_func ziinit2 = lzham_z_inflateInit2;
    lzham_z_inflateReset_func zireset = lzham_z_inflateReset;
    lzham_z_inflate_func zinflate = lzham_z_inflate;
    lzham_z_inflateEnd_func ziend = lzham_z_inflateEnd;
    lzham_z_uncompress_func zuncompress = lzham_z_uncompress;
    lzham_z_error_func zerror = lzham_z_error;
    lzham_z_adler32_func zadler = lzham_z_adler32;
    lzham_z_crc32_func zcrc = lzham_z_crc32;
    const void* all[] = {(const void*)creinit, (const void*)c1,       (const void*)dreinit, (const void*)d1,
                         (const void*)zdinit,  (const void*)zdinit2,  (const void*)zdreset, (const void*)zdeflate,
                         (const void*)zdend,   (const void*)zdbound,  (const void*)ziinit,  (const void*)ziinit2,
                         (const void*)zireset, (const void*)zinflate, (const void*)ziend,   (const void*)zcrc};
    size_t i;
    for (i = 0; i < sizeof all / sizeof all[0]; ++i) {
        C_CHECK(all[i] != 0);
    }
    C_CHECK(version() == LZHAM_DLL_VERSION);
    C_CHECK(strcmp(zversion(), "10.8.1") == 0 && zerror(LZHAM_Z_DATA_ERROR) != 0);
    callbacks(0, 0, 0);

    {
        static const char text[] = "a drop-in caller, a drop-in caller, a drop-in caller";
        lzham_compress_params cp;
        lzham_decompress_params dp;
        unsigned char stream[256];
        unsigned char back[256];
        size_t stream_len = sizeof stream;
        size_t back_len = sizeof back;
        lzham_uint32 adler = 0;
        memset(&cp, 0, sizeof cp);
        cp.m_struct_size = sizeof cp;
        cp.m_dict_size_log2 = LZHAM_MIN_DICT_SIZE_LOG2;
        cp.m_level = LZHAM_COMP_LEVEL_DEFAULT;
        memset(&dp, 0, sizeof dp);
        dp.m_struct_size = sizeof dp;
        dp.m_dict_size_log2 = LZHAM_MIN_DICT_SIZE_LOG2;
        dp.m_decompress_flags = LZHAM_DECOMP_FLAG_COMPUTE_ADLER32;
        C_CHECK(cmem(&cp, stream, &stream_len, (const lzham_uint8*)text, sizeof text, &adler) ==
                LZHAM_COMP_STATUS_SUCCESS);
        C_CHECK(adler == zadler(LZHAM_Z_ADLER32_INIT, (const unsigned char*)text, sizeof text));
        C_CHECK(dmem(&dp, back, &back_len, stream, stream_len, 0) == LZHAM_DECOMP_STATUS_SUCCESS);
        C_CHECK(back_len == sizeof text && memcmp(back, text, sizeof text) == 0);

        {
            lzham_compress_state_ptr cs = cinit(&cp);
            lzham_decompress_state_ptr ds = dinit(&dp);
            size_t in_size = sizeof text;
            size_t out_size = sizeof stream;
            C_CHECK(cs != 0 && ds != 0);
            C_CHECK(c2(cs, (const lzham_uint8*)text, &in_size, stream, &out_size, LZHAM_FINISH) ==
                    LZHAM_COMP_STATUS_SUCCESS);
            C_CHECK(in_size == sizeof text && out_size == stream_len);
            C_CHECK(cdeinit(cs) == adler);
            in_size = out_size;
            out_size = sizeof back;
            C_CHECK(d1(ds, stream, &in_size, back, &out_size, 1) == LZHAM_DECOMP_STATUS_NOT_FINISHED);
            C_CHECK(out_size == sizeof text);
            in_size = 0;
            out_size = sizeof back;
            C_CHECK(d1(ds, stream, &in_size, back, &out_size, 1) == LZHAM_DECOMP_STATUS_SUCCESS);
            C_CHECK(ddeinit(ds) == adler);
        }
        {
            unsigned char z[256];
            lzham_z_ulong z_len = sizeof z;
            lzham_z_ulong back_z = sizeof back;
            C_CHECK(zcompress(z, &z_len, (const unsigned char*)text, sizeof text) == LZHAM_Z_OK);
            C_CHECK(z_len <= zcbound(sizeof text));
            C_CHECK(zuncompress(back, &back_z, z, z_len) == LZHAM_Z_OK);
            C_CHECK(back_z == sizeof text && memcmp(back, text, sizeof text) == 0);
            z_len = sizeof z;
            C_CHECK(zcompress2(z, &z_len, (const unsigned char*)text, sizeof text, LZHAM_Z_BEST_SPEED) == LZHAM_Z_OK);
        }
    }
    return 0;
}
