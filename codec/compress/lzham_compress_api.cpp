// The C entry points of compression: they check the caller's arguments and
// hand the work to the streaming compressor (lzham_compress.h). No exception
// leaves them: a compressor that runs out of memory mid-stream fails this
// call and every later one with LZHAM_COMP_STATUS_FAILED.
#include "codec/compress/lzham_compress.h"
#include "codec/lzham.h"

namespace lzham {
namespace {

lzham_compress_status_t invalid_call(size_t* in_size, size_t* out_size) {
    if (in_size != nullptr) {
        *in_size = 0;
    }
    if (out_size != nullptr) {
        *out_size = 0;
    }
    return LZHAM_COMP_STATUS_INVALID_PARAMETER;
}

const uint8_t* seed_of(const lzham_compress_params& params) {
    return static_cast<const uint8_t*>(params.m_pSeed_bytes);
}

}  // namespace

// One step; out of memory, the compressor fails from now on.
lzham_compress_status_t guarded_step(compressor& c, const uint8_t* in, size_t* in_size, uint8_t* out, size_t* out_size,
                                     lzham_flush_t flush) noexcept {
    try {
        return compressor_step(c, in, in_size, out, out_size, flush);
    } catch (...) {
        c.failed = true;
        *in_size = 0;
        *out_size = 0;
        return LZHAM_COMP_STATUS_FAILED;
    }
}

lzham_compress_state_ptr compress_init_with_segments(const lzham_compress_params& params, uint32_t segment_blocks) {
    compress_settings settings;
    if (segment_blocks == 0 || !compress_settings_from_params(params, settings)) {
        return nullptr;
    }
    settings.segment_blocks = segment_blocks;
    return compressor_create(settings, seed_of(params), params.m_num_seed_bytes);
}

}  // namespace lzham

using lzham::compressor;

extern "C" {

lzham_compress_state_ptr lzham_compress_init(const lzham_compress_params* pParams) {
    lzham::compress_settings settings;
    if (pParams == nullptr || !lzham::compress_settings_from_params(*pParams, settings)) {
        return nullptr;
    }
    return lzham::compressor_create(settings, lzham::seed_of(*pParams), pParams->m_num_seed_bytes);
}

lzham_compress_state_ptr lzham_compress_reinit(lzham_compress_state_ptr pState) {
    auto* c = static_cast<compressor*>(pState);
    if (c == nullptr) {
        return nullptr;
    }
    try {
        lzham::compressor_restart(*c);
    } catch (...) {
        c->failed = true;
        return nullptr;
    }
    return c;
}

lzham_compress_status_t lzham_compress2(lzham_compress_state_ptr pState, const lzham_uint8* pIn_buf,
                                        size_t* pIn_buf_size, lzham_uint8* pOut_buf, size_t* pOut_buf_size,
                                        lzham_flush_t flush_type) {
    auto* c = static_cast<compressor*>(pState);
    if (c == nullptr || pIn_buf_size == nullptr || pOut_buf_size == nullptr ||
        (*pIn_buf_size > 0 && pIn_buf == nullptr) || *pOut_buf_size == 0 || pOut_buf == nullptr) {
        return lzham::invalid_call(pIn_buf_size, pOut_buf_size);
    }
    return lzham::guarded_step(*c, pIn_buf, pIn_buf_size, pOut_buf, pOut_buf_size, flush_type);
}

lzham_compress_status_t lzham_compress(lzham_compress_state_ptr pState, const lzham_uint8* pIn_buf,
                                       size_t* pIn_buf_size, lzham_uint8* pOut_buf, size_t* pOut_buf_size,
                                       lzham_bool no_more_input_bytes_flag) {
    return lzham_compress2(pState, pIn_buf, pIn_buf_size, pOut_buf, pOut_buf_size,
                           no_more_input_bytes_flag ? LZHAM_FINISH : LZHAM_NO_FLUSH);
}

lzham_uint32 lzham_compress_deinit(lzham_compress_state_ptr pState) {
    auto* c = static_cast<compressor*>(pState);
    return c != nullptr ? lzham::compressor_destroy(c) : 0;
}

// The record's size is not checked here, as a one-call user may not fill it.
lzham_compress_status_t lzham_compress_memory(const lzham_compress_params* pParams, lzham_uint8* pDst_buf,
                                              size_t* pDst_len, const lzham_uint8* pSrc_buf, size_t src_len,
                                              lzham_uint32* pAdler32) {
    if (pParams == nullptr || pDst_len == nullptr || (*pDst_len > 0 && pDst_buf == nullptr) ||
        (src_len > 0 && pSrc_buf == nullptr)) {
        return lzham::invalid_call(nullptr, pDst_len);
    }
    lzham_compress_params params = *pParams;
    params.m_struct_size = sizeof(lzham_compress_params);
    lzham::compress_settings settings;
    if (!lzham::compress_settings_from_params(params, settings)) {
        return lzham::invalid_call(nullptr, pDst_len);
    }
    compressor* c = lzham::compressor_create(settings, lzham::seed_of(params), params.m_num_seed_bytes);
    if (c == nullptr) {
        *pDst_len = 0;
        return LZHAM_COMP_STATUS_FAILED_INITIALIZING;
    }
    size_t in_size = src_len;
    lzham_compress_status_t status = lzham::guarded_step(*c, pSrc_buf, &in_size, pDst_buf, pDst_len, LZHAM_FINISH);
    if (status == LZHAM_COMP_STATUS_HAS_MORE_OUTPUT) {
        status = LZHAM_COMP_STATUS_OUTPUT_BUF_TOO_SMALL;
    }
    const uint32_t adler = lzham::compressor_destroy(c);
    if (pAdler32 != nullptr) {
        *pAdler32 = adler;
    }
    return status;
}

}  // extern "C"
