// Match finder: a binary tree over the window, keyed by a 4-byte hash, with
// direct 2- and 3-byte hash heads for the short, near matches the tree would
// not report.
//
// It runs over one block at a time and records, for every position of the
// block, the matches that get strictly longer as the distance grows. The
// record is published in chunks as they are completed, so the parser may run
// on another thread close behind the finder.
//
// Positions are indices into the caller's window buffer. When the caller
// drops old bytes from the front of its buffer it calls match_finder_slide
// with the same amount.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "codec/common/lzham_alloc.h"
#include "codec/common/lzham_bits.h"

namespace lzham {

struct match {
    uint32_t len;
    uint32_t dist;
};

inline constexpr uint32_t match_chunk_log2 = 12;
inline constexpr uint32_t match_chunk_positions = 1u << match_chunk_log2;

// Matches of match_chunk_positions consecutive positions: those of position
// i of the chunk are items[first[i]] .. items[first[i + 1] - 1], in
// increasing length (and increasing distance).
struct match_chunk {
    codec_vector<uint32_t> first;
    codec_vector<match> items;
};

// Matches of every position of one block, by position relative to the block
// start. A chunk may be read once `ready` exceeds its index. A reader that
// has to wait sleeps on `published` rather than on `ready` itself: where
// the C++ library has no futex (mingw-w64's GCC 12) its atomic wait can
// miss a notify that comes between its check and its sleep.
//
// When the finder runs out of memory it marks the table failed, and a reader
// waiting for a chunk, or coming to wait, gets std::bad_alloc on its own
// thread instead.
struct match_table {
    uint32_t size = 0;
    codec_vector<match_chunk> chunks;
    std::atomic<uint32_t> ready{0};
    std::atomic<bool> failed{false};
    mutable std::mutex lock;
    mutable std::condition_variable published;
};

struct match_span {
    const match* begin;
    const match* end;
};

// Sizes the table for a block of `size` positions, no chunk ready. Done before
// the finder and any reader start on it.
void match_table_prepare(match_table& t, uint32_t size);

// Throws std::bad_alloc when the table's finder failed.
void match_table_wait_for_chunk(const match_table& t, uint32_t chunk);

// The finder ran out of memory: wakes and fails the table's readers.
void match_table_fail(match_table& t);

// Waits until the finder has recorded the whole block.
inline void match_table_wait_all(const match_table& t) {
    if (!t.chunks.empty()) {
        match_table_wait_for_chunk(t, static_cast<uint32_t>(t.chunks.size() - 1));
    }
}

// Matches of position `rel` of the block, once the finder has got that far.
inline match_span match_table_at(const match_table& t, uint32_t rel) {
    const uint32_t k = rel >> match_chunk_log2;
    if (t.ready.load(std::memory_order_acquire) <= k) {
        match_table_wait_for_chunk(t, k);
    }
    const match_chunk& c = t.chunks[k];
    const uint32_t i = rel & (match_chunk_positions - 1);
    return {c.items.data() + c.first[i], c.items.data() + c.first[i + 1]};
}

struct match_finder_settings {
    uint32_t max_distance = 0;  // farthest distance to report
    uint32_t depth = 32;        // tree nodes visited per position at most
    uint32_t nice_len = 64;     // a match this long ends the search
    uint32_t hash_bits = 20;    // size of the 4-byte hash head table
    uint32_t skip_len = 0;      // positions inside a match this long are skipped (0: none)
};

struct match_finder {
    match_finder_settings settings;
    codec_vector<uint32_t> head2;
    codec_vector<uint32_t> head3;
    codec_vector<uint32_t> head4;
    codec_vector<uint32_t> tree;  // two links (smaller, larger) per position, by position & tree_mask
    uint32_t tree_mask = 0;
    // Positions below this are in the tree. A position joins it only with
    // `nice_len` bytes after it in view, so that every node is ordered on the
    // same number of bytes; the last few of a block wait for the next block.
    uint32_t tree_next = 0;
};

inline constexpr uint32_t match_none = 0xFFFFFFFFu;

void match_finder_init(match_finder& mf, const match_finder_settings& settings);

// Before the first block (else nothing happens): the whole input is known to
// be `data_size` bytes, so a smaller 4-byte hash table does as well.
void match_finder_limit_hash(match_finder& mf, size_t data_size);

// Records the matches of positions [begin, end) of `window` in `out` (prepared
// for end - begin positions) and adds the positions to the tree. Matches
// never reach past `end`, and the positions that would need bytes past it
// join the tree on a later call, so the result does not depend on what
// follows the block.
void match_finder_find_block(match_finder& mf, const uint8_t* window, uint32_t begin, uint32_t end, match_table& out);

// Adds positions [begin, end) to the tree as match_finder_find_block does,
// recording nothing: the history a finder of its own starts from.
void match_finder_prime(match_finder& mf, const uint8_t* window, uint32_t begin, uint32_t end);

// The history before a segment for its finder: positions [from, start)
// added block by block, as blocks of `block_size` ending at `start` were
// coded (a match never runs past a block's end, so the finder skips the same
// positions), or in one piece when `whole` (a seed, taken in as it came).
void match_finder_prime_history(match_finder& mf, const uint8_t* window, uint32_t from, uint32_t start,
                                uint32_t block_size, bool whole);

// Forgets every position: the finder starts over at `first` with the tables
// it has.
void match_finder_restart(match_finder& mf, uint32_t first);

// The caller removed the first `shift` bytes of its window buffer.
void match_finder_slide(match_finder& mf, uint32_t shift);

// Length of the common prefix of a and b, at most `limit`. Compares eight
// bytes at a time while at least eight remain, so it never reads past limit.
inline uint32_t match_length(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t len = 0;
    while (len + 8 <= limit) {
        const uint64_t diff = load_le64(a + len) ^ load_le64(b + len);
        if (diff != 0) {
            return len + common_low_bytes(diff);
        }
        len += 8;
    }
    while (len < limit && a[len] == b[len]) {
        ++len;
    }
    return len;
}

}  // namespace lzham
