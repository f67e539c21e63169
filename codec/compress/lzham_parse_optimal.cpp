#include "codec/compress/lzham_parse_optimal.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/common/lzham_bits.h"
#include "codec/compress/lzham_compress_price.h"

namespace lzham {
namespace {

using rep_set = std::array<uint32_t, num_rep_distances>;

struct long_match {
    lz_item kind = lz_item::literal;
    uint32_t len = 0;
    uint32_t dist = 0;
    uint32_t arrival = 0;  // the path it follows
};

// The decisions' share of each item's price, by state: the bit models do not
// change during a run, so these are worked out once per run.
struct head_prices {
    std::array<uint32_t, num_states> literal;
    std::array<uint32_t, num_states> rep0_single;
    std::array<std::array<uint32_t, num_rep_distances>, num_states> rep;
    std::array<uint32_t, num_states> full_match;

    explicit head_prices(const lz_models& m) {
        for (uint32_t s = 0; s < num_states; ++s) {
            literal[s] = bit_price(m.bits.is_match[s], 0);
            rep0_single[s] = rep0_single_price(m, s);
            for (uint32_t k = 0; k < num_rep_distances; ++k) {
                rep[s][k] = rep_head_price(m, s, k);
            }
            full_match[s] = full_match_head_price(m, s);
        }
    }
};

inline uint32_t symbol_price_of(const huffman_model& t, uint32_t sym) { return uint32_t{t.len[sym]} << price_shift; }

// What an item leaves behind: the state and rep distances after it.
struct item_end {
    uint32_t state;
    const rep_set& rep;
};

class segment_search {
public:
    segment_search(optimal_parser& parser, const parse_context& ctx, uint32_t pos, const parse_settings& settings)
        : ctx_(ctx),
          m_(*ctx.models),
          heads_(*ctx.models),
          pos_(pos),
          nice_(settings.nice_len),
          dense_(std::max(settings.dense_len, min_match_len)),
          inside_(settings.inside_len),
          rep_first_(settings.rep_first),
          long_end_(settings.long_end_len),
          found_(settings.found_len != 0 ? settings.found_len : settings.nice_len),
          tail_(settings.tail_len),
          long_copy_(settings.long_copy_len),
          k_(std::clamp<uint32_t>(settings.arrivals, 1, max_arrivals)),
          total_(ctx.block_end - pos),
          limit_(std::min(total_, settings.segment_len)) {
        const size_t positions = static_cast<size_t>(limit_) + 2 * nice_ + 2;
        if (parser.counts.size() < positions || parser.arrivals.size() < positions * k_) {
            parser.counts.resize(std::max(parser.counts.size(), positions));
            parser.threshold.resize(parser.counts.size());
            parser.arrivals.resize(std::max(parser.arrivals.size(), positions * k_));
        }
        arrivals_ = parser.arrivals.data();
        counts_ = parser.counts.data();
        threshold_ = parser.threshold.data();
    }

    uint32_t paths_kept() const { return k_; }

    // Runs the search; returns the position where the chosen path ends, and
    // sets `tail` when a long match follows that position.
    uint32_t run(const lz_position_state& lz, long_match& tail) {
        counts_[0] = 1;
        optimal_arrival& start = arrivals_[0];
        start.price = 0;
        start.prev = 0;
        start.len = 0;
        start.dist = 0;
        start.rep0_after = 0;
        start.prev_arrival = 0;
        start.kind = lz_item::literal;  // not a copy: the run's first position is always expanded
        start.state = static_cast<uint8_t>(lz.state);
        start.rep = lz.history.rep;
        reached_ = 0;
        far_ = 0;
        skip_to_ = 0;
        stop_ = limit_;
        for (uint32_t cur = 0;; ++cur) {
            if (cur == stop_) {
                return last_reached(cur);
            }
            if (cur > 0 && far_ <= cur) {
                return cur;
            }
            if (cur < skip_to_) {
                continue;
            }
            for (uint32_t a = 0; a < counts_[cur]; ++a) {
                expand(cur, a, tail);
            }
            if (tail.len != 0) {
                if (!weigh_long_end(cur, tail)) {
                    return cur;
                }
                tail = {};
            }
        }
    }

private:
    optimal_arrival& arrival(uint32_t t, uint32_t a) { return arrivals_[static_cast<size_t>(t) * k_ + a]; }

    // The run's end: `cur` or, when no path reaches it (a long copy's
    // inside is passed over), the last position before it that one does.
    uint32_t last_reached(uint32_t cur) const {
        while (cur > reached_ || counts_[cur] == 0) {
            --cur;
        }
        return cur;
    }

    // Positions up to `target` have paths (none when not reached yet).
    void reach(uint32_t target) {
        while (reached_ < target) {
            ++reached_;
            counts_[reached_] = 0;
            threshold_[reached_] = price_infinite;
        }
    }

    // Offers a path to `target`: kept when it is among the k cheapest, and
    // cheaper than any kept path with the same rep distances. Most offers
    // fail the first test, which therefore stays inline.
    void relax(uint32_t target, uint32_t price, uint32_t cur, uint32_t a, lz_item kind, uint32_t len, uint32_t dist,
               uint32_t rep0_after, const item_end& end) {
        if (price < threshold_[target]) {
            keep(target, price, cur, a, kind, len, dist, rep0_after, end);
        }
    }

    __attribute__((noinline)) void keep(uint32_t target, uint32_t price, uint32_t cur, uint32_t a, lz_item kind,
                                        uint32_t len, uint32_t dist, uint32_t rep0_after, const item_end& end) {
        uint8_t& count = counts_[target];
        optimal_arrival* paths = &arrival(target, 0);
        uint32_t slot = count;
        if (k_ == 1) {
            count = 1;
            slot = 0;
            threshold_[target] = price;
        } else {
            for (uint32_t i = 0; i < count; ++i) {
                if (paths[i].rep == end.rep) {
                    if (paths[i].price <= price) {
                        return;
                    }
                    slot = i;
                    break;
                }
            }
            if (slot == count) {
                if (count < k_) {
                    ++count;
                } else {
                    slot = k_ - 1;
                }
            }
            for (; slot > 0 && paths[slot - 1].price > price; --slot) {
                paths[slot] = paths[slot - 1];
            }
            if (count == k_) {
                threshold_[target] = slot == k_ - 1 ? price : paths[k_ - 1].price;
            }
        }
        optimal_arrival& n = paths[slot];
        n.price = price;
        n.prev = cur;
        n.len = len;
        n.dist = dist;
        n.rep0_after = rep0_after;
        n.prev_arrival = static_cast<uint8_t>(a);
        n.kind = kind;
        n.state = static_cast<uint8_t>(end.state);
        n.rep = end.rep;
    }

    uint32_t literal_price(uint32_t state, uint8_t byte, uint8_t delta_base) const {
        return heads_.literal[state] +
               (is_match_state(state) ? symbol_price_of(m_.dlit, byte ^ delta_base) : symbol_price_of(m_.lit, byte));
    }

    uint32_t extend(uint32_t p, uint32_t dist, uint32_t len, uint32_t avail) const {
        const uint32_t most = std::min(avail, max_huge_match_len);
        const uint8_t* w = ctx_.window;
        return len + match_length(w + p + len, w + p + len - dist, most - len);
    }

    // A long item found at `cur` is taken whole but for its last
    // `long_end_len` ends: those are offered like any item's, the positions
    // before them are passed over, and the run stops where the whole item
    // would end. A record that a long copy only nearly repeats is coded
    // better when the copy stops a few bytes early for a rep that sets up the
    // next record's distances. Inside that stretch a further long item is
    // left for the next run.
    bool weigh_long_end(uint32_t cur, const long_match& tail) {
        const uint32_t len = tail.len;
        if (stop_ != limit_) {
            skip_to_ = stop_;
            return true;
        }
        if (long_end_ == 0 || len < long_end_ + min_match_len || cur + len > limit_) {
            return false;
        }
        const optimal_arrival& from = arrival(cur, tail.arrival);
        reach(cur + len);
        if (tail.kind == lz_item::rep) {
            match_history h{from.rep};
            match_history_use(h, tail.dist);
            const item_end end{state_after_rep(from.state), h.rep};
            const uint32_t head = from.price + heads_.rep[from.state][tail.dist];
            for (uint32_t l = len - long_end_; l <= len; ++l) {
                relax(cur + l, head + rep_length_price(m_, from.state, l), cur, tail.arrival, lz_item::rep, l,
                      tail.dist, 0, end);
            }
        } else {
            const rep_set rep{tail.dist, from.rep[0], from.rep[1], from.rep[2]};
            const item_end end{state_after_full_match(from.state), rep};
            const uint32_t slot = distance_slot(tail.dist);
            const uint32_t head =
                from.price + heads_.full_match[from.state] + distance_extra_price(m_, slot, tail.dist);
            for (uint32_t l = len - long_end_; l <= len; ++l) {
                relax(cur + l, head + match_length_price(m_, from.state, slot, l), cur, tail.arrival, lz_item::match, l,
                      tail.dist, 0, end);
            }
        }
        skip_to_ = cur + len - long_end_;
        stop_ = cur + len;
        far_ = std::max(far_, stop_);
        return true;
    }

    // With rep_first, a rep match this long beats any full match: it costs
    // no distance.
    void offer_long(long_match& tail, lz_item kind, uint32_t len, uint32_t dist, uint32_t a) {
        const bool rep_over_match = rep_first_ && kind == lz_item::rep && tail.kind == lz_item::match;
        const bool match_under_rep = rep_first_ && kind == lz_item::match && tail.kind == lz_item::rep;
        if (!match_under_rep && (rep_over_match || len > tail.len)) {
            tail = {kind, len, dist, a};
        }
    }

    void expand(uint32_t cur, uint32_t a, long_match& tail) {
        const optimal_arrival& from = arrival(cur, a);
        const uint32_t p = pos_ + cur;
        const uint32_t avail = total_ - cur;
        const uint32_t state = from.state;
        const uint8_t* w = ctx_.window;
        const uint8_t byte = w[p];
        const uint32_t price = from.price;
        if (far_from_copy_end(from, p, avail)) {
            return;
        }
        reach(cur + std::min(avail, nice_));

        const uint8_t delta_base = is_match_state(state) ? w[p - from.rep[0]] : 0;
        relax(cur + 1, price + literal_price(state, byte, delta_base), cur, a, lz_item::literal, 1, 0, 0,
              {state_after_literal(state), from.rep});
        if (from.rep[0] <= p && w[p - from.rep[0]] == byte) {
            relax(cur + 1, price + heads_.rep0_single[state], cur, a, lz_item::rep0_single, 1, 0, 0,
                  {state_after_rep0_single(state), from.rep});
        }
        if (avail < min_match_len) {
            return;
        }
        expand_reps(cur, a, p, avail, tail);
        if (!inside_long_copy(from, p)) {
            expand_matches(cur, a, p, avail, tail);
        }
    }

    // The path reached `p` by a copy that goes on for more than `tail_len`
    // bytes and is at least `long_copy_len` long as a whole. A switch from
    // it to another distance that runs past the copy's end can be made as
    // well in the copy's last bytes, where that distance matches too, and
    // those positions are reached directly by the copy's own last ends; so
    // the positions before them are passed over. This is what makes copies
    // just below nice_len cheap to weigh instead of taking them whole.
    bool far_from_copy_end(const optimal_arrival& from, uint32_t p, uint32_t avail) const {
        const bool copy = from.kind == lz_item::match || from.kind == lz_item::rep;
        if (tail_ == 0 || !copy || from.rep0_after != 0 || from.rep[0] > p) {
            return false;
        }
        const uint32_t rest = std::max(tail_ + 1, long_copy_ > from.len ? long_copy_ - from.len : 0);
        return rest < avail && match_length(ctx_.window + p, ctx_.window + p - from.rep[0], rest) == rest;
    }

    // The ends of an item of `len` bytes beyond the dense lengths that are
    // offered: its full length, and with tail_len its last ends too.
    uint32_t first_sparse_end(uint32_t last_dense, uint32_t len) const {
        return std::max(last_dense + 1, len - std::min(len, tail_));
    }

    // The path cut a copy of at least `inside_len` bytes short here, and the
    // copy goes on. Its rest is rep0, tried with the reps; a new full match
    // from the middle of a copy mostly finds the same bytes farther back.
    // Leaving these out saves their time, and the scene trees as a whole code
    // smaller without them (their repeated records are coded through reps).
    bool inside_long_copy(const optimal_arrival& from, uint32_t p) const {
        const bool copy = from.kind == lz_item::match || from.kind == lz_item::rep;
        return inside_ != 0 && copy && from.len >= inside_ && from.rep[0] <= p &&
               ctx_.window[p - from.rep[0]] == ctx_.window[p];
    }

    // Inside a long copy rep0 is the copy going on. The copy's own item
    // already offered every end up to `dense_len` bytes past its start, and
    // a cut followed by rep0 to the same end costs one more item, so rep0
    // from here is tried only for the ends beyond those. (On every reference
    // vector this leaves the chosen items as they were, at a fifth to a
    // quarter fewer offers on the scene data.)
    uint32_t first_uncovered_rep0_len(const optimal_arrival& from, uint32_t cur, uint32_t p) const {
        if (from.rep0_after != 0 || !inside_long_copy(from, p) || from.prev + dense_ < cur) {
            return min_match_len;
        }
        return std::max(min_match_len, from.prev + dense_ - cur + 1);
    }

    // Lengths from `first` up to `dense_len` are all tried (`first` at least);
    // a longer match only at its full length. Returns the end of the run of
    // consecutive lengths to try; `len` itself is tried too when beyond it.
    uint32_t dense_end(uint32_t first, uint32_t len) const { return std::max(first, std::min(dense_, len)); }

    // Which of four consecutive lengths from `l` beat their targets'
    // thresholds, priced base + (table[0..3] << price_shift): bit i for l + i.
    uint32_t beating_four(uint32_t target, uint32_t base, const uint8_t* table) const {
#if defined(__SSE2__)
        // table[0] goes to the lowest lane as the low byte of the word.
        static_assert(host_is_little_endian);
        uint32_t packed;
        std::memcpy(&packed, table, 4);
        const __m128i zero = _mm_setzero_si128();
        __m128i prices = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(packed)), zero), zero);
        prices = _mm_add_epi32(_mm_slli_epi32(prices, price_shift), _mm_set1_epi32(static_cast<int>(base)));
        const __m128i limits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(threshold_ + target));
        // Prices and thresholds stay below 2^30, so the signed compare is exact.
        return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(prices, limits))));
#else
        uint32_t mask = 0;
        for (uint32_t i = 0; i < 4; ++i) {
            mask |= uint32_t{base + (uint32_t{table[i]} << price_shift) < threshold_[target + i]} << i;
        }
        return mask;
#endif
    }

    // Offers one item at every length from `first` to `last`, priced
    // base + (table[l - first] << price_shift). Nearly all offers lose, so
    // four are compared at once and only the winners are kept one by one;
    // a kept path changes only its own target's threshold.
    void relax_lengths(uint32_t cur, uint32_t a, uint32_t first, uint32_t last, uint32_t base, const uint8_t* table,
                       lz_item kind, uint32_t dist, const item_end& end) {
        uint32_t l = first;
        for (; l + 3 <= last; l += 4) {
            const uint8_t* t = table + (l - first);
            for (uint32_t mask = beating_four(cur + l, base, t); mask != 0; mask &= mask - 1) {
                const uint32_t i = lowest_set_bit(mask);
                keep(cur + l + i, base + (uint32_t{t[i]} << price_shift), cur, a, kind, l + i, dist, 0, end);
            }
        }
        for (; l <= last; ++l) {
            relax(cur + l, base + (uint32_t{table[l - first]} << price_shift), cur, a, kind, l, dist, 0, end);
        }
    }

    void expand_reps(uint32_t cur, uint32_t a, uint32_t p, uint32_t avail, long_match& tail) {
        const optimal_arrival& from = arrival(cur, a);
        const uint8_t* w = ctx_.window;
        const uint32_t cap = std::min(avail, nice_);
        const uint8_t* lengths = m_.replen[is_match_state(from.state)].len.data();
        const uint32_t state = state_after_rep(from.state);
        for (uint32_t k = 0; k < num_rep_distances; ++k) {
            const uint32_t dist = from.rep[k];
            if (dist > p ||
                (k > 0 && std::find(from.rep.begin(), from.rep.begin() + k, dist) != from.rep.begin() + k)) {
                continue;
            }
            const uint32_t len = match_length(w + p, w + p - dist, cap);
            if (len < min_match_len) {
                continue;
            }
            if (len >= nice_) {
                offer_long(tail, lz_item::rep, extend(p, dist, len, avail), k, a);
                continue;
            }
            match_history h{from.rep};
            match_history_use(h, k);
            const item_end end{state, h.rep};
            const uint32_t head = from.price + heads_.rep[from.state][k];
            const uint32_t first = k == 0 ? first_uncovered_rep0_len(from, cur, p) : min_match_len;
            const uint32_t last = dense_end(min_match_len, len);
            if (first <= last) {
                relax_lengths(cur, a, first, last, head, lengths + (first - min_match_len), lz_item::rep, k, end);
            }
            if (len > last) {
                const uint32_t lo = first_sparse_end(last, len);
                relax_lengths(cur, a, lo, len, head, lengths + (lo - min_match_len), lz_item::rep, k, end);
            }
            far_ = std::max(far_, cur + len);
            try_resume(cur, a, p, avail, lz_item::rep, len, k,
                       head + (uint32_t{lengths[len - min_match_len]} << price_shift), end);
        }
    }

    void expand_matches(uint32_t cur, uint32_t a, uint32_t p, uint32_t avail, long_match& tail) {
        const match_span found = matches_at(ctx_, p);
        const match* it = found.begin;
        const match* end = found.end;
        if (it == end) {
            return;
        }
        const optimal_arrival& from = arrival(cur, a);
        const uint32_t head = from.price + heads_.full_match[from.state];
        const uint8_t* large = m_.largelen[is_match_state(from.state)].len.data();
        const uint32_t state = state_after_full_match(from.state);
        uint32_t done = min_match_len - 1;
        uint32_t longest_len = 0;
        for (; it != end; ++it) {
            const uint32_t dist = it->dist;
            uint32_t len = std::min(it->len, avail);
            // The finder stops comparing at found_len; the match may go on.
            if (len >= found_) {
                len = extend(p, dist, len, avail);
            }
            longest_len = len;
            if (len >= nice_) {
                offer_long(tail, lz_item::match, len, dist, a);
                len = nice_ - 1;
            }
            const rep_set rep{dist, from.rep[0], from.rep[1], from.rep[2]};
            const item_end after{state, rep};
            const uint32_t slot = distance_slot(dist);
            const uint32_t base = head + distance_extra_price(m_, slot, dist);
            const uint8_t* row = m_.main.len.data() + main_symbol(slot, 0);
            const uint32_t large_base = base + (uint32_t{row[len_class_large]} << price_shift);
            const uint32_t first = done + 1;
            if (first <= len) {
                const uint32_t last = dense_end(first, len);
                const uint32_t small_last = std::min(last, max_small_match_len);
                if (first <= small_last) {
                    relax_lengths(cur, a, first, small_last, base, row + (first - min_match_len), lz_item::match, dist,
                                  after);
                }
                const uint32_t large_first = std::max(first, max_small_match_len + 1);
                if (large_first <= last) {
                    relax_lengths(cur, a, large_first, last, large_base, large + (large_first - min_large_match_len),
                                  lz_item::match, dist, after);
                }
                if (len > last && len <= max_small_match_len) {
                    relax(cur + len, base + (uint32_t{row[len - min_match_len]} << price_shift), cur, a, lz_item::match,
                          len, dist, 0, after);
                } else if (len > last) {
                    const uint32_t lo = std::max(first_sparse_end(last, len), max_small_match_len + 1);
                    relax_lengths(cur, a, lo, len, large_base, large + (lo - min_large_match_len), lz_item::match, dist,
                                  after);
                }
            }
            done = std::max(done, len);
        }
        far_ = std::max(far_, cur + done);
        const match& longest = *(end - 1);
        if (longest_len < nice_) {
            const rep_set rep{longest.dist, from.rep[0], from.rep[1], from.rep[2]};
            const uint32_t slot = distance_slot(longest.dist);
            try_resume(cur, a, p, avail, lz_item::match, longest_len, longest.dist,
                       head + distance_extra_price(m_, slot, longest.dist) +
                           match_length_price(m_, from.state, slot, longest_len),
                       {state, rep});
        }
    }

    // After an item of `len` bytes (priced `price`, leaving `after`, whose
    // rep0 is the item's distance): a delta literal, then rep0 again.
    void try_resume(uint32_t cur, uint32_t a, uint32_t p, uint32_t avail, lz_item kind, uint32_t len,
                    uint32_t dist_field, uint32_t price, const item_end& after) {
        if (len + 1 + min_match_len > avail) {
            return;
        }
        const uint8_t* w = ctx_.window;
        const uint32_t dist = after.rep[0];
        const uint32_t q = p + len + 1;
        const uint32_t rep0_len = match_length(w + q, w + q - dist, std::min(avail - len - 1, nice_ - 1));
        if (rep0_len < min_match_len) {
            return;
        }
        const uint8_t byte = w[p + len];
        const uint32_t lit_state = state_after_literal(after.state);
        const uint32_t total = price + literal_price(after.state, byte, w[p + len - dist]) + heads_.rep[lit_state][0] +
                               rep_length_price(m_, lit_state, rep0_len);
        const uint32_t target = cur + len + 1 + rep0_len;
        reach(target);
        relax(target, total, cur, a, kind, len, dist_field, rep0_len, {state_after_rep(lit_state), after.rep});
        far_ = std::max(far_, target);
    }

    const parse_context& ctx_;
    const lz_models& m_;
    const head_prices heads_;
    uint32_t pos_;
    uint32_t nice_;
    uint32_t dense_;
    uint32_t inside_;
    bool rep_first_;
    uint32_t long_end_;
    uint32_t found_;
    uint32_t tail_;
    uint32_t long_copy_;
    uint32_t k_;
    uint32_t total_;
    uint32_t limit_;
    optimal_arrival* arrivals_ = nullptr;
    uint8_t* counts_ = nullptr;
    uint32_t* threshold_ = nullptr;
    uint32_t reached_ = 0;
    uint32_t far_ = 0;
    uint32_t skip_to_ = 0;  // positions before this are inside a long item and not expanded
    uint32_t stop_ = 0;     // where the run ends at the latest
};

}  // namespace

uint32_t parse_optimal(optimal_parser& parser, const parse_context& ctx, uint32_t pos, const lz_position_state& lz,
                       const parse_settings& settings, codec_vector<lz_decision>& out) {
    segment_search search(parser, ctx, pos, settings);
    long_match tail;
    const uint32_t end = search.run(lz, tail);

    const size_t k = search.paths_kept();
    parser.path.clear();
    uint32_t a = tail.len != 0 ? tail.arrival : 0;
    for (uint32_t t = end; t > 0;) {
        const optimal_arrival& n = parser.arrivals[t * k + a];
        if (n.rep0_after != 0) {
            parser.path.push_back({lz_item::rep, n.rep0_after, 0});
            parser.path.push_back({lz_item::literal, 1, 0});
        }
        parser.path.push_back({n.kind, n.len, n.dist});
        t = n.prev;
        a = n.prev_arrival;
    }
    out.insert(out.end(), parser.path.rbegin(), parser.path.rend());
    if (tail.len != 0) {
        out.push_back({tail.kind, tail.len, tail.dist});
    }
    return pos + end + tail.len;
}

}  // namespace lzham
