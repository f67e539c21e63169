// Match finder: a binary tree over the window, keyed by a 4-byte hash, with
// direct 2- and 3-byte hash heads for the short, near matches the tree would
// not report.
//
// It runs over one block at a time and records, for every position of the
// block, the matches that get strictly longer as the distance grows. The
// parser then reads them in any order, which lets a block's matches be found
// while the previous block is still being coded.
//
// Positions are indices into the caller's window buffer. When the caller
// drops old bytes from the front of its buffer it calls match_finder_slide
// with the same amount.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lzham {

struct match {
    uint32_t len;
    uint32_t dist;
};

// Matches of every position of one block: those of position i (relative to
// the block start) are items[first[i]] .. items[first[i + 1] - 1], in
// increasing length (and increasing distance).
struct match_table {
    std::vector<uint32_t> first;
    std::vector<match> items;
};

struct match_finder_settings {
    uint32_t max_distance = 0;  // farthest distance to report
    uint32_t depth = 32;        // tree nodes visited per position at most
    uint32_t nice_len = 64;     // a match this long ends the search
    uint32_t hash_bits = 20;    // size of the 4-byte hash head table
    uint32_t skip_len = 0;      // positions inside a match this long are skipped (0: none)
};

struct match_finder {
    match_finder_settings settings;
    std::vector<uint32_t> head2;
    std::vector<uint32_t> head3;
    std::vector<uint32_t> head4;
    std::vector<uint32_t> tree;  // two links (smaller, larger) per position
    // Positions below this are in the tree. A position joins it only with
    // `nice_len` bytes after it in view, so that every node is ordered on the
    // same number of bytes; the last few of a block wait for the next block.
    uint32_t tree_next = 0;
};

inline constexpr uint32_t match_none = 0xFFFFFFFFu;

void match_finder_init(match_finder& mf, const match_finder_settings& settings);

// Records the matches of positions [begin, end) of `window` in `out` and
// adds the positions to the tree. Matches never reach past `end`, and the
// positions that would need bytes past it join the tree on a later call, so
// the result does not depend on what follows the block.
void match_finder_find_block(match_finder& mf, const uint8_t* window, uint32_t begin, uint32_t end,
                             match_table& out);

// The caller removed the first `shift` bytes of its window buffer.
void match_finder_slide(match_finder& mf, uint32_t shift);

// Length of the common prefix of a and b, at most `limit`. Compares eight
// bytes at a time while at least eight remain, so it never reads past limit.
inline uint32_t match_length(const uint8_t* a, const uint8_t* b, uint32_t limit)
{
    uint32_t len = 0;
    while (len + 8 <= limit) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + len, 8);
        std::memcpy(&y, b + len, 8);
        const uint64_t diff = x ^ y;
        if (diff != 0) {
            return len + static_cast<uint32_t>(__builtin_ctzll(diff) >> 3);
        }
        len += 8;
    }
    while (len < limit && a[len] == b[len]) {
        ++len;
    }
    return len;
}

}  // namespace lzham
