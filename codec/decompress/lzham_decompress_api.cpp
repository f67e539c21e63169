// The C-style decompression entry points over the streaming decoder.
#include <new>

#include "codec/common/lzham_alloc.h"
#include "codec/decompress/lzham_decompress.h"
#include "codec/lzham.h"

using lzham::decompressor;

namespace {

// Default-initialised rather than cleared: most of the record is look-up
// tables that are written before they are read.
decompressor* new_decompressor() {
    void* p = lzham::codec_alloc(sizeof(decompressor));
    return p == nullptr ? nullptr : new (p) decompressor;
}

}  // namespace

extern "C" {

lzham_decompress_state_ptr lzham_decompress_init(const lzham_decompress_params* pParams) {
    if (pParams == nullptr) {
        return nullptr;
    }
    auto* d = new_decompressor();
    if (d == nullptr) {
        return nullptr;
    }
    if (lzham::decompressor_init(*d, *pParams) != LZHAM_DECOMP_STATUS_NOT_FINISHED) {
        lzham::codec_delete(d);
        return nullptr;
    }
    return d;
}

lzham_decompress_state_ptr lzham_decompress_reinit(lzham_decompress_state_ptr pState,
                                                   const lzham_decompress_params* pParams) {
    if (pState == nullptr || pParams == nullptr) {
        return nullptr;
    }
    auto* d = static_cast<decompressor*>(pState);
    if (lzham::decompressor_init(*d, *pParams) != LZHAM_DECOMP_STATUS_NOT_FINISHED) {
        return nullptr;
    }
    return d;
}

lzham_decompress_status_t lzham_decompress(lzham_decompress_state_ptr pState, const lzham_uint8* pIn_buf,
                                           size_t* pIn_buf_size, lzham_uint8* pOut_buf, size_t* pOut_buf_size,
                                           lzham_bool no_more_input_bytes_flag) {
    if (pState == nullptr || pIn_buf_size == nullptr || pOut_buf_size == nullptr) {
        return LZHAM_DECOMP_STATUS_INVALID_PARAMETER;
    }
    return lzham::decompressor_run(*static_cast<decompressor*>(pState), pIn_buf, pIn_buf_size, pOut_buf, pOut_buf_size,
                                   no_more_input_bytes_flag != 0);
}

lzham_uint32 lzham_decompress_deinit(lzham_decompress_state_ptr pState) {
    if (pState == nullptr) {
        return 0;
    }
    auto* d = static_cast<decompressor*>(pState);
    const uint32_t adler = lzham::decompressor_adler32(*d);
    lzham::codec_delete(d);
    return adler;
}

lzham_decompress_status_t lzham_decompress_memory(const lzham_decompress_params* pParams, lzham_uint8* pDst_buf,
                                                  size_t* pDst_len, const lzham_uint8* pSrc_buf, size_t src_len,
                                                  lzham_uint32* pAdler32) {
    if (pParams == nullptr || pDst_len == nullptr) {
        return LZHAM_DECOMP_STATUS_INVALID_PARAMETER;
    }
    // Straight into the caller's buffer, unless seed bytes need a window.
    lzham_decompress_params params = *pParams;
    if (params.m_num_seed_bytes == 0) {
        params.m_decompress_flags |= LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED;
    }
    auto* d = new_decompressor();
    if (d == nullptr) {
        *pDst_len = 0;
        return LZHAM_DECOMP_STATUS_FAILED_INITIALIZING;
    }
    // Parameters the decoder refuses, and an empty source, fail its set-up,
    // as in the format's usual one-call decoder.
    lzham_decompress_status_t status = lzham::decompressor_init(*d, params);
    if (status != LZHAM_DECOMP_STATUS_NOT_FINISHED || src_len == 0) {
        lzham::codec_delete(d);
        *pDst_len = 0;
        return LZHAM_DECOMP_STATUS_FAILED_INITIALIZING;
    }
    const size_t room = *pDst_len;
    size_t in_size = src_len;
    status = lzham::decompressor_run(*d, pSrc_buf, &in_size, pDst_buf, pDst_len, true);
    if (status == LZHAM_DECOMP_STATUS_NOT_FINISHED && d->phase == lzham::decoder_phase::done) {
        // Through a window (seed bytes) the end is told on the next call.
        size_t rest = src_len - in_size;
        size_t more = room - *pDst_len;
        status = lzham::decompressor_run(*d, pSrc_buf + in_size, &rest, pDst_buf + *pDst_len, &more, true);
        *pDst_len += more;
    }
    if (status == LZHAM_DECOMP_STATUS_HAS_MORE_OUTPUT) {
        status = LZHAM_DECOMP_STATUS_FAILED_DEST_BUF_TOO_SMALL;
    }
    if (pAdler32 != nullptr) {
        *pAdler32 = lzham::decompressor_adler32(*d);
    }
    lzham::codec_delete(d);
    return status;
}

}  // extern "C"
