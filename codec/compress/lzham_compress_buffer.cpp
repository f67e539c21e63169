#include "codec/compress/lzham_compress_buffer.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "codec/common/lzham_adler32.h"
#include "codec/compress/lzham_compress.h"
#include "codec/compress/lzham_compress_block.h"
#include "codec/compress/lzham_compress_framing.h"
#include "codec/compress/lzham_compress_levels.h"
#include "codec/compress/lzham_compress_worker.h"
#include "codec/compress/lzham_match.h"
#include "codec/compress/lzham_segment_coder.h"
#include "codec/compress/lzham_waitable.h"

namespace lzham {
namespace {

// The buffer is cut into this many segments, each of 32 MiB at least (or
// the streaming compressor's segment, if longer) and 1 GiB at most: every
// segment after the first starts its models afresh, which on scene data
// costs or gains depending on where the cut falls (eight segments of a
// 10^7-triangle scene, cut in the middle of its objects, came out 4% larger
// than four), so there are no more of them than the helpers need.
constexpr uint64_t segments_per_buffer = 4;
constexpr uint64_t min_segment_bytes = uint64_t{32} << 20;
constexpr uint64_t max_segment_bytes = uint64_t{1} << 30;

// Segments searched and coded at once at most: each holds a match finder's
// tables (about ten times the dictionary) and its coded blocks until they
// are handed on; together their tables stay within about 1 GiB.
constexpr uint64_t max_segments_at_once = 2 * segments_per_buffer;
constexpr uint64_t finder_budget = uint64_t{1} << 30;

// An input of this many segments or fewer has each segment's matches found
// on one helper and its items chosen on another close behind, through a ring
// of tables: more threads, and more memory per segment, but few segments.
constexpr uint64_t max_split_segments = 2;

// One segment's view of the input: its history (the dictionary before it,
// or the seed) and its own bytes, and its blocks as the stream has them, as
// they are coded.
struct buffer_segment {
    const uint8_t* window = nullptr;
    uint32_t begin = 0;  // window index of the segment's first byte
    uint32_t end = 0;
    bool from_start = false;  // the history is the seed, or nothing
    size_t limit_hash_to = 0;
    codec_vector<uint8_t> own;  // the seed and the segment, for the first segment of a seeded stream
    codec_vector<codec_vector<uint8_t>> blocks;
    waitable<uint32_t> parsed{0};   // blocks that are ready
    waitable<uint32_t> running{0};  // its jobs not yet through, finder and models freed
    // When finding and parsing run on two threads: the finder's tables, a
    // block once the parse is through with the block as many places before.
    codec_vector<match_slot> ring;
    waitable<uint32_t> released{0};  // blocks the parse is through with
};

struct buffer_run {
    compress_settings settings;
    level_settings level;
    const uint8_t* seed = nullptr;
    uint32_t seed_size = 0;
    const uint8_t* input = nullptr;
    size_t size = 0;
    uint64_t segment_bytes = 0;
    std::atomic<bool> stop{false};
    // Memory ran out somewhere: the segments' jobs and the caller give up.
    std::atomic<bool> failed{false};
};

uint32_t block_count(const buffer_run& run, const buffer_segment& seg) {
    const uint32_t bs = run.settings.block_size;
    return (seg.end - seg.begin + bs - 1) / bs;
}

uint32_t block_begin(const buffer_run& run, const buffer_segment& seg, uint32_t i) {
    return seg.begin + i * run.settings.block_size;
}

uint32_t block_end(const buffer_run& run, const buffer_segment& seg, uint32_t i) {
    return std::min(block_begin(run, seg, i) + run.settings.block_size, seg.end);
}

template <class T>
void wait_while_below(const waitable<T>& value, T wanted) {
    for (T now = value.load(std::memory_order_acquire); now < wanted; now = value.load(std::memory_order_acquire)) {
        value.wait(now, std::memory_order_acquire);
    }
}

// The window of segment `k`: in place in the input, but for the first
// segment of a seeded stream, which needs the seed before it.
void place_segment(const buffer_run& run, uint64_t k, buffer_segment& seg) {
    const uint64_t start = k * run.segment_bytes;
    const uint64_t end = std::min<uint64_t>(start + run.segment_bytes, run.size);
    const uint64_t dict = uint64_t{1} << run.settings.dict_log2;
    if (k == 0 && run.seed_size > 0) {
        seg.own.reserve(run.seed_size + end);
        seg.own.assign(run.seed, run.seed + run.seed_size);
        seg.own.insert(seg.own.end(), run.input, run.input + end);
        seg.window = seg.own.data();
        seg.begin = run.seed_size;
    } else {
        // Stream positions count the seed; the history never reaches into it
        // past the first segment, as a segment holds two dictionaries.
        const uint64_t history = std::min<uint64_t>(start, k == 0 ? 0 : dict);
        seg.window = run.input + (start - history);
        seg.begin = static_cast<uint32_t>(history);
    }
    seg.end = seg.begin + static_cast<uint32_t>(end - start);
    seg.from_start = k == 0;
    // As the streaming compressor: a small input, all known before its first
    // block and without a seed, gets a smaller hash table.
    const bool small = run.seed_size == 0 && run.size < 2 * static_cast<size_t>(run.settings.block_size);
    seg.limit_hash_to = k == 0 && small ? run.size : 0;
    seg.blocks.resize(block_count(run, seg));
}

void start_finder(const buffer_run& run, const buffer_segment& seg, match_finder& finder) {
    match_finder_init(finder, run.level.finder);
    if (seg.limit_hash_to != 0) {
        match_finder_limit_hash(finder, seg.limit_hash_to);
    }
    match_finder_prime_history(finder, seg.window, 0, seg.begin, run.settings.block_size, seg.from_start);
}

// The last thing a job does with its segment: the caller may free it then.
void job_through(buffer_segment& seg) { seg.running.add_and_notify(UINT32_MAX); }  // one less

void publish_block(buffer_segment& seg, uint32_t i) {
    seg.parsed.store(i + 1, std::memory_order_release);
    seg.parsed.notify_all();
}

// Out of memory: wakes everyone who waits on the segment. The caller finds
// its blocks "ready" but sees the failure first; the finder's slots are
// given back and the coder's tables fail it on its own thread.
void abandon_segment(buffer_run& run, buffer_segment& seg) {
    run.failed.store(true, std::memory_order_release);
    run.stop.store(true, std::memory_order_release);
    seg.released.store(UINT32_MAX, std::memory_order_release);
    seg.released.notify_all();
    for (match_slot& slot : seg.ring) {
        match_table_fail(slot.table);
        slot.block.fetch_add(1, std::memory_order_release);
        slot.block.notify_all();
    }
    seg.parsed.store(static_cast<uint32_t>(seg.blocks.size()), std::memory_order_release);
    seg.parsed.notify_all();
}

// Finds matches in the segment's blocks and codes them in order, publishing
// each block; stops early when the run is stopped.
void code_segment_alone(buffer_run& run, buffer_segment& seg) {
    try {
        match_finder finder;
        start_finder(run, seg, finder);
        segment_coder coder;
        segment_coder_start(coder, run.settings.dict_log2, run.settings.tables, run.level, !seg.from_start);
        match_table table;
        for (uint32_t i = 0; i < seg.blocks.size() && !run.stop.load(std::memory_order_relaxed); ++i) {
            const uint32_t begin = block_begin(run, seg, i);
            const uint32_t end = block_end(run, seg, i);
            match_table_prepare(table, end - begin);
            match_finder_find_block(finder, seg.window, begin, end, table);
            const parse_context ctx{seg.window, begin, end, &table, &coder.models};
            segment_code_block(coder, run.settings.flags, ctx, seg.blocks[i]);
            publish_block(seg, i);
        }
    } catch (...) {
        abandon_segment(run, seg);
    }
    // A job that stopped for a failure elsewhere lets its waiters go too.
    if (run.failed.load(std::memory_order_acquire)) {
        abandon_segment(run, seg);
    }
    job_through(seg);
}

// The finder's half of a segment split over two threads; it runs to the end
// even when the run is stopped, as the coder waits for its tables.
void find_segment(buffer_run& run, buffer_segment& seg) {
    try {
        match_finder finder;
        start_finder(run, seg, finder);
        for (uint32_t i = 0; i < seg.blocks.size(); ++i) {
            if (i >= match_ring_size) {
                wait_while_below(seg.released, i - match_ring_size + 1);
            }
            if (run.failed.load(std::memory_order_acquire)) {
                abandon_segment(run, seg);
                break;
            }
            match_slot& slot = seg.ring[i % match_ring_size];
            match_table_prepare(slot.table, block_end(run, seg, i) - block_begin(run, seg, i));
            slot.block.store(i, std::memory_order_release);
            slot.block.notify_all();
            match_finder_find_block(finder, seg.window, block_begin(run, seg, i), block_end(run, seg, i), slot.table);
        }
    } catch (...) {
        abandon_segment(run, seg);
    }
    // A job that stopped for a failure elsewhere lets its waiters go too.
    if (run.failed.load(std::memory_order_acquire)) {
        abandon_segment(run, seg);
    }
    job_through(seg);
}

// Throws std::bad_alloc when the run failed (the finder's, carried over).
void wait_for_slot_block(const buffer_run& run, const match_slot& slot, uint64_t block) {
    for (uint64_t owner = slot.block.load(std::memory_order_acquire);;
         owner = slot.block.load(std::memory_order_acquire)) {
        if (run.failed.load(std::memory_order_acquire)) {
            throw std::bad_alloc();
        }
        if (owner == block) {
            return;
        }
        slot.block.wait(owner, std::memory_order_acquire);
    }
}

// The coder's half: it reads each table as the finder fills it in.
void code_found_segment(buffer_run& run, buffer_segment& seg) {
    try {
        segment_coder coder;
        segment_coder_start(coder, run.settings.dict_log2, run.settings.tables, run.level, !seg.from_start);
        for (uint32_t i = 0; i < seg.blocks.size(); ++i) {
            const match_slot& slot = seg.ring[i % match_ring_size];
            wait_for_slot_block(run, slot, i);
            const parse_context ctx{seg.window, block_begin(run, seg, i), block_end(run, seg, i), &slot.table,
                                    &coder.models};
            segment_code_block(coder, run.settings.flags, ctx, seg.blocks[i]);
            // The parse may have jumped past the last chunks; the slot is
            // given back only once the finder is through with it.
            match_table_wait_all(slot.table);
            publish_block(seg, i);
            seg.released.store(i + 1, std::memory_order_release);
            seg.released.notify_all();
        }
    } catch (...) {
        abandon_segment(run, seg);
    }
    // A job that stopped for a failure elsewhere lets its waiters go too.
    if (run.failed.load(std::memory_order_acquire)) {
        abandon_segment(run, seg);
    }
    job_through(seg);
}

void wait_until_done(const buffer_segment& seg) { seg.running.wait_for(0); }

// Hands the segment's blocks on in order as they are coded.
bool hand_on_segment(const buffer_run& run, buffer_segment& seg, const stream_sink& sink, uint64_t& done) {
    for (uint32_t i = 0; i < seg.blocks.size(); ++i) {
        wait_while_below(seg.parsed, i + 1);
        if (run.failed.load(std::memory_order_acquire)) {
            return false;
        }
        const codec_vector<uint8_t>& block = seg.blocks[i];
        if (!sink.put(sink.context, block.data(), block.size())) {
            return false;
        }
        codec_vector<uint8_t>().swap(seg.blocks[i]);
        done += block_end(run, seg, i) - block_begin(run, seg, i);
        if (sink.progress != nullptr) {
            sink.progress(sink.context, done, run.size);
        }
    }
    return true;
}

uint64_t segment_count(const buffer_run& run) { return (run.size + run.segment_bytes - 1) / run.segment_bytes; }

// The jobs as the worker runs them.
void run_find_segment(void* run, void* seg) {
    find_segment(*static_cast<buffer_run*>(run), *static_cast<buffer_segment*>(seg));
}

void run_code_found_segment(void* run, void* seg) {
    code_found_segment(*static_cast<buffer_run*>(run), *static_cast<buffer_segment*>(seg));
}

void run_code_segment_alone(void* run, void* seg) {
    code_segment_alone(*static_cast<buffer_run*>(run), *static_cast<buffer_segment*>(seg));
}

// A segment's jobs, on the helpers, or (none) found and parsed on the
// caller's thread when its turn comes. A job that cannot be posted counts
// as through, so that waiting for the segment ends.
void post_segment(buffer_run& run, buffer_segment& seg, compress_worker& worker, bool split) {
    if (run.settings.helper_threads == 0) {
        seg.running.store(1, std::memory_order_relaxed);
        return;
    }
    void (*jobs[2])(void*, void*) = {run_code_segment_alone, nullptr};
    uint32_t count = 1;
    if (split) {
        seg.ring = codec_vector<match_slot>(match_ring_size);
        // The finder's job goes first, so it is running whenever the parse is.
        jobs[0] = run_find_segment;
        jobs[1] = run_code_found_segment;
        count = 2;
    }
    seg.running.store(count, std::memory_order_relaxed);
    for (uint32_t k = 0; k < count; ++k) {
        try {
            worker_post(worker, {jobs[k], &run, &seg});
        } catch (...) {
            for (uint32_t rest = k; rest < count; ++rest) {
                job_through(seg);
            }
            throw;
        }
    }
}

// Every segment's jobs are through when this returns, also when memory ran
// out on this thread: the jobs refer to the run and to the segments.
bool code_all_segments(buffer_run& run, const stream_sink& sink) {
    const uint64_t count = segment_count(run);
    const uint32_t helpers = run.settings.helper_threads;
    const bool split = count <= max_split_segments && helpers >= 2 * count;
    const uint64_t dict = uint64_t{1} << run.settings.dict_log2;
    const uint64_t fit = std::clamp<uint64_t>(finder_budget / (10 * dict), 1, max_segments_at_once);
    const uint64_t at_once = helpers == 0 ? 1 : split ? count : std::min<uint64_t>(helpers, fit);
    compress_worker worker;
    worker.size = static_cast<uint32_t>(split ? 2 * count : at_once);
    codec_deque<codec_unique_ptr<buffer_segment>> ahead;
    uint64_t placed = 0;
    bool ok = true;
    uint64_t done = 0;
    try {
        for (uint64_t k = 0; k < count && ok; ++k) {
            while (placed < count && placed < k + at_once) {
                ahead.push_back(nullptr);
                ahead.back() = codec_make<buffer_segment>();
                place_segment(run, placed++, *ahead.back());
                post_segment(run, *ahead.back(), worker, split);
            }
            buffer_segment& seg = *ahead.front();
            if (helpers == 0) {
                code_segment_alone(run, seg);
            }
            ok = hand_on_segment(run, seg, sink, done);
            if (!ok) {
                run.stop.store(true, std::memory_order_relaxed);
            }
            wait_until_done(seg);
            ahead.pop_front();
        }
    } catch (...) {
        // The segment last placed may not have its jobs posted: its count
        // of running jobs says so.
        for (const auto& seg : ahead) {
            if (seg != nullptr) {
                abandon_segment(run, *seg);
            }
        }
        ok = false;
    }
    // Without helpers nothing runs but on this thread.
    for (const auto& seg : ahead) {
        if (helpers != 0 && seg != nullptr && seg->running.load() != 0) {
            wait_until_done(*seg);
        }
    }
    worker_wait(worker);
    worker_stop(worker);
    return ok && !run.failed.load(std::memory_order_acquire);
}

bool put_all(const stream_sink& sink, const codec_vector<uint8_t>& bytes) {
    return bytes.empty() || sink.put(sink.context, bytes.data(), bytes.size());
}

lzham_compress_status_t run_buffer(buffer_run& run, const stream_sink& sink, uint32_t* adler) {
    const compress_settings& s = run.settings;
    codec_vector<uint8_t> framing;
    if (s.flags & LZHAM_COMP_FLAG_WRITE_ZLIB_STREAM) {
        const bool has_seed = run.seed_size > 0;
        const uint32_t seed_adler = has_seed ? adler32_update(adler32_initial, run.seed, run.seed_size) : 0;
        append_stream_header(framing, s.dict_log2, s.level, has_seed, seed_adler);
    }
    const uint32_t input_adler = adler32_update(adler32_initial, run.input, run.size);
    if (!put_all(sink, framing) || !code_all_segments(run, sink)) {
        return LZHAM_COMP_STATUS_FAILED;
    }
    framing.clear();
    append_end_block(framing, input_adler);
    if (!put_all(sink, framing)) {
        return LZHAM_COMP_STATUS_FAILED;
    }
    if (adler != nullptr) {
        *adler = input_adler;
    }
    return LZHAM_COMP_STATUS_SUCCESS;
}

uint32_t buffer_segment_blocks(const compress_settings& s, size_t size) {
    const uint64_t bs = s.block_size;
    const uint64_t parts = segments_per_buffer;
    const uint64_t blocks = (size + bs - 1) / bs;
    const uint64_t shortest = std::max<uint64_t>(s.segment_blocks, min_segment_bytes / bs);
    const uint64_t longest = std::max(shortest, max_segment_bytes / bs);
    return static_cast<uint32_t>(std::clamp((blocks + parts - 1) / parts, shortest, longest));
}

}  // namespace

lzham_compress_status_t compress_buffer_with_segments(const lzham_compress_params& params, uint32_t segment_blocks,
                                                      const uint8_t* input, size_t size, const stream_sink& sink,
                                                      uint32_t* adler) {
    codec_unique_ptr<buffer_run> run(codec_new<buffer_run>());
    if (run == nullptr) {
        return LZHAM_COMP_STATUS_FAILED;
    }
    if (sink.put == nullptr || (size > 0 && input == nullptr) ||
        !compress_settings_from_params(params, run->settings)) {
        return LZHAM_COMP_STATUS_INVALID_PARAMETER;
    }
    run->settings.segment_blocks = segment_blocks != 0 ? segment_blocks : buffer_segment_blocks(run->settings, size);
    const compress_settings& s = run->settings;
    run->level = level_settings_for(s.level, s.dict_log2, (s.flags & LZHAM_COMP_FLAG_EXTREME_PARSING) != 0);
    run->seed = static_cast<const uint8_t*>(params.m_pSeed_bytes);
    run->seed_size = params.m_num_seed_bytes;
    run->input = input;
    run->size = size;
    run->segment_bytes = uint64_t{s.segment_blocks} * s.block_size;
    // Out of memory on this thread before or after the segments' jobs (they
    // catch their own), as in setting up a block's output or the framing.
    try {
        return run_buffer(*run, sink, adler);
    } catch (...) {
        return LZHAM_COMP_STATUS_FAILED;
    }
}

lzham_compress_status_t compress_buffer(const lzham_compress_params& params, const uint8_t* input, size_t size,
                                        const stream_sink& sink, uint32_t* adler) {
    return compress_buffer_with_segments(params, 0, input, size, sink, adler);
}

}  // namespace lzham
