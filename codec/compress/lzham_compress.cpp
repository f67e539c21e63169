#include "codec/compress/lzham_compress.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "codec/common/lzham_adler32.h"
#include "codec/compress/lzham_compress_framing.h"
#include "codec/compress/lzham_compress_levels.h"
#include "codec/compress/lzham_segment_coder.h"

namespace lzham {
namespace {

constexpr uint32_t max_block_log2 = 19;
constexpr uint32_t min_segment_log2 = 24;
// Segments searched at once at most: the current one, and the next one
// taking in its history meanwhile.
constexpr uint32_t max_segment_jobs = 2;

uint32_t dict_size(const compress_settings& s) { return 1u << s.dict_log2; }

uint32_t segment_jobs(const compress_settings& s) { return std::min(s.helper_threads, max_segment_jobs); }

// Input beyond the block being compressed that the window takes in ahead of
// time: one more block, and with helpers as many as the helpers may search
// ahead of the parse, and a dictionary more, so that the next segment's
// finder has taken in its history by the time the parse gets there.
size_t input_lookahead(const compress_settings& s) {
    const size_t bs = s.block_size;
    const size_t ahead = s.helper_threads == 0 ? 0 : match_ring_size * bs + dict_size(s);
    return ahead + 2 * bs;
}

// Largest the window buffer gets: two dictionaries of history (see
// slide_window) and the look-ahead.
size_t window_capacity(const compress_settings& s) {
    return 2 * static_cast<size_t>(dict_size(s)) + input_lookahead(s);
}

size_t pending_input(const compressor& c) { return c.window.size() - c.block_start; }

// Drops history older than the dictionary, so the buffer stays within about
// two dictionaries plus the look-ahead. The helpers copy from the window
// under the lock.
void slide_window(compressor& c) {
    const uint32_t keep = dict_size(c.settings);
    if (c.block_start <= 2 * static_cast<size_t>(keep)) {
        return;
    }
    const uint32_t shift = c.block_start - keep;
    {
        std::lock_guard<std::mutex> lock(c.window_mutex);
        c.window.erase(c.window.begin(), c.window.begin() + shift);
        c.window_offset += shift;
    }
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

// A segment starts from the dictionary before it: the seed, or the bytes
// coded before. Stream position of the history of a segment that starts at
// window position `segment_start` (the window keeps that much).
uint64_t history_start(const compressor& c, uint32_t segment_start) {
    const uint64_t dict = dict_size(c.settings);
    const uint64_t start = c.window_offset + segment_start;
    return start > dict ? start - dict : 0;
}

// Only the first segment of an input that was all in before its first
// block, and small, gets a smaller hash table; with a seed the tables are
// already made.
size_t hash_limit(const compressor& c, uint64_t segment) {
    const bool small =
        c.finishing && c.seed.empty() && pending_input(c) < 2 * static_cast<size_t>(c.settings.block_size);
    return segment == 0 && c.blocks_done == 0 && small ? c.window.size() : 0;
}

void release_block(compressor& c, uint64_t block) {
    c.blocks_released.store(block + 1, std::memory_order_release);
    c.blocks_released.notify_all();
}

// Waits until the parse is through with the block that used the ring slot
// before; false when the compressor is being reset.
bool wait_for_slot(compressor& c, uint64_t block) {
    for (;;) {
        const uint64_t released = c.blocks_released.load(std::memory_order_acquire);
        if (c.cancel.load(std::memory_order_acquire)) {
            return false;
        }
        if (block < released + match_ring_size) {
            return true;
        }
        c.blocks_released.wait(released, std::memory_order_acquire);
    }
}

// Waits until the block's extent is known; false when the compressor is
// being reset.
bool wait_for_plan(compressor& c, segment_job& job, uint32_t index) {
    for (;;) {
        const uint32_t planned = job.planned.load(std::memory_order_acquire);
        if (c.cancel.load(std::memory_order_acquire)) {
            return false;
        }
        if (index < planned) {
            return true;
        }
        job.planned.wait(planned, std::memory_order_acquire);
    }
}

// Appends the block's bytes to the job's copy, dropping history the finder
// no longer reaches when the copy has grown to three dictionaries.
void copy_block(compressor& c, segment_job& job, uint32_t size) {
    const size_t dict = dict_size(c.settings);
    if (job.bytes.size() + size > 3 * dict) {
        const uint32_t shift = static_cast<uint32_t>(job.bytes.size() - dict);
        job.bytes.erase(job.bytes.begin(), job.bytes.begin() + shift);
        job.bytes_offset += shift;
        match_finder_slide(job.finder, shift);
    }
    const uint64_t at = job.bytes_offset + job.bytes.size();
    std::lock_guard<std::mutex> lock(c.window_mutex);
    const uint8_t* from = c.window.data() + (at - c.window_offset);
    job.bytes.insert(job.bytes.end(), from, from + size);
}

void find_segment_matches(compressor& c, segment_job& job) {
    if (job.limit_hash_to != 0) {
        match_finder_limit_hash(job.finder, job.limit_hash_to);
    }
    match_finder_prime_history(job.finder, job.bytes.data(), 0, static_cast<uint32_t>(job.bytes.size()),
                               c.settings.block_size, job.from_start);
    for (uint32_t i = 0; i < c.settings.segment_blocks; ++i) {
        const uint64_t block = job.first_block + i;
        if (!wait_for_plan(c, job, i) || !wait_for_slot(c, block)) {
            break;
        }
        const uint32_t size = job.sizes[i];
        if (size == 0) {
            break;  // the input ended within the segment
        }
        copy_block(c, job, size);
        match_slot& slot = c.ring[block % match_ring_size];
        match_table_prepare(slot.table, size);
        slot.block.store(block, std::memory_order_release);
        slot.block.notify_all();
        const uint32_t end = static_cast<uint32_t>(job.bytes.size());
        match_finder_find_block(job.finder, job.bytes.data(), end - size, end, slot.table);
    }
}

// Out of memory on a helper: every table and slot the parse may wait on
// says so, and the parse fails on the caller's thread.
void fail_helper(compressor& c) {
    c.helper_failed.store(true, std::memory_order_release);
    for (match_slot& slot : c.ring) {
        match_table_fail(slot.table);
        slot.block.fetch_add(1, std::memory_order_release);
        slot.block.notify_all();
    }
}

void run_segment_job(compressor& c, segment_job& job) {
    try {
        find_segment_matches(c, job);
    } catch (...) {
        fail_helper(c);
    }
    // The finder's tables go before the next segment's are made.
    job.finder = match_finder{};
    job.bytes = codec_vector<uint8_t>();
    // The parse may free the job once it sees it done.
    job.done.store(true, std::memory_order_release);
    c.jobs_finished.fetch_add(1, std::memory_order_release);
    c.jobs_finished.notify_all();
}

// Hands the segment that starts at window position `start` to the helpers,
// with a copy of its history.
void post_segment(compressor& c, uint64_t segment, uint32_t start) {
    codec_unique_ptr<segment_job> job = codec_make<segment_job>();
    job->segment = segment;
    job->first_block = segment * c.settings.segment_blocks;
    const uint64_t history = history_start(c, start);
    const uint32_t from = static_cast<uint32_t>(history - c.window_offset);
    job->from_start = history == 0;
    job->bytes.reserve(3 * static_cast<size_t>(dict_size(c.settings)));
    job->bytes.assign(c.window.begin() + from, c.window.begin() + start);
    job->bytes_offset = history;
    job->sizes.assign(c.settings.segment_blocks, 0);
    job->limit_hash_to = hash_limit(c, segment);
    match_finder_init(job->finder, c.finder.settings);
    segment_job* raw = job.get();
    c.jobs.push_back(std::move(job));
    try {
        worker_post(c.worker, {[](void* cp, void* jp) {
                                   run_segment_job(*static_cast<compressor*>(cp), *static_cast<segment_job*>(jp));
                               },
                               &c, raw});
    } catch (...) {
        c.jobs.pop_back();
        throw;
    }
}

// Tells the segment's job the next block's size, starting the job with its
// segment's first block.
void dispatch_block(compressor& c, uint32_t size) {
    const uint64_t index = c.blocks_planned++;
    const uint64_t segment = index / c.settings.segment_blocks;
    const uint32_t start = static_cast<uint32_t>(c.planned_end - c.window_offset);
    c.planned_end += size;
    if (index % c.settings.segment_blocks == 0) {
        post_segment(c, segment, start);
    }
    segment_job& job = *c.jobs.back();
    const uint32_t i = static_cast<uint32_t>(index - job.first_block);
    job.sizes[i] = size;
    job.planned.store(i + 1, std::memory_order_release);
    job.planned.notify_all();
}

// The blocks the stream will be cut into are known as soon as their bytes
// are in (a whole block), or at a flush or the end (the rest). Until the
// first block is coded they wait, as only then is it known whether the
// first segment gets a smaller hash table.
void plan_block(compressor& c, uint32_t size) {
    if (c.blocks_done == 0 && c.jobs.empty()) {
        c.first_sizes.push_back(size);
        c.first_sizes_bytes += size;
        return;
    }
    dispatch_block(c, size);
}

uint64_t planned_through(const compressor& c) { return c.planned_end + c.first_sizes_bytes; }

void plan_whole_blocks(compressor& c) {
    if (c.settings.helper_threads == 0) {
        return;
    }
    const uint64_t window_end = c.window_offset + c.window.size();
    while (window_end - planned_through(c) >= c.settings.block_size) {
        plan_block(c, c.settings.block_size);
    }
}

// At a flush or the end: the rest of the input is one more block.
void plan_rest(compressor& c) {
    plan_whole_blocks(c);
    const uint64_t window_end = c.window_offset + c.window.size();
    if (c.settings.helper_threads != 0 && window_end > planned_through(c)) {
        plan_block(c, static_cast<uint32_t>(window_end - planned_through(c)));
    }
}

// The blocks planned before the first one is coded.
void post_first_segments(compressor& c) {
    const codec_vector<uint32_t> sizes = std::move(c.first_sizes);
    c.first_sizes.clear();
    c.first_sizes_bytes = 0;
    for (uint32_t size : sizes) {
        dispatch_block(c, size);
    }
}

// The matches of a block on this thread, from a finder restarted at each
// segment.
const match_table& find_here(compressor& c, uint64_t segment, uint32_t size) {
    if (c.finder_segment != segment) {
        c.finder_segment = segment;
        const size_t limit = hash_limit(c, segment);
        if (limit != 0) {
            match_finder_limit_hash(c.finder, limit);
        }
        const uint64_t history = history_start(c, c.block_start);
        const uint32_t from = static_cast<uint32_t>(history - c.window_offset);
        match_finder_restart(c.finder, from);
        match_finder_prime_history(c.finder, c.window.data(), from, c.block_start, c.settings.block_size, history == 0);
    }
    match_table_prepare(c.matches, size);
    match_finder_find_block(c.finder, c.window.data(), c.block_start, c.block_start + size, c.matches);
    return c.matches;
}

const match_table& block_matches(compressor& c, uint32_t size) {
    const uint64_t segment = c.blocks_done / c.settings.segment_blocks;
    if (c.settings.helper_threads == 0) {
        return find_here(c, segment, size);
    }
    if (c.blocks_done == 0) {
        post_first_segments(c);
    }
    const match_slot& slot = c.ring[c.blocks_done % match_ring_size];
    for (;;) {
        const uint64_t owner = slot.block.load(std::memory_order_acquire);
        if (c.helper_failed.load(std::memory_order_acquire)) {
            throw std::bad_alloc();  // the helper's, carried over to this thread
        }
        if (owner == c.blocks_done) {
            return slot.table;
        }
        slot.block.wait(owner, std::memory_order_acquire);
    }
}

void wait_for_job(compressor& c, const segment_job& job) {
    for (;;) {
        const uint64_t finished = c.jobs_finished.load(std::memory_order_acquire);
        if (job.done.load(std::memory_order_acquire)) {
            return;
        }
        c.jobs_finished.wait(finished, std::memory_order_acquire);
    }
}

// After a block: frees its ring slot, and the segment's job after its last
// block.
void block_done(compressor& c) {
    const uint64_t block = c.blocks_done++;
    release_block(c, block);
    if (c.jobs.empty()) {
        return;
    }
    segment_job& job = *c.jobs.front();
    const bool last_of_segment = block + 1 == job.first_block + c.settings.segment_blocks;
    const bool last_of_input = c.finishing && c.block_start == c.window.size();
    if (!last_of_segment && !last_of_input) {
        return;
    }
    if (last_of_input) {
        // The job waits for blocks that will not come.
        job.planned.store(c.settings.segment_blocks, std::memory_order_release);
        job.planned.notify_all();
    }
    wait_for_job(c, job);
    c.jobs.pop_front();
}

// Stops the helpers' work and forgets it (before a restart or the end).
void cancel_jobs(compressor& c) {
    c.cancel.store(true, std::memory_order_release);
    c.blocks_released.fetch_add(1, std::memory_order_release);
    c.blocks_released.notify_all();
    for (const auto& job : c.jobs) {
        job->planned.fetch_add(1, std::memory_order_release);
        job->planned.notify_all();
    }
    worker_wait(c.worker);
    c.jobs.clear();
    c.first_sizes.clear();
    c.first_sizes_bytes = 0;
    c.cancel.store(false, std::memory_order_relaxed);
    c.helper_failed.store(false, std::memory_order_relaxed);
    c.blocks_released.store(0, std::memory_order_relaxed);
    for (match_slot& slot : c.ring) {
        slot.block.store(UINT64_MAX, std::memory_order_relaxed);
    }
}

// Codes the block, and stores it instead when that is not smaller.
void compress_block(compressor& c, uint32_t size) {
    const uint32_t begin = c.block_start;
    const match_table& matches = block_matches(c, size);
    const parse_context ctx{c.window.data(), begin, begin + size, &matches, &c.coder.models};
    segment_code_block(c.coder, c.settings.flags, ctx, c.out);
    c.block_start += size;
    // The parse may have jumped past the last chunks; the table is reused
    // only once the finder is through with it.
    match_table_wait_all(matches);
    block_done(c);
}

// Compresses all input taken so far (before a flush or the end).
void compress_rest(compressor& c) {
    plan_rest(c);
    while (pending_input(c) > 0) {
        compress_block(c, static_cast<uint32_t>(std::min<size_t>(pending_input(c), c.settings.block_size)));
    }
}

size_t take_input(compressor& c, const uint8_t* in, size_t size) {
    slide_window(c);
    const size_t room = c.block_start + input_lookahead(c.settings) - c.window.size();
    const size_t take = std::min(room, size);
    if (take > 0) {
        std::lock_guard<std::mutex> lock(c.window_mutex);
        if (c.window.size() + take > c.window.capacity()) {
            const size_t wanted = std::max(2 * c.window.capacity(), c.window.size() + take);
            c.window.reserve(std::min(window_capacity(c.settings), wanted));
        }
        c.window.insert(c.window.end(), in, in + take);
    }
    if (take > 0) {
        c.adler = adler32_update(c.adler, in, take);
        c.queued_flush = LZHAM_NO_FLUSH;
        plan_whole_blocks(c);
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
    lz_models_apply_flush(c.coder.models, type);
    c.queued_flush = flush;
}

// Negative: as many as practical, the processors besides the caller's.
uint32_t helper_thread_count(int32_t requested) {
    if (requested < 0) {
        const uint32_t processors = std::thread::hardware_concurrency();
        return std::min<uint32_t>(processors > 0 ? processors - 1 : 0, LZHAM_MAX_HELPER_THREADS);
    }
    return std::min<uint32_t>(static_cast<uint32_t>(requested), LZHAM_MAX_HELPER_THREADS);
}

// The seed bytes are history from the start: indexed, never coded.
void start_compressor(compressor& c, const compress_settings& settings, const uint8_t* seed, uint32_t seed_size) {
    c.settings = settings;
    const level_settings level =
        level_settings_for(settings.level, settings.dict_log2, (settings.flags & LZHAM_COMP_FLAG_EXTREME_PARSING) != 0);
    // The stream's one set of models runs through every segment: nothing resets them.
    segment_coder_start(c.coder, settings.dict_log2, settings.tables, level, false);
    match_finder_init(c.finder, level.finder);
    c.finder_segment = UINT64_MAX;
    c.worker.size = std::max<uint32_t>(segment_jobs(settings), 1);
    if (seed_size > 0) {
        c.seed.assign(seed, seed + seed_size);
        c.window = c.seed;
        c.block_start = seed_size;
    }
    c.window_offset = 0;
    c.planned_end = seed_size;
}

// Values other than the four flushes end the stream.
lzham_flush_t flush_request(lzham_flush_t flush) {
    switch (static_cast<uint32_t>(flush)) {
        case LZHAM_NO_FLUSH:
        case LZHAM_SYNC_FLUSH:
        case LZHAM_FULL_FLUSH:
        case LZHAM_TABLE_FLUSH:
        case LZHAM_FINISH:
            return flush;
        default:
            return LZHAM_FINISH;
    }
}

}  // namespace

// One call of the streaming interface: hand out queued bytes, take input,
// compress whole blocks, and act on the flush request once the input is used
// up. Stops when the caller's output is full. Each flush request writes its
// sync block (even right after another flush, as the decoder hands out
// nothing at a table flush), but a call that only hands out the rest of an
// earlier call's flush writes none.
//
// Statuses as callers of the format's API branch on them: a flush call that
// has handed out everything is NOT_FINISHED, a plain call NEEDS_MORE_INPUT;
// only FINISH itself reports SUCCESS, while another value that ends the
// stream reports NOT_FINISHED. Once the stream's bytes are all out, a call
// with input or with anything but FINISH is an invalid parameter and takes
// nothing, so that a caller looping while input remains stops.
lzham_compress_status_t compressor_step(compressor& c, const uint8_t* in, size_t* in_size, uint8_t* out,
                                        size_t* out_size, lzham_flush_t flush_value) {
    const lzham_flush_t flush = flush_request(flush_value);
    const bool finish_call = static_cast<uint32_t>(flush_value) == LZHAM_FINISH;
    const size_t in_avail = *in_size;
    const size_t out_room = *out_size;
    *in_size = 0;
    *out_size = 0;
    if (c.failed) {
        return LZHAM_COMP_STATUS_FAILED;
    }
    if (c.finished && !has_output(c)) {
        return in_avail == 0 && finish_call ? LZHAM_COMP_STATUS_SUCCESS : LZHAM_COMP_STATUS_INVALID_PARAMETER;
    }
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
            status = finish_call ? LZHAM_COMP_STATUS_SUCCESS : LZHAM_COMP_STATUS_NOT_FINISHED;
            break;
        }
        const size_t taken = take_input(c, in + consumed, in_avail - consumed);
        consumed += taken;
        flushed = flushed && taken == 0;
        const bool input_used_up = consumed == in_avail;
        // A block waits until the look-ahead is in, so that the segments
        // ahead can be handed to the helpers.
        if (pending_input(c) >= input_lookahead(c.settings)) {
            compress_block(c, c.settings.block_size);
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
        status = flush == LZHAM_NO_FLUSH ? LZHAM_COMP_STATUS_NEEDS_MORE_INPUT : LZHAM_COMP_STATUS_NOT_FINISHED;
        break;
    }
    *in_size = consumed;
    *out_size = produced;
    return status;
}

void compressor_restart(compressor& c) {
    cancel_jobs(c);
    c.window.clear();
    c.block_start = 0;
    c.blocks_done = 0;
    c.blocks_planned = 0;
    c.adler = adler32_initial;
    c.out.clear();
    c.out_read = 0;
    c.started = false;
    c.finishing = false;
    c.finished = false;
    c.failed = false;
    c.queued_flush = LZHAM_NO_FLUSH;
    const codec_vector<uint8_t> seed = std::move(c.seed);
    c.seed.clear();
    start_compressor(c, c.settings, seed.data(), static_cast<uint32_t>(seed.size()));
}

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
    const uint32_t segment_log2 = std::max(min_segment_log2, params.m_dict_size_log2 + 1);
    out.segment_blocks = static_cast<uint32_t>((uint64_t{1} << segment_log2) / out.block_size);
    out.tables = table_update_settings_from_params(params.m_table_update_rate, params.m_table_max_update_interval,
                                                   params.m_table_update_interval_slow_rate);
    return true;
}

compressor* compressor_create(const compress_settings& settings, const uint8_t* seed, uint32_t seed_size) {
    auto* c = codec_new<compressor>();
    if (c == nullptr) {
        return nullptr;
    }
    try {
        start_compressor(*c, settings, seed, seed_size);
    } catch (...) {
        compressor_destroy(c);
        return nullptr;
    }
    return c;
}

uint32_t compressor_destroy(compressor* c) noexcept {
    const uint32_t adler = c->adler;
    cancel_jobs(*c);
    worker_stop(c->worker);
    codec_delete(c);
    return adler;
}

}  // namespace lzham
