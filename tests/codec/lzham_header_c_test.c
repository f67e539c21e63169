/* The public header as a C program sees it: every name a caller uses. */
#include "codec/lzham.h"

/* Builds the codec's public header with a C compiler and hands the outcome back as plain values
   that a caller in another language can compare with its own: the sizes of the two parameter
   structs as C lays them out, and a flag for the entry points. The three functions share no state
   and can be called in any order. */
size_t lzham_c_compress_params_size(void) { return sizeof(lzham_compress_params); }

size_t lzham_c_decompress_params_size(void) { return sizeof(lzham_decompress_params); }

/* The entry points, taken as C function pointers of the declared types. */
int lzham_c_entry_points_present(void) {
    /* The pointer types are spelled out in full, so a changed signature in the header is diagnosed
       when this compiles, and an entry point that is declared but not defined fails at link time. */
    lzham_uint32 (*version)(void) = lzham_get_version;
    void (*callbacks)(lzham_realloc_func, lzham_msize_func, void*) = lzham_set_memory_callbacks;
    lzham_compress_state_ptr (*cinit)(const lzham_compress_params*) = lzham_compress_init;
    lzham_compress_state_ptr (*creinit)(lzham_compress_state_ptr) = lzham_compress_reinit;
    lzham_uint32 (*cdeinit)(lzham_compress_state_ptr) = lzham_compress_deinit;
    lzham_compress_status_t (*c1)(lzham_compress_state_ptr, const lzham_uint8*, size_t*, lzham_uint8*, size_t*,
                                  lzham_bool) = lzham_compress;
    lzham_compress_status_t (*c2)(lzham_compress_state_ptr, const lzham_uint8*, size_t*, lzham_uint8*, size_t*,
                                  lzham_flush_t) = lzham_compress2;
    /* The whole-buffer calls take the writable buffer first, while the streaming calls take the
       const input first. */
    lzham_compress_status_t (*cmem)(const lzham_compress_params*, lzham_uint8*, size_t*, const lzham_uint8*, size_t,
                                    lzham_uint32*) = lzham_compress_memory;
    lzham_decompress_state_ptr (*dinit)(const lzham_decompress_params*) = lzham_decompress_init;
    lzham_decompress_state_ptr (*dreinit)(lzham_decompress_state_ptr, const lzham_decompress_params*) =
        lzham_decompress_reinit;
    lzham_uint32 (*ddeinit)(lzham_decompress_state_ptr) = lzham_decompress_deinit;
    lzham_decompress_status_t (*d1)(lzham_decompress_state_ptr, const lzham_uint8*, size_t*, lzham_uint8*, size_t*,
                                    lzham_bool) = lzham_decompress;
    lzham_decompress_status_t (*dmem)(const lzham_decompress_params*, lzham_uint8*, size_t*, const lzham_uint8*, size_t,
                                      lzham_uint32*) = lzham_decompress_memory;
    /* Gives 1 only if no pointer is null and the version from the linked code equals the header's
       constant. */
    return version != 0 && callbacks != 0 && cinit != 0 && creinit != 0 && cdeinit != 0 && c1 != 0 && c2 != 0 &&
           cmem != 0 && dinit != 0 && dreinit != 0 && ddeinit != 0 && d1 != 0 && dmem != 0 &&
           lzham_get_version() == LZHAM_DLL_VERSION;
}
