// The zlib-style compression calls over the streaming compressor.
#include <climits>
#include <cstdlib>
#include <new>

#include "codec/common/lzham_adler32.h"
#include "codec/common/lzham_alloc.h"
#include "codec/lzham.h"
#include "codec/zlib/lzham_z_state.h"

namespace lzham {
namespace {

constexpr int max_mem_level = 9;

lzham_compress_level level_for(int level) {
    if (level <= 1) {
        return LZHAM_COMP_LEVEL_FASTEST;
    }
    if (level <= 3) {
        return LZHAM_COMP_LEVEL_FASTER;
    }
    if (level <= 5) {
        return LZHAM_COMP_LEVEL_DEFAULT;
    }
    if (level <= 7) {
        return LZHAM_COMP_LEVEL_BETTER;
    }
    return LZHAM_COMP_LEVEL_UBER;
}

// The compressor's parameters for deflateInit2's arguments; false when they
// are out of range.
bool compress_params_for(int level, int method, int window_bits, int mem_level, lzham_compress_params& p) {
    if (mem_level < 1 || mem_level > max_mem_level || (method != LZHAM_Z_DEFLATED && method != LZHAM_Z_LZHAM)) {
        return false;
    }
    if (method == LZHAM_Z_DEFLATED) {
        window_bits = LZHAM_Z_DEFAULT_WINDOW_BITS;
    }
    const int dict_log2 = window_bits < 0 ? -window_bits : window_bits;
    if (dict_log2 < LZHAM_MIN_DICT_SIZE_LOG2 || dict_log2 > LZHAM_MAX_DICT_SIZE_LOG2_X64) {
        return false;
    }
    if (level == LZHAM_Z_DEFAULT_COMPRESSION) {
        level = LZHAM_Z_BEST_COMPRESSION;
    }
    if (level < LZHAM_Z_NO_COMPRESSION || level > LZHAM_Z_UBER_COMPRESSION) {
        return false;
    }
    p = lzham_compress_params{};
    p.m_struct_size = sizeof(p);
    p.m_dict_size_log2 = static_cast<lzham_uint32>(dict_log2);
    p.m_level = level_for(level);
    p.m_max_helper_threads = -1;
    p.m_compress_flags = (window_bits > 0 ? LZHAM_COMP_FLAG_WRITE_ZLIB_STREAM : 0) |
                         (level == LZHAM_Z_UBER_COMPRESSION ? LZHAM_COMP_FLAG_EXTREME_PARSING : 0);
    return true;
}

bool flush_for(int flush, lzham_flush_t& out) {
    switch (flush) {
        case LZHAM_Z_NO_FLUSH:
            out = LZHAM_NO_FLUSH;
            return true;
        case LZHAM_Z_PARTIAL_FLUSH:
        case LZHAM_Z_SYNC_FLUSH:
            out = LZHAM_SYNC_FLUSH;
            return true;
        case LZHAM_Z_FULL_FLUSH:
            out = LZHAM_FULL_FLUSH;
            return true;
        case LZHAM_Z_FINISH:
            out = LZHAM_FINISH;
            return true;
        case LZHAM_Z_TABLE_FLUSH:
            out = LZHAM_TABLE_FLUSH;
            return true;
        default:
            return false;
    }
}

}  // namespace
}  // namespace lzham

using lzham_z_state = lzham_z_internal_state;

extern "C" {

int lzham_z_deflateInit2(lzham_z_streamp pStream, int level, int method, int window_bits, int mem_level, int) {
    if (pStream == nullptr) {
        return LZHAM_Z_STREAM_ERROR;
    }
    lzham_compress_params params;
    if (!lzham::compress_params_for(level, method, window_bits, mem_level, params)) {
        return LZHAM_Z_PARAM_ERROR;
    }
    auto* state = lzham::codec_new<lzham_z_state>();
    if (state == nullptr) {
        return LZHAM_Z_MEM_ERROR;
    }
    state->compressing = true;
    state->compress = params;
    state->compressor = lzham_compress_init(&state->compress);
    if (state->compressor == nullptr) {
        lzham::codec_delete(state);
        return LZHAM_Z_MEM_ERROR;
    }
    pStream->state = state;
    lzham::z_stream_start(pStream);
    return LZHAM_Z_OK;
}

int lzham_z_deflateInit(lzham_z_streamp pStream, int level) {
    return lzham_z_deflateInit2(pStream, level, LZHAM_Z_LZHAM, LZHAM_Z_DEFAULT_WINDOW_BITS, 9,
                                LZHAM_Z_DEFAULT_STRATEGY);
}

int lzham_z_deflateReset(lzham_z_streamp pStream) {
    lzham_z_state* state = lzham::z_state_of(pStream, true);
    if (state == nullptr) {
        return LZHAM_Z_STREAM_ERROR;
    }
    if (lzham_compress_reinit(state->compressor) == nullptr) {
        return LZHAM_Z_MEM_ERROR;
    }
    state->ended = false;
    lzham::z_stream_start(pStream);
    return LZHAM_Z_OK;
}

int lzham_z_deflate(lzham_z_streamp pStream, int flush) {
    lzham_z_state* state = lzham::z_state_of(pStream, true);
    lzham_flush_t lzham_flush = LZHAM_NO_FLUSH;
    if (state == nullptr || !lzham::flush_for(flush, lzham_flush) || pStream->next_out == nullptr ||
        (pStream->avail_in > 0 && pStream->next_in == nullptr)) {
        return LZHAM_Z_STREAM_ERROR;
    }
    if (pStream->avail_out == 0) {
        return LZHAM_Z_BUF_ERROR;
    }
    if (state->ended) {
        return flush == LZHAM_Z_FINISH && pStream->avail_in == 0 ? LZHAM_Z_STREAM_END : LZHAM_Z_STREAM_ERROR;
    }
    size_t in_size = pStream->avail_in;
    size_t out_size = pStream->avail_out;
    const lzham_compress_status_t status =
        lzham_compress2(state->compressor, pStream->next_in, &in_size, pStream->next_out, &out_size, lzham_flush);
    pStream->adler = lzham::adler32_update(static_cast<uint32_t>(pStream->adler), pStream->next_in, in_size);
    pStream->next_in += in_size;
    pStream->avail_in -= static_cast<unsigned int>(in_size);
    pStream->total_in += static_cast<lzham_z_ulong>(in_size);
    pStream->next_out += out_size;
    pStream->avail_out -= static_cast<unsigned int>(out_size);
    pStream->total_out += static_cast<lzham_z_ulong>(out_size);
    if (status == LZHAM_COMP_STATUS_SUCCESS) {
        state->ended = true;
        return LZHAM_Z_STREAM_END;
    }
    if (status >= LZHAM_COMP_STATUS_FIRST_FAILURE_CODE) {
        return status == LZHAM_COMP_STATUS_FAILED ? LZHAM_Z_MEM_ERROR : LZHAM_Z_STREAM_ERROR;
    }
    // As zlib: a call that could move nothing, not even a flush block.
    if (in_size == 0 && out_size == 0) {
        return LZHAM_Z_BUF_ERROR;
    }
    return LZHAM_Z_OK;
}

int lzham_z_deflateEnd(lzham_z_streamp pStream) {
    lzham_z_state* state = lzham::z_state_of(pStream, true);
    if (state == nullptr) {
        return LZHAM_Z_STREAM_ERROR;
    }
    lzham_compress_deinit(state->compressor);
    lzham::codec_delete(state);
    pStream->state = nullptr;
    return LZHAM_Z_OK;
}

// Blocks are stored when compressing does not make them smaller: 5 bytes of
// header per block of at least 4 KiB, the stream header, the end block and
// a flush's sync block.
lzham_z_ulong lzham_z_compressBound(lzham_z_ulong source_len) { return source_len + source_len / 512 + 64; }

lzham_z_ulong lzham_z_deflateBound(lzham_z_streamp, lzham_z_ulong source_len) {
    return lzham_z_compressBound(source_len);
}

int lzham_z_compress2(unsigned char* pDest, lzham_z_ulong* pDest_len, const unsigned char* pSource,
                      lzham_z_ulong source_len, int level) {
    if (pDest_len == nullptr || (source_len > 0 && pSource == nullptr) || (*pDest_len > 0 && pDest == nullptr)) {
        return LZHAM_Z_STREAM_ERROR;
    }
    if (source_len > UINT_MAX || *pDest_len > UINT_MAX) {
        return LZHAM_Z_PARAM_ERROR;
    }
    lzham_z_stream stream{};
    int result = lzham_z_deflateInit(&stream, level);
    if (result != LZHAM_Z_OK) {
        return result;
    }
    stream.next_in = pSource;
    stream.avail_in = static_cast<unsigned int>(source_len);
    stream.next_out = pDest;
    stream.avail_out = static_cast<unsigned int>(*pDest_len);
    result = stream.avail_out == 0 ? LZHAM_Z_BUF_ERROR : lzham_z_deflate(&stream, LZHAM_Z_FINISH);
    lzham_z_deflateEnd(&stream);
    if (result == LZHAM_Z_STREAM_END) {
        *pDest_len = stream.total_out;
        return LZHAM_Z_OK;
    }
    return result == LZHAM_Z_OK ? LZHAM_Z_BUF_ERROR : result;
}

int lzham_z_compress(unsigned char* pDest, lzham_z_ulong* pDest_len, const unsigned char* pSource,
                     lzham_z_ulong source_len) {
    return lzham_z_compress2(pDest, pDest_len, pSource, source_len, LZHAM_Z_DEFAULT_COMPRESSION);
}

}  // extern "C"
