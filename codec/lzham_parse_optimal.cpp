#include "codec/lzham_parse_optimal.h"

#include <algorithm>

#include "codec/lzham_compress_price.h"

namespace lzham {
namespace {

struct long_match {
    lz_item kind = lz_item::literal;
    uint32_t len = 0;
    uint32_t dist = 0;
};

class segment_search {
public:
    segment_search(optimal_parser& parser, const parse_context& ctx, uint32_t pos, const parse_settings& settings)
        : nodes_(parser.nodes), ctx_(ctx), m_(*ctx.models), pos_(pos), nice_(settings.nice_len),
          dense_(std::max(settings.dense_len, min_match_len)), total_(ctx.block_end - pos),
          limit_(std::min(total_, settings.segment_len))
    {
        const size_t needed = static_cast<size_t>(limit_) + 2 * nice_ + 2;
        if (nodes_.size() < needed) {
            nodes_.resize(needed);
        }
    }

    // Runs the search; returns the node where the chosen path ends, and sets
    // `tail` when a long match follows that node.
    uint32_t run(const lz_position_state& lz, long_match& tail)
    {
        optimal_node& start = nodes_[0];
        start.price = 0;
        start.prev = 0;
        start.state = static_cast<uint8_t>(lz.state);
        start.rep = lz.history.rep;
        reached_ = 0;
        far_ = 0;
        for (uint32_t cur = 0;; ++cur) {
            if (cur > 0) {
                settle(cur);
            }
            if (cur == limit_ || (cur > 0 && far_ <= cur)) {
                return cur;
            }
            expand(cur, tail);
            if (tail.len != 0) {
                return cur;
            }
        }
    }

private:
    // Nodes up to `target` have a price (infinite when not reached yet).
    void reach(uint32_t target)
    {
        while (reached_ < target) {
            nodes_[++reached_].price = price_infinite;
        }
    }

    void relax(uint32_t cur, uint32_t target, uint32_t price, lz_item kind, uint32_t len, uint32_t dist)
    {
        optimal_node& n = nodes_[target];
        if (price < n.price) {
            n.price = price;
            n.prev = cur;
            n.len = len;
            n.dist = dist;
            n.rep0_after = 0;
            n.kind = kind;
        }
    }

    // A match, the literal that breaks it and the rep0 match that resumes it,
    // as one step: the best path to the literal's node may not be the one that
    // keeps the match's distance as rep0.
    void relax_resumed(uint32_t cur, uint32_t price, lz_item kind, uint32_t len, uint32_t dist, uint32_t rep0_len)
    {
        const uint32_t target = cur + len + 1 + rep0_len;
        reach(target);
        optimal_node& n = nodes_[target];
        if (price < n.price) {
            n.price = price;
            n.prev = cur;
            n.len = len;
            n.dist = dist;
            n.rep0_after = rep0_len;
            n.kind = kind;
        }
        far_ = std::max(far_, target);
    }

    // The best path to `cur` is final: derive its state and rep distances.
    void settle(uint32_t cur)
    {
        optimal_node& n = nodes_[cur];
        const optimal_node& from = nodes_[n.prev];
        n.rep = from.rep;
        switch (n.kind) {
        case lz_item::literal:
            n.state = static_cast<uint8_t>(state_after_literal(from.state));
            break;
        case lz_item::rep0_single:
            n.state = static_cast<uint8_t>(state_after_rep0_single(from.state));
            break;
        case lz_item::rep: {
            match_history h{n.rep};
            match_history_use(h, n.dist);
            n.rep = h.rep;
            n.state = static_cast<uint8_t>(state_after_rep(from.state));
            break;
        }
        case lz_item::match:
            n.rep = {n.dist, from.rep[0], from.rep[1], from.rep[2]};
            n.state = static_cast<uint8_t>(state_after_full_match(from.state));
            break;
        }
        if (n.rep0_after != 0) {
            n.state = static_cast<uint8_t>(state_after_rep(state_after_literal(n.state)));
        }
    }

    uint32_t extend(uint32_t p, uint32_t dist, uint32_t len, uint32_t avail) const
    {
        const uint32_t most = std::min(avail, max_huge_match_len);
        const uint8_t* w = ctx_.window;
        return len + match_length(w + p + len, w + p + len - dist, most - len);
    }

    void offer_long(long_match& tail, lz_item kind, uint32_t len, uint32_t dist) const
    {
        if (len > tail.len) {
            tail = {kind, len, dist};
        }
    }

    void expand(uint32_t cur, long_match& tail)
    {
        const optimal_node& n = nodes_[cur];
        const uint32_t p = pos_ + cur;
        const uint32_t avail = total_ - cur;
        const uint32_t state = n.state;
        const uint8_t* w = ctx_.window;
        const uint8_t byte = w[p];
        const uint32_t price = n.price;
        reach(cur + std::min(avail, nice_));

        const uint8_t delta_base = is_match_state(state) ? w[p - n.rep[0]] : 0;
        relax(cur, cur + 1, price + literal_price(m_, state, byte, delta_base), lz_item::literal, 1, 0);
        if (n.rep[0] <= p && w[p - n.rep[0]] == byte) {
            relax(cur, cur + 1, price + rep0_single_price(m_, state), lz_item::rep0_single, 1, 0);
        }
        if (avail < min_match_len) {
            return;
        }
        expand_reps(cur, p, avail, tail);
        expand_matches(cur, p, avail, tail);
    }

    // Lengths up to `dense_len` are all tried; a longer match only at its
    // full length (and at dense_len).
    uint32_t next_length(uint32_t l, uint32_t len) const
    {
        return (l < dense_ || l == len) ? l + 1 : len;
    }

    void expand_reps(uint32_t cur, uint32_t p, uint32_t avail, long_match& tail)
    {
        const optimal_node& n = nodes_[cur];
        const uint8_t* w = ctx_.window;
        const uint32_t cap = std::min(avail, nice_);
        const uint8_t* lengths = m_.replen[is_match_state(n.state)].len.data();
        for (uint32_t k = 0; k < num_rep_distances; ++k) {
            const uint32_t dist = n.rep[k];
            if (dist > p || (k > 0 && std::find(n.rep.begin(), n.rep.begin() + k, dist) != n.rep.begin() + k)) {
                continue;
            }
            const uint32_t len = match_length(w + p, w + p - dist, cap);
            if (len < min_match_len) {
                continue;
            }
            if (len >= nice_) {
                offer_long(tail, lz_item::rep, extend(p, dist, len, avail), k);
                continue;
            }
            const uint32_t head = n.price + rep_head_price(m_, n.state, k);
            for (uint32_t l = min_match_len; l <= len; l = next_length(l, len)) {
                relax(cur, cur + l, head + (uint32_t{lengths[l - min_match_len]} << price_shift), lz_item::rep, l, k);
            }
            far_ = std::max(far_, cur + len);
            try_resume(cur, p, avail, lz_item::rep, len, k, dist,
                       head + (uint32_t{lengths[len - min_match_len]} << price_shift), state_after_rep(n.state));
        }
    }

    void expand_matches(uint32_t cur, uint32_t p, uint32_t avail, long_match& tail)
    {
        const match_span found = matches_at(ctx_, p);
        const match* it = found.begin;
        const match* end = found.end;
        if (it == end) {
            return;
        }
        const optimal_node& n = nodes_[cur];
        const uint32_t head = n.price + full_match_head_price(m_, n.state);
        const uint8_t* large = m_.largelen[is_match_state(n.state)].len.data();
        uint32_t done = min_match_len - 1;
        for (; it != end; ++it) {
            const uint32_t dist = it->dist;
            uint32_t len = it->len;
            if (len >= nice_) {
                offer_long(tail, lz_item::match, extend(p, dist, len, avail), dist);
                len = nice_ - 1;
            }
            const uint32_t slot = distance_slot(dist);
            const uint32_t base = head + distance_extra_price(m_, slot, dist);
            const uint8_t* row = m_.main.len.data() + main_symbol(slot, 0);
            uint32_t l = done + 1;
            for (; l <= std::min(len, max_small_match_len); l = next_length(l, len)) {
                relax(cur, cur + l, base + (uint32_t{row[l - min_match_len]} << price_shift), lz_item::match, l, dist);
            }
            const uint32_t large_base = base + (uint32_t{row[len_class_large]} << price_shift);
            for (; l <= len; l = next_length(l, len)) {
                relax(cur, cur + l, large_base + (uint32_t{large[l - min_large_match_len]} << price_shift),
                      lz_item::match, l, dist);
            }
            done = std::max(done, len);
        }
        far_ = std::max(far_, cur + done);
        const match& longest = *(end - 1);
        if (longest.len < nice_) {
            try_resume(cur, p, avail, lz_item::match, longest.len, longest.dist, longest.dist,
                       head + distance_extra_price(m_, distance_slot(longest.dist), longest.dist) +
                           match_length_price(m_, n.state, distance_slot(longest.dist), longest.len),
                       state_after_full_match(n.state));
        }
    }

    // After an item of `len` bytes at distance `dist` (priced `price`, leading
    // to `state`): a delta literal, then rep0 (still `dist`) again.
    void try_resume(uint32_t cur, uint32_t p, uint32_t avail, lz_item kind, uint32_t len, uint32_t dist_field,
                    uint32_t dist, uint32_t price, uint32_t state)
    {
        if (len + 1 + min_match_len > avail) {
            return;
        }
        const uint8_t* w = ctx_.window;
        const uint32_t q = p + len + 1;
        const uint32_t rep0_len = match_length(w + q, w + q - dist, std::min(avail - len - 1, nice_ - 1));
        if (rep0_len < min_match_len) {
            return;
        }
        const uint8_t byte = w[p + len];
        const uint32_t lit_state = state_after_literal(state);
        const uint32_t total = price + literal_price(m_, state, byte, w[p + len - dist]) +
                               rep_head_price(m_, lit_state, 0) + rep_length_price(m_, lit_state, rep0_len);
        relax_resumed(cur, total, kind, len, dist_field, rep0_len);
    }

    std::vector<optimal_node>& nodes_;
    const parse_context& ctx_;
    const lz_models& m_;
    uint32_t pos_;
    uint32_t nice_;
    uint32_t dense_;
    uint32_t total_;
    uint32_t limit_;
    uint32_t reached_ = 0;
    uint32_t far_ = 0;
};

}  // namespace

uint32_t parse_optimal(optimal_parser& parser, const parse_context& ctx, uint32_t pos,
                       const lz_position_state& lz, const parse_settings& settings,
                       std::vector<lz_decision>& out)
{
    segment_search search(parser, ctx, pos, settings);
    long_match tail;
    const uint32_t end = search.run(lz, tail);

    parser.path.clear();
    for (uint32_t t = end; t > 0; t = parser.nodes[t].prev) {
        const optimal_node& n = parser.nodes[t];
        if (n.rep0_after != 0) {
            parser.path.push_back({lz_item::rep, n.rep0_after, 0});
            parser.path.push_back({lz_item::literal, 1, 0});
        }
        parser.path.push_back({n.kind, n.len, n.dist});
    }
    out.insert(out.end(), parser.path.rbegin(), parser.path.rend());
    if (tail.len != 0) {
        out.push_back({tail.kind, tail.len, tail.dist});
    }
    return pos + end + tail.len;
}

}  // namespace lzham
