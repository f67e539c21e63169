// The zlib-style decompression calls over the streaming decoder, through
// its own window.
#include <climits>

#include "codec/common/lzham_adler32.h"
#include "codec/common/lzham_alloc.h"
#include "codec/lzham.h"
#include "codec/zlib/lzham_z_state.h"

namespace lzham {
namespace {

bool decompress_params_for(int window_bits, lzham_decompress_params& p) {
    int dict_log2 = window_bits < 0 ? -window_bits : window_bits;
    if (dict_log2 > LZHAM_MAX_DICT_SIZE_LOG2_X64) {
        return false;
    }
    if (dict_log2 < LZHAM_MIN_DICT_SIZE_LOG2) {
        dict_log2 = LZHAM_MIN_DICT_SIZE_LOG2;
    }
    p = lzham_decompress_params{};
    p.m_struct_size = sizeof(p);
    p.m_dict_size_log2 = static_cast<lzham_uint32>(dict_log2);
    p.m_decompress_flags =
        LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 | (window_bits > 0 ? LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM : 0);
    return true;
}

int result_of_failure(lzham_decompress_status_t status) {
    switch (status) {
        case LZHAM_DECOMP_STATUS_FAILED_INITIALIZING:
            return LZHAM_Z_MEM_ERROR;
        case LZHAM_DECOMP_STATUS_FAILED_NEED_SEED_BYTES:
            return LZHAM_Z_NEED_DICT;
        case LZHAM_DECOMP_STATUS_INVALID_PARAMETER:
            return LZHAM_Z_STREAM_ERROR;
        default:
            return LZHAM_Z_DATA_ERROR;
    }
}

}  // namespace
}  // namespace lzham

using lzham_z_state = lzham_z_internal_state;

extern "C" {

int lzham_z_inflateInit2(lzham_z_streamp pStream, int window_bits) {
    if (pStream == nullptr) {
        return LZHAM_Z_STREAM_ERROR;
    }
    lzham_decompress_params params;
    if (!lzham::decompress_params_for(window_bits, params)) {
        return LZHAM_Z_PARAM_ERROR;
    }
    auto* state = lzham::codec_new<lzham_z_state>();
    if (state == nullptr) {
        return LZHAM_Z_MEM_ERROR;
    }
    state->decompress = params;
    state->decompressor = lzham_decompress_init(&state->decompress);
    if (state->decompressor == nullptr) {
        lzham::codec_delete(state);
        return LZHAM_Z_MEM_ERROR;
    }
    pStream->state = state;
    lzham::z_stream_start(pStream);
    return LZHAM_Z_OK;
}

int lzham_z_inflateInit(lzham_z_streamp pStream) { return lzham_z_inflateInit2(pStream, LZHAM_Z_DEFAULT_WINDOW_BITS); }

int lzham_z_inflateReset(lzham_z_streamp pStream) {
    lzham_z_state* state = lzham::z_state_of(pStream, false);
    if (state == nullptr) {
        return LZHAM_Z_STREAM_ERROR;
    }
    if (lzham_decompress_reinit(state->decompressor, &state->decompress) == nullptr) {
        return LZHAM_Z_MEM_ERROR;
    }
    state->ended = false;
    lzham::z_stream_start(pStream);
    return LZHAM_Z_OK;
}

// The decoder tells the end of the stream on the call after the one that
// hands out the last bytes, so the calls repeat while they make progress
// and room is left, and the end is reported with the last bytes.
int lzham_z_inflate(lzham_z_streamp pStream, int flush) {
    lzham_z_state* state = lzham::z_state_of(pStream, false);
    if (state == nullptr || (pStream->avail_in > 0 && pStream->next_in == nullptr) ||
        (pStream->avail_out > 0 && pStream->next_out == nullptr)) {
        return LZHAM_Z_STREAM_ERROR;
    }
    if (state->ended) {
        return LZHAM_Z_STREAM_END;
    }
    const bool finish = flush == LZHAM_Z_FINISH;
    size_t consumed = 0;
    size_t produced = 0;
    lzham_decompress_status_t status = LZHAM_DECOMP_STATUS_NOT_FINISHED;
    for (;;) {
        size_t in_size = pStream->avail_in;
        size_t out_size = pStream->avail_out;
        status = lzham_decompress(state->decompressor, pStream->next_in, &in_size, pStream->next_out, &out_size,
                                  finish ? 1 : 0);
        pStream->adler = lzham::adler32_update(static_cast<uint32_t>(pStream->adler), pStream->next_out, out_size);
        pStream->next_in += in_size;
        pStream->avail_in -= static_cast<unsigned int>(in_size);
        pStream->total_in += static_cast<lzham_z_ulong>(in_size);
        pStream->next_out += out_size;
        pStream->avail_out -= static_cast<unsigned int>(out_size);
        pStream->total_out += static_cast<lzham_z_ulong>(out_size);
        consumed += in_size;
        produced += out_size;
        // Once more after a call that moved bytes, even with the output
        // full: the end may be told then.
        const bool moved = in_size > 0 || out_size > 0;
        if (status >= LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE || !moved ||
            status == LZHAM_DECOMP_STATUS_NEEDS_MORE_INPUT) {
            break;
        }
    }
    if (status == LZHAM_DECOMP_STATUS_SUCCESS) {
        state->ended = true;
        return LZHAM_Z_STREAM_END;
    }
    if (status >= LZHAM_DECOMP_STATUS_FIRST_FAILURE_CODE) {
        return lzham::result_of_failure(status);
    }
    if (finish && status == LZHAM_DECOMP_STATUS_NEEDS_MORE_INPUT) {
        return LZHAM_Z_DATA_ERROR;  // the stream ends early
    }
    if (consumed == 0 && produced == 0) {
        return LZHAM_Z_BUF_ERROR;
    }
    return finish ? LZHAM_Z_BUF_ERROR : LZHAM_Z_OK;
}

int lzham_z_inflateEnd(lzham_z_streamp pStream) {
    lzham_z_state* state = lzham::z_state_of(pStream, false);
    if (state == nullptr) {
        return LZHAM_Z_STREAM_ERROR;
    }
    lzham_decompress_deinit(state->decompressor);
    lzham::codec_delete(state);
    pStream->state = nullptr;
    return LZHAM_Z_OK;
}

int lzham_z_uncompress(unsigned char* pDest, lzham_z_ulong* pDest_len, const unsigned char* pSource,
                       lzham_z_ulong source_len) {
    if (pDest_len == nullptr || (source_len > 0 && pSource == nullptr) || (*pDest_len > 0 && pDest == nullptr)) {
        return LZHAM_Z_STREAM_ERROR;
    }
    if (source_len > UINT_MAX || *pDest_len > UINT_MAX) {
        return LZHAM_Z_PARAM_ERROR;
    }
    lzham_z_stream stream{};
    int result = lzham_z_inflateInit(&stream);
    if (result != LZHAM_Z_OK) {
        return result;
    }
    stream.next_in = pSource;
    stream.avail_in = static_cast<unsigned int>(source_len);
    stream.next_out = pDest;
    stream.avail_out = static_cast<unsigned int>(*pDest_len);
    result = lzham_z_inflate(&stream, LZHAM_Z_FINISH);
    lzham_z_inflateEnd(&stream);
    *pDest_len = stream.total_out;
    if (result == LZHAM_Z_STREAM_END) {
        return LZHAM_Z_OK;
    }
    return result;
}

}  // extern "C"
