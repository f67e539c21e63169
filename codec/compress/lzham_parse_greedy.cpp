#include "codec/compress/lzham_parse_greedy.h"

#include <algorithm>

#include "codec/compress/lzham_compress_price.h"

namespace lzham {
namespace {

struct candidate {
    lz_decision item{lz_item::literal, 1, 0};
    int64_t gain = 0;   // literal price of the bytes covered minus the item's price
    int64_t price = 0;  // the item's price
};

class position_choice {
public:
    position_choice(const parse_context& ctx, const parse_settings& settings, uint32_t pos, const lz_position_state& lz)
        : ctx_(ctx), m_(*ctx.models), nice_(settings.nice_len), pos_(pos), lz_(lz), avail_(ctx.block_end - pos) {
        const uint8_t* w = ctx.window;
        const uint32_t rep0 = lz.history.rep[0];
        const uint8_t delta_base = is_match_state(lz.state) && rep0 <= pos ? w[pos - rep0] : 0;
        byte_price_ = literal_price(m_, lz.state, w[pos], delta_base);
    }

    // What a literal costs here; also the estimate for any byte not covered.
    int64_t byte_price() const { return byte_price_; }

    candidate best() const {
        candidate best;
        best.price = byte_price_;
        consider_rep0_single(best);
        if (avail_ >= min_match_len) {
            consider_reps(best);
            consider_matches(best);
        }
        return best;
    }

private:
    void offer(candidate& best, lz_item kind, uint32_t len, uint32_t dist, uint32_t price) const {
        const int64_t gain = static_cast<int64_t>(len) * byte_price_ - price;
        if (gain > best.gain) {
            best = {{kind, len, dist}, gain, price};
        }
    }

    uint32_t full_length(uint32_t dist, uint32_t found) const {
        if (found < nice_) {
            return found;
        }
        const uint32_t most = std::min(avail_, max_huge_match_len);
        const uint8_t* w = ctx_.window + pos_;
        return found + match_length(w + found, w + found - dist, most - found);
    }

    void consider_rep0_single(candidate& best) const {
        const uint32_t rep0 = lz_.history.rep[0];
        if (rep0 <= pos_ && ctx_.window[pos_ - rep0] == ctx_.window[pos_]) {
            offer(best, lz_item::rep0_single, 1, 0, rep0_single_price(m_, lz_.state));
        }
    }

    void consider_reps(candidate& best) const {
        const uint32_t cap = std::min(avail_, nice_);
        for (uint32_t k = 0; k < num_rep_distances; ++k) {
            const uint32_t dist = lz_.history.rep[k];
            const uint32_t found = length_at_distance(ctx_, pos_, dist, cap);
            if (found < min_match_len) {
                continue;
            }
            const uint32_t len = full_length(dist, found);
            offer(best, lz_item::rep, len, k, rep_head_price(m_, lz_.state, k) + rep_length_price(m_, lz_.state, len));
        }
    }

    void consider_matches(candidate& best) const {
        const match_span found = matches_at(ctx_, pos_);
        for (const match* it = found.begin; it != found.end; ++it) {
            const uint32_t len = full_length(it->dist, std::min(it->len, avail_));
            offer(best, lz_item::match, len, it->dist, full_match_price(m_, lz_.state, len, it->dist));
        }
    }

    const parse_context& ctx_;
    const lz_models& m_;
    uint32_t nice_;
    uint32_t pos_;
    const lz_position_state& lz_;
    uint32_t avail_;
    int64_t byte_price_ = 0;
};

// Lazy matching: a literal now and the next position's choice, against this
// position's choice, both priced up to the same end (bytes left uncovered at
// the price of a literal here).
bool better_one_byte_later(const candidate& here, const candidate& next, int64_t literal_now) {
    if (next.item.len < min_match_len || next.item.len <= here.item.len) {
        return false;
    }
    const int64_t end = std::max<int64_t>(here.item.len, 1 + next.item.len);
    const int64_t now = here.price + (end - here.item.len) * literal_now;
    const int64_t later = literal_now + next.price + (end - 1 - next.item.len) * literal_now;
    return later < now;
}

}  // namespace

uint32_t parse_greedy(const parse_context& ctx, uint32_t pos, const lz_position_state& lz,
                      const parse_settings& settings, codec_vector<lz_decision>& out) {
    const position_choice choice(ctx, settings, pos, lz);
    const candidate here = choice.best();
    if (settings.lazy && here.item.len >= min_match_len && here.item.len < settings.nice_len &&
        pos + 1 < ctx.block_end) {
        lz_position_state after_literal = lz;
        after_literal.state = state_after_literal(lz.state);
        const candidate next = position_choice(ctx, settings, pos + 1, after_literal).best();
        if (better_one_byte_later(here, next, choice.byte_price())) {
            out.push_back({lz_item::literal, 1, 0});
            return pos + 1;
        }
    }
    out.push_back(here.item);
    return pos + here.item.len;
}

}  // namespace lzham
