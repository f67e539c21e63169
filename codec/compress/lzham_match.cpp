#include "codec/compress/lzham_match.h"

#include <algorithm>
#include <new>

namespace lzham {
namespace {

constexpr uint32_t hash2_bits = 16;
constexpr uint32_t hash3_bits = 16;
constexpr uint32_t hash4_bytes = 4;
constexpr uint32_t max_long_match_len = 65536;

inline uint32_t hash2_of(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }

inline uint32_t hash3_of(const uint8_t* p) {
    const uint32_t v =
        (static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)) *
        2654435761u;
    return v >> (32 - hash3_bits);
}

inline uint32_t hash4_of(const uint8_t* p, uint32_t bits) { return (load_le32(p) * 2654435761u) >> (32 - bits); }

inline uint32_t slid(uint32_t link, uint32_t shift) {
    return (link == match_none || link < shift) ? match_none : link - shift;
}

void slide_links(codec_vector<uint32_t>& links, uint32_t shift) {
    for (uint32_t& link : links) {
        link = slid(link, shift);
    }
}

struct position_search {
    const uint8_t* window;
    uint32_t pos;
    uint32_t limit;  // bytes we may compare from pos
    uint32_t best;   // longest match recorded so far
    size_t first;    // index of this position's first match in `out`
    codec_vector<match>* out;

    // Keeps the list rising in both length and distance: a longer match at a
    // nearer distance makes the shorter, farther ones useless.
    void offer(uint32_t candidate, uint32_t len) {
        if (len <= best) {
            return;
        }
        best = len;
        const uint32_t dist = pos - candidate;
        while (out->size() > first && out->back().dist >= dist) {
            out->pop_back();
        }
        out->push_back({len, dist});
    }
};

// The short-match heads: the nearest earlier position with the same first
// two, and the same first three, bytes.
void search_short_heads(match_finder& mf, position_search& s) {
    const uint8_t* cur = s.window + s.pos;
    const uint32_t max_distance = mf.settings.max_distance;
    uint32_t& h2 = mf.head2[hash2_of(cur)];
    const uint32_t c2 = h2;
    h2 = s.pos;
    uint32_t c3 = match_none;
    if (s.limit >= 3) {
        uint32_t& h3 = mf.head3[hash3_of(cur)];
        c3 = h3;
        h3 = s.pos;
    }
    if (c2 != match_none && s.pos - c2 <= max_distance) {
        s.offer(c2, match_length(s.window + c2, cur, s.limit));
    }
    if (c3 != match_none && c3 != c2 && s.pos - c3 <= max_distance) {
        s.offer(c3, match_length(s.window + c3, cur, s.limit));
    }
}

// Walks the tree of the 4-byte hash bucket, recording longer matches, and
// re-roots the bucket at `pos`: every visited node goes to the left or right
// subtree of `pos`, so the tree stays sorted by the bytes after each position.
// With `record` false only the tree is updated.
void insert_into_tree(match_finder& mf, position_search& s, bool record) {
    const uint8_t* cur = s.window + s.pos;
    uint32_t& head = mf.head4[hash4_of(cur, mf.settings.hash_bits)];
    uint32_t candidate = head;
    head = s.pos;

    uint32_t* tree = mf.tree.data();
    const uint32_t mask = mf.tree_mask;
    uint32_t* smaller_link = &tree[2 * static_cast<size_t>(s.pos & mask)];
    uint32_t* larger_link = smaller_link + 1;
    uint32_t smaller_len = 0;
    uint32_t larger_len = 0;
    const uint32_t max_distance = mf.settings.max_distance;

    for (uint32_t steps = mf.settings.depth;; --steps) {
        if (candidate == match_none || s.pos - candidate > max_distance || steps == 0) {
            *smaller_link = match_none;
            *larger_link = match_none;
            return;
        }
        const uint8_t* other = s.window + candidate;
        uint32_t len = std::min(smaller_len, larger_len);
        len += match_length(other + len, cur + len, s.limit - len);
        if (record) {
            s.offer(candidate, len);
        }
        uint32_t* links = &tree[2 * static_cast<size_t>(candidate & mask)];
        if (len >= s.limit) {
            // Equal as far as the tree orders: `pos` takes over the node's place.
            *smaller_link = links[0];
            *larger_link = links[1];
            return;
        }
        if (other[len] < cur[len]) {
            *smaller_link = candidate;
            smaller_link = &links[1];
            candidate = links[1];
            smaller_len = len;
        } else {
            *larger_link = candidate;
            larger_link = &links[0];
            candidate = links[0];
            larger_len = len;
        }
    }
}

// The same walk without changing the tree, for positions that cannot join it yet.
void search_tree(const match_finder& mf, position_search& s) {
    const uint8_t* cur = s.window + s.pos;
    uint32_t candidate = mf.head4[hash4_of(cur, mf.settings.hash_bits)];
    const uint32_t* tree = mf.tree.data();
    uint32_t smaller_len = 0;
    uint32_t larger_len = 0;
    for (uint32_t steps = mf.settings.depth; steps > 0; --steps) {
        if (candidate == match_none || s.pos - candidate > mf.settings.max_distance) {
            return;
        }
        const uint8_t* other = s.window + candidate;
        uint32_t len = std::min(smaller_len, larger_len);
        len += match_length(other + len, cur + len, s.limit - len);
        s.offer(candidate, len);
        if (len >= s.limit) {
            return;
        }
        const uint32_t* links = &tree[2 * static_cast<size_t>(candidate & mf.tree_mask)];
        if (other[len] < cur[len]) {
            candidate = links[1];
            smaller_len = len;
        } else {
            candidate = links[0];
            larger_len = len;
        }
    }
}

// Fills a table chunk by chunk, in position order, publishing each chunk
// as soon as all its positions are recorded. Publishing the last chunk is
// its final access to the table: the reader may reuse the table at once.
class table_writer {
public:
    explicit table_writer(match_table& t)
        : t_(t), count_(static_cast<uint32_t>(t.chunks.size())), chunk_end_(std::min(match_chunk_positions, t.size)) {}

    // Starts the record of position `rel`; returns where its matches go.
    codec_vector<match>& open(uint32_t rel) {
        while (rel >= chunk_end_) {
            publish();
        }
        match_chunk& c = t_.chunks[rel >> match_chunk_log2];
        c.first[rel & (match_chunk_positions - 1)] = static_cast<uint32_t>(c.items.size());
        return c.items;
    }

    // Every position is recorded.
    void close() {
        while (published_ < count_) {
            publish();
        }
    }

private:
    void publish() {
        match_chunk& c = t_.chunks[published_];
        c.first.back() = static_cast<uint32_t>(c.items.size());
        ++published_;
        chunk_end_ = std::min(chunk_end_ + match_chunk_positions, t_.size);
        {
            std::lock_guard<std::mutex> g(t_.lock);
            t_.ready.store(published_, std::memory_order_release);
        }
        t_.published.notify_all();
    }

    match_table& t_;
    const uint32_t count_;
    uint32_t published_ = 0;
    uint32_t chunk_end_;
};

// A match of at least skip_len bytes is normally taken whole, so the
// positions it covers get no search of their own: each only records the rest
// of that match (for a parse that lands inside it), and none joins the tree,
// where the earlier copy of the same bytes already stands. Returns the last
// covered position.
template <typename Writer>
uint32_t skip_covered(match_finder& mf, const uint8_t* window, uint32_t pos, uint32_t begin, uint32_t end, match m,
                      Writer& writer) {
    const uint32_t most = std::min(end - pos, max_long_match_len);
    const uint32_t len = m.len + match_length(window + pos + m.len, window + pos + m.len - m.dist, most - m.len);
    const uint32_t last = pos + len - 1;
    for (uint32_t q = pos + 1; q <= last; ++q) {
        codec_vector<match>& items = writer.open(q - begin);
        const uint32_t rest = last + 1 - q;
        if (rest >= 2) {
            items.push_back({std::min(rest, mf.settings.nice_len), m.dist});
        }
    }
    if (mf.tree_next == pos + 1) {
        mf.tree_next = last + 1;
    }
    return last;
}

// Takes the place of the table when positions only join the tree: each
// position's matches are dropped as soon as the next one starts.
class discard_writer {
public:
    codec_vector<match>& open(uint32_t) {
        scratch_.clear();
        return scratch_;
    }
    void close() {}

private:
    codec_vector<match> scratch_;
};

// Positions that wait to join the tree are compared one by one (there are
// fewer than nice_len of them), nearest first.
void search_waiting(const match_finder& mf, position_search& s) {
    const uint32_t first = s.pos > mf.settings.max_distance ? s.pos - mf.settings.max_distance : 0;
    for (uint32_t q = s.pos; q-- > std::max(mf.tree_next, first);) {
        s.offer(q, match_length(s.window + q, s.window + s.pos, s.limit));
    }
}

// Positions of earlier calls that waited for more bytes after them.
void insert_waiting(match_finder& mf, const uint8_t* window, uint32_t begin, uint32_t end) {
    codec_vector<match> unused;
    position_search s{window, 0, mf.settings.nice_len, 0, 0, &unused};
    while (mf.tree_next < begin && end - mf.tree_next >= mf.settings.nice_len) {
        s.pos = mf.tree_next++;
        insert_into_tree(mf, s, false);
    }
}

}  // namespace

void match_finder_init(match_finder& mf, const match_finder_settings& settings) {
    mf.settings = settings;
    mf.settings.nice_len = std::max(mf.settings.nice_len, hash4_bytes);
    mf.head2.clear();
    mf.head3.clear();
    mf.head4.clear();
    mf.tree.clear();
    mf.tree_next = 0;
    uint64_t cycle = 1;
    while (cycle <= mf.settings.max_distance && cycle < (uint64_t{1} << 32)) {
        cycle <<= 1;
    }
    mf.tree_mask = static_cast<uint32_t>(cycle - 1);
}

void match_finder_limit_hash(match_finder& mf, size_t data_size) {
    if (!mf.head4.empty()) {
        return;
    }
    uint32_t bits = 16;
    while (bits < mf.settings.hash_bits && (size_t{1} << bits) < data_size) {
        ++bits;
    }
    mf.settings.hash_bits = std::min(mf.settings.hash_bits, bits);
}

namespace {

// The head tables are made on first use, so a compressor that never sees
// input costs little.
void allocate_heads(match_finder& mf) {
    if (!mf.head4.empty()) {
        return;
    }
    mf.head2.assign(size_t{1} << hash2_bits, match_none);
    mf.head3.assign(size_t{1} << hash3_bits, match_none);
    mf.head4.assign(size_t{1} << mf.settings.hash_bits, match_none);
}

// The tree holds one node pair per position up to the cycle of the
// farthest distance: a node is only overwritten by the position a whole
// cycle later, and by then it is out of reach.
void grow_tree(match_finder& mf, uint32_t end) {
    const size_t wanted = 2 * std::min<size_t>(end, size_t{mf.tree_mask} + 1);
    if (mf.tree.size() < wanted) {
        mf.tree.resize(wanted, match_none);
    }
}

template <typename Writer>
void find_positions(match_finder& mf, const uint8_t* window, uint32_t begin, uint32_t end, Writer& writer) {
    allocate_heads(mf);
    grow_tree(mf, end);
    insert_waiting(mf, window, begin, end);
    const uint32_t nice = mf.settings.nice_len;
    const uint32_t skip_len = mf.settings.skip_len;
    position_search s{window, 0, 0, 0, 0, nullptr};
    for (uint32_t pos = begin; pos < end; ++pos) {
        codec_vector<match>& items = writer.open(pos - begin);
        const uint32_t avail = end - pos;
        if (avail < 2) {
            continue;
        }
        s.pos = pos;
        s.limit = std::min(avail, nice);
        s.best = 1;
        s.first = items.size();
        s.out = &items;
        search_short_heads(mf, s);
        if (mf.tree_next == pos && avail >= nice) {
            insert_into_tree(mf, s, true);
            mf.tree_next = pos + 1;
        } else {
            search_waiting(mf, s);
            if (avail >= hash4_bytes) {
                search_tree(mf, s);
            }
        }
        if (skip_len != 0 && s.best >= skip_len) {
            pos = skip_covered(mf, window, pos, begin, end, items.back(), writer);
        }
    }
    writer.close();
}

}  // namespace

void match_finder_find_block(match_finder& mf, const uint8_t* window, uint32_t begin, uint32_t end, match_table& out) {
    table_writer writer(out);
    find_positions(mf, window, begin, end, writer);
}

void match_finder_prime(match_finder& mf, const uint8_t* window, uint32_t begin, uint32_t end) {
    discard_writer writer;
    find_positions(mf, window, begin, end, writer);
}

void match_finder_prime_history(match_finder& mf, const uint8_t* window, uint32_t from, uint32_t start,
                                uint32_t block_size, bool whole) {
    if (whole) {
        match_finder_prime(mf, window, from, start);
        return;
    }
    for (uint32_t begin = from; begin < start;) {
        const uint32_t end = start - ((start - begin - 1) / block_size) * block_size;
        match_finder_prime(mf, window, begin, end);
        begin = end;
    }
}

void match_finder_restart(match_finder& mf, uint32_t first) {
    std::fill(mf.head2.begin(), mf.head2.end(), match_none);
    std::fill(mf.head3.begin(), mf.head3.end(), match_none);
    std::fill(mf.head4.begin(), mf.head4.end(), match_none);
    mf.tree_next = first;
}

void match_table_prepare(match_table& t, uint32_t size) {
    t.size = size;
    const uint32_t chunks = (size + match_chunk_positions - 1) >> match_chunk_log2;
    t.chunks.resize(chunks);
    for (uint32_t k = 0; k < chunks; ++k) {
        const uint32_t positions = std::min(match_chunk_positions, size - (k << match_chunk_log2));
        t.chunks[k].first.assign(positions + 1, 0);
        t.chunks[k].items.clear();
    }
    t.ready.store(0, std::memory_order_relaxed);
    t.failed.store(false, std::memory_order_relaxed);
}

void match_table_wait_for_chunk(const match_table& t, uint32_t chunk) {
    std::unique_lock<std::mutex> g(t.lock);
    t.published.wait(g, [&t, chunk] {
        return t.ready.load(std::memory_order_acquire) > chunk || t.failed.load(std::memory_order_acquire);
    });
    if (t.ready.load(std::memory_order_acquire) <= chunk) {
        throw std::bad_alloc();  // the finder's, carried over to this thread
    }
}

void match_table_fail(match_table& t) {
    std::lock_guard<std::mutex> g(t.lock);
    t.failed.store(true, std::memory_order_release);
    t.published.notify_all();
}

void match_finder_slide(match_finder& mf, uint32_t shift) {
    if (shift == 0 || mf.head4.empty()) {
        return;
    }
    slide_links(mf.head2, shift);
    slide_links(mf.head3, shift);
    slide_links(mf.head4, shift);
    const size_t moved = 2 * static_cast<size_t>(shift);
    if (mf.tree.size() == 2 * (size_t{mf.tree_mask} + 1)) {
        // A full cycle: position p - shift takes the place p had.
        const size_t turn = 2 * static_cast<size_t>(shift & mf.tree_mask);
        std::rotate(mf.tree.begin(), mf.tree.begin() + static_cast<std::ptrdiff_t>(turn), mf.tree.end());
        slide_links(mf.tree, shift);
    } else if (mf.tree.size() > moved) {
        mf.tree.erase(mf.tree.begin(), mf.tree.begin() + static_cast<std::ptrdiff_t>(moved));
        slide_links(mf.tree, shift);
    } else {
        mf.tree.clear();
    }
    mf.tree_next = mf.tree_next > shift ? mf.tree_next - shift : 0;
}

}  // namespace lzham
