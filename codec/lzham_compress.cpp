#include "codec/lzham_compress.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "codec/lzham_adler32.h"
#include "codec/lzham_compress_framing.h"
#include "codec/lzham_compress_levels.h"

namespace lzham {
namespace {

constexpr uint32_t max_block_log2 = 19;

uint32_t dict_size(const compress_settings& s) { return 1u << s.dict_log2; }

// Input beyond the block being compressed that the window takes in ahead of
// time: one more block.
size_t input_lookahead(const compress_settings& s) { return 2 * static_cast<size_t>(s.block_size); }

// Largest the window buffer gets: two dictionaries of history (see
// slide_window) and the look-ahead.
size_t window_capacity(const compress_settings& s) {
    return 2 * static_cast<size_t>(dict_size(s)) + input_lookahead(s);
}

size_t pending_input(const compressor& c) { return c.window.size() - c.block_start; }

// Drops history older than the dictionary, so the buffer stays within about
// two dictionaries plus the look-ahead. The helper thread must be idle: it
// reads the window.
void slide_window(compressor& c) {
    const uint32_t keep = dict_size(c.settings);
    if (c.block_start <= 2 * static_cast<size_t>(keep)) {
        return;
    }
    worker_wait(c.worker);
    const uint32_t shift = c.block_start - keep;
    c.window.erase(c.window.begin(), c.window.begin() + shift);
    c.block_start -= shift;
    match_finder_slide(c.finder, shift);
}

void start_stream(compressor& c) {
    if (c.started) {
        return;
    }
    c.started = true;
    if (c.settings.flags & LZHAM_COMP_FLAG_WRITE_ZLIB_STREAM) {
        const bool has_seed = !c.seed.empty();
        const uint32_t seed_adler = has_seed ? adler32_update(adler32_initial, c.seed.data(), c.seed.size()) : 0;
        append_stream_header(c.out, c.settings.dict_log2, c.settings.level, has_seed, seed_adler);
    }
}

uint32_t block_flush_type(const compressor& c) {
    if ((c.settings.flags & LZHAM_COMP_FLAG_TRADEOFF_DECOMPRESSION_RATE_FOR_COMP_RATIO) &&
        should_reset_update_rate(c.recent)) {
        return flush_reset_update_rate;
    }
    return flush_none;
}

void find_matches(compressor& c, match_table& table, uint32_t begin, uint32_t end) {
    match_table_prepare(table, end - begin);
    if (c.settings.helper_threads == 0) {
        match_finder_find_block(c.finder, c.window.data(), begin, end, table);
        return;
    }
    match_finder* finder = &c.finder;
    const uint8_t* window = c.window.data();
    worker_post(c.worker, [=, &table] { match_finder_find_block(*finder, window, begin, end, table); });
}

// The matches of the block at block_start: being found on the helper thread
// since the previous block started (the parser follows the finder chunk by
// chunk), or found from now on.
const match_table& block_matches(compressor& c, uint32_t size) {
    if (c.finishing) {
        match_finder_limit_hash(c.finder, c.window.size());  // all input is in
    }
    if (c.prefetched_size == size) {
        c.current_matches ^= 1;
    } else {
        find_matches(c, c.matches[c.current_matches], c.block_start, c.block_start + size);
    }
    c.prefetched_size = 0;
    return c.matches[c.current_matches];
}

// Queues the next block's matches, when its extent is already certain: a
// whole block is waiting, or the input is complete.
void prefetch_next_matches(compressor& c, uint32_t next_begin, bool input_complete) {
    if (c.settings.helper_threads == 0) {
        return;
    }
    const size_t waiting = c.window.size() - next_begin;
    const uint32_t size = waiting >= c.settings.block_size ? c.settings.block_size
                          : input_complete                 ? static_cast<uint32_t>(waiting)
                                                           : 0;
    if (size == 0) {
        return;
    }
    find_matches(c, c.matches[c.current_matches ^ 1], next_begin, next_begin + size);
    c.prefetched_size = size;
}

// Codes the block, and stores it instead when that is not smaller; a stored
// block must leave the models as they were, as the decoder does not see them.
void compress_block(compressor& c, uint32_t size, bool input_complete) {
    const uint32_t begin = c.block_start;
    const uint32_t end = begin + size;
    const match_table& matches = block_matches(c, size);
    prefetch_next_matches(c, end, input_complete);

    const parse_context ctx{c.window.data(), begin, end, &matches, &c.models};
    const uint32_t flush = block_flush_type(c);
    const lz_models before = c.models;
    encode_compressed_block(c.encoder, ctx, c.models, flush);
    const std::vector<uint8_t>& coded = c.encoder.coder.bits.bytes;
    const bool store = coded.size() >= size + raw_block_header_size;
    const uint32_t ratio = static_cast<uint32_t>(uint64_t{coded.size()} * 1000 / size);
    if (store) {
        c.models = before;
        append_raw_block(c.out, c.window.data() + begin, size);
    } else {
        c.out.insert(c.out.end(), coded.begin(), coded.end());
    }
    recent_blocks_add(c.recent, {ratio, !store && flush == flush_reset_update_rate, store});
    c.block_start = end;
    // The parse may have jumped past the last chunks; the table is reused
    // for the block after next only once the finder is through with it.
    match_table_wait_all(matches);
}

// Compresses all input taken so far (before a flush or the end).
void compress_rest(compressor& c) {
    while (pending_input(c) > 0) {
        compress_block(c, static_cast<uint32_t>(std::min<size_t>(pending_input(c), c.settings.block_size)), true);
    }
}

size_t take_input(compressor& c, const uint8_t* in, size_t size) {
    slide_window(c);
    const size_t room = c.block_start + input_lookahead(c.settings) - c.window.size();
    const size_t take = std::min(room, size);
    if (c.window.size() + take > c.window.capacity()) {
        // The buffer moves, and the helper thread reads it.
        worker_wait(c.worker);
        const size_t wanted = std::max(2 * c.window.capacity(), c.window.size() + take);
        c.window.reserve(std::min(window_capacity(c.settings), wanted));
    }
    if (take > 0) {
        c.window.insert(c.window.end(), in, in + take);
        c.adler = adler32_update(c.adler, in, take);
        c.queued_flush = LZHAM_NO_FLUSH;
    }
    return take;
}

size_t give_output(compressor& c, uint8_t* out, size_t room) {
    const size_t give = std::min(room, c.out.size() - c.out_read);
    if (give > 0) {
        std::memcpy(out, c.out.data() + c.out_read, give);
        c.out_read += give;
    }
    if (c.out_read == c.out.size()) {
        c.out.clear();
        c.out_read = 0;
    }
    return give;
}

bool has_output(const compressor& c) { return c.out_read < c.out.size(); }

uint32_t sync_flush_type(lzham_flush_t flush) {
    switch (flush) {
        case LZHAM_FULL_FLUSH:
            return 2;
        case LZHAM_TABLE_FLUSH:
            return 1;
        default:
            return 3;
    }
}

void finish_stream(compressor& c) {
    c.finishing = true;
    compress_rest(c);
    append_end_block(c.out, c.adler);
    c.finished = true;
}

void flush_stream(compressor& c, lzham_flush_t flush) {
    compress_rest(c);
    const uint32_t type = sync_flush_type(flush);
    append_sync_block(c.out, type);
    lz_models_apply_flush(c.models, type);
    c.queued_flush = flush;
}

// Values other than the four flushes end the stream.
lzham_flush_t flush_request(lzham_flush_t flush) {
    switch (static_cast<uint32_t>(flush)) {
        case LZHAM_NO_FLUSH:
        case LZHAM_SYNC_FLUSH:
        case LZHAM_FULL_FLUSH:
        case LZHAM_TABLE_FLUSH:
            return flush;
        default:
            return LZHAM_FINISH;
    }
}

// One call of the streaming interface: hand out queued bytes, take input,
// compress whole blocks, and act on the flush request once the input is used
// up. Stops when the caller's output is full. Each flush request writes its
// sync block (even right after another flush, as the decoder hands out
// nothing at a table flush), but a call that only hands out the rest of an
// earlier call's flush writes none.
lzham_compress_status_t compress_step(compressor& c, const uint8_t* in, size_t* in_size, uint8_t* out, size_t* out_size,
                                      lzham_flush_t flush) {
    const size_t in_avail = *in_size;
    const size_t out_room = *out_size;
    size_t consumed = 0;
    size_t produced = 0;
    lzham_compress_status_t status = LZHAM_COMP_STATUS_NEEDS_MORE_INPUT;
    bool flushed = has_output(c) && c.queued_flush == flush;
    start_stream(c);
    for (;;) {
        produced += give_output(c, out + produced, out_room - produced);
        if (has_output(c)) {
            status = LZHAM_COMP_STATUS_HAS_MORE_OUTPUT;
            break;
        }
        if (c.finished) {
            status = LZHAM_COMP_STATUS_SUCCESS;
            break;
        }
        const size_t taken = take_input(c, in + consumed, in_avail - consumed);
        consumed += taken;
        flushed = flushed && taken == 0;
        const bool input_used_up = consumed == in_avail;
        // A block waits until the next one is in too, so that the helper
        // thread can find the next one's matches meanwhile.
        if (pending_input(c) >= input_lookahead(c.settings)) {
            compress_block(c, c.settings.block_size, false);
            continue;
        }
        if (!input_used_up) {
            continue;
        }
        if (flush == LZHAM_FINISH) {
            finish_stream(c);
            continue;
        }
        if (flush != LZHAM_NO_FLUSH && !flushed) {
            flush_stream(c, flush);
            flushed = true;
            continue;
        }
        break;
    }
    *in_size = consumed;
    *out_size = produced;
    return status;
}

// The seed bytes are history from the start: indexed, never coded.
void start_compressor(compressor& c, const compress_settings& settings, const uint8_t* seed, uint32_t seed_size) {
    c.settings = settings;
    const level_settings level =
        level_settings_for(settings.level, settings.dict_log2, (settings.flags & LZHAM_COMP_FLAG_EXTREME_PARSING) != 0);
    lz_models_init(c.models, settings.dict_log2, settings.tables);
    match_finder_init(c.finder, level.finder);
    c.encoder.settings = level.parse;
    c.encoder.optimal = level.optimal;
    if (seed_size > 0) {
        c.seed.assign(seed, seed + seed_size);
        c.window = c.seed;
        c.block_start = seed_size;
        match_table_prepare(c.matches[0], seed_size);
        match_finder_find_block(c.finder, c.window.data(), 0, seed_size, c.matches[0]);
    }
}

// Back to the start of a new stream with the same settings and seed; the
// buffers keep their memory.
void restart_compressor(compressor& c) {
    worker_wait(c.worker);
    c.window.clear();
    c.block_start = 0;
    c.current_matches = 0;
    c.prefetched_size = 0;
    c.recent = {};
    c.adler = adler32_initial;
    c.out.clear();
    c.out_read = 0;
    c.started = false;
    c.finishing = false;
    c.finished = false;
    c.queued_flush = LZHAM_NO_FLUSH;
    const codec_vector<uint8_t> seed = std::move(c.seed);
    c.seed.clear();
    start_compressor(c, c.settings, seed.data(), static_cast<uint32_t>(seed.size()));
}

lzham_compress_status_t invalid_call(size_t* in_size, size_t* out_size) {
    if (in_size != nullptr) {
        *in_size = 0;
    }
    if (out_size != nullptr) {
        *out_size = 0;
    }
    return LZHAM_COMP_STATUS_INVALID_PARAMETER;
}

// Negative: as many as practical, the processors besides the caller's.
uint32_t helper_thread_count(int32_t requested) {
    if (requested < 0) {
        const uint32_t processors = std::thread::hardware_concurrency();
        return std::min<uint32_t>(processors > 0 ? processors - 1 : 0, LZHAM_MAX_HELPER_THREADS);
    }
    return std::min<uint32_t>(static_cast<uint32_t>(requested), LZHAM_MAX_HELPER_THREADS);
}

}  // namespace

bool compress_settings_from_params(const lzham_compress_params& params, compress_settings& out) {
    if (params.m_struct_size != sizeof(lzham_compress_params)) {
        return false;
    }
    if (params.m_dict_size_log2 < LZHAM_MIN_DICT_SIZE_LOG2 || params.m_dict_size_log2 > LZHAM_MAX_DICT_SIZE_LOG2_X64) {
        return false;
    }
    if (static_cast<uint32_t>(params.m_level) >= LZHAM_TOTAL_COMP_LEVELS) {
        return false;
    }
    if (params.m_num_seed_bytes > (1u << params.m_dict_size_log2) ||
        (params.m_num_seed_bytes > 0 && params.m_pSeed_bytes == nullptr)) {
        return false;
    }
    out.dict_log2 = params.m_dict_size_log2;
    out.level = static_cast<uint32_t>(params.m_level);
    out.flags = params.m_compress_flags;
    out.helper_threads = helper_thread_count(params.m_max_helper_threads);
    out.block_size = 1u << std::min(max_block_log2, params.m_dict_size_log2 - 3);
    out.tables = table_update_settings_from_params(params.m_table_update_rate, params.m_table_max_update_interval,
                                                   params.m_table_update_interval_slow_rate);
    return true;
}

}  // namespace lzham

using lzham::compressor;

extern "C" {

lzham_uint32 lzham_get_version(void) { return LZHAM_DLL_VERSION; }

lzham_compress_state_ptr lzham_compress_init(const lzham_compress_params* pParams) {
    if (pParams == nullptr) {
        return nullptr;
    }
    lzham::compress_settings settings;
    if (!lzham::compress_settings_from_params(*pParams, settings)) {
        return nullptr;
    }
    auto* c = lzham::codec_new<compressor>();
    if (c == nullptr) {
        return nullptr;
    }
    lzham::start_compressor(*c, settings, static_cast<const uint8_t*>(pParams->m_pSeed_bytes),
                            pParams->m_num_seed_bytes);
    return c;
}

lzham_compress_state_ptr lzham_compress_reinit(lzham_compress_state_ptr pState) {
    auto* c = static_cast<compressor*>(pState);
    if (c != nullptr) {
        lzham::restart_compressor(*c);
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
    return lzham::compress_step(*c, pIn_buf, pIn_buf_size, pOut_buf, pOut_buf_size, lzham::flush_request(flush_type));
}

lzham_compress_status_t lzham_compress(lzham_compress_state_ptr pState, const lzham_uint8* pIn_buf,
                                       size_t* pIn_buf_size, lzham_uint8* pOut_buf, size_t* pOut_buf_size,
                                       lzham_bool no_more_input_bytes_flag) {
    return lzham_compress2(pState, pIn_buf, pIn_buf_size, pOut_buf, pOut_buf_size,
                           no_more_input_bytes_flag ? LZHAM_FINISH : LZHAM_NO_FLUSH);
}

lzham_uint32 lzham_compress_deinit(lzham_compress_state_ptr pState) {
    auto* c = static_cast<compressor*>(pState);
    if (c == nullptr) {
        return 0;
    }
    const uint32_t adler = c->adler;
    lzham::worker_stop(c->worker);
    lzham::codec_delete(c);
    return adler;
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
    auto* c = lzham::codec_new<compressor>();
    if (c == nullptr) {
        *pDst_len = 0;
        return LZHAM_COMP_STATUS_FAILED_INITIALIZING;
    }
    lzham::start_compressor(*c, settings, static_cast<const uint8_t*>(params.m_pSeed_bytes), params.m_num_seed_bytes);
    size_t in_size = src_len;
    lzham_compress_status_t status = lzham::compress_step(*c, pSrc_buf, &in_size, pDst_buf, pDst_len, LZHAM_FINISH);
    if (status == LZHAM_COMP_STATUS_HAS_MORE_OUTPUT) {
        status = LZHAM_COMP_STATUS_OUTPUT_BUF_TOO_SMALL;
    }
    const uint32_t adler = lzham_compress_deinit(c);
    if (pAdler32 != nullptr) {
        *pAdler32 = adler;
    }
    return status;
}

}  // extern "C"
