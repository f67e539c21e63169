#include "bench/codec_stream_stats.h"

#include <algorithm>
#include <cmath>

#include "codec/common/lzham_bits.h"
#include "codec/common/lzham_model.h"
#include "codec/common/lzham_zlib_header.h"
#include "codec/decompress/lzham_bitreader.h"
#include "codec/decompress/lzham_decompress.h"
#include "codec/decompress/lzham_huffman_decoder.h"

namespace lzham {

uint32_t length_bucket(uint32_t len) {
    if (len <= 4) {
        return len == 0 ? 0 : len - 1;
    }
    if (len > max_plain_match_len) {
        return length_bucket_count - 1;
    }
    // 5-8 -> 4, 9-16 -> 5, ..., 129-256 -> 9; 257 joins 129-256.
    const uint32_t k = floor_log2(len - 1) + 1;
    return std::min<uint32_t>(k + 1, length_bucket_count - 2);
}

const char* length_bucket_name(uint32_t bucket) {
    static const char* const names[length_bucket_count] = {"1",     "2",     "3",      "4",       "5-8", "9-16",
                                                           "17-32", "33-64", "65-128", "129-257", "258+"};
    return bucket < length_bucket_count ? names[bucket] : "?";
}

uint32_t distance_bucket(uint32_t dist) {
    if (dist == 0) {
        return 0;
    }
    return std::min<uint32_t>(floor_log2(dist), distance_bucket_count - 1);
}

namespace {

class stats_pass {
public:
    stats_pass(const uint8_t* stream, size_t size, const stream_stats_params& params, stream_stats& out,
               std::vector<uint8_t>& window)
        : params_(params), s_(out), w_(window) {
        r_.next = stream;
        r_.end = stream + size;
        lz_models_init(m_, params.dict_log2, params.tables);
        build_all();
        w_.assign(params.seed, params.seed + params.seed_size);
        s_ = stream_stats{};
        s_.stream_bytes = size;
    }

    bool run() {
        if (params_.zlib_header && !read_zlib_header()) {
            return false;
        }
        for (;;) {
            const uint32_t type = plain(block_type_bits);
            bool ok = true;
            switch (type) {
                case block_sync:
                    ok = read_sync_block();
                    break;
                case block_compressed:
                    ok = read_compressed_block();
                    break;
                case block_raw:
                    ok = read_raw_block();
                    break;
                default:
                    return read_end_block();
            }
            if (!ok || bitreader_overran(r_)) {
                return false;
            }
        }
    }

private:
    uint32_t plain(uint32_t bits) { return bitreader_get(r_, bits); }

    // Bits of a plain field, charged to `bits`.
    uint32_t plain(uint32_t count, double& bits) {
        bits += count;
        return bitreader_get(r_, count);
    }

    uint32_t symbol(huffman_model& m, huffman_decoder& d, double& bits) {
        const uint32_t sym = huffman_decode(r_, d);
        bits += m.len[sym];
        if (huffman_model_count(m, sym)) {
            huffman_decoder_build(d, m);
        }
        return sym;
    }

    uint32_t decision(bit_model& p0, double& bits) {
        if (range_ < arith_top) {
            value_ = (value_ << 8) | plain(8);
            range_ <<= 8;
        }
        const uint32_t split = arith_split(range_, p0);
        const uint32_t bit = value_ < split ? 0 : 1;
        const uint32_t p = bit == 0 ? p0 : bit_model_total - p0;
        bits += bit_model_total_bits - std::log2(static_cast<double>(p));
        if (bit == 0) {
            range_ = split;
        } else {
            value_ -= split;
            range_ -= split;
        }
        bit_model_update(p0, bit);
        return bit;
    }

    void build_all() { lz_decoders_build(t_, m_); }

    void apply_flush(uint32_t flush) {
        lz_models_apply_flush(m_, flush);
        if (flush == flush_reset_update_rate) {
            ++s_.rate_resets;
        } else if (flush == flush_reset_all) {
            ++s_.table_resets;
            build_all();
        }
    }

    bool read_zlib_header() {
        zlib_header h;
        h.cmf = static_cast<uint8_t>(plain(8));
        h.flg = static_cast<uint8_t>(plain(8));
        if (!zlib_header_valid(h)) {
            return false;
        }
        if (zlib_header_has_seed(h)) {
            plain(32);
        }
        return true;
    }

    bool read_sync_block() {
        ++s_.sync_blocks;
        const uint32_t flush = plain(flush_type_bits);
        bitreader_align(r_);
        if (plain(16) != sync_word_zero || plain(16) != sync_word_ones) {
            return false;
        }
        apply_flush(flush);
        return true;
    }

    bool read_raw_block() {
        ++s_.raw_blocks;
        const uint32_t n1 = plain(raw_length_bits);
        if (plain(raw_check_bits) != raw_length_check(n1)) {
            return false;
        }
        bitreader_align(r_);
        s_.raw_bytes += uint64_t{n1} + 1;
        for (uint64_t i = 0; i <= n1; ++i) {
            if (!room_for(1)) {
                return false;
            }
            w_.push_back(static_cast<uint8_t>(plain(8)));
            if (bitreader_overran(r_)) {
                return false;
            }
        }
        return true;
    }

    bool read_end_block() {
        bitreader_align(r_);
        plain(32);
        s_.output_bytes = w_.size() - params_.seed_size;
        double charged = 0;
        for (const item_class_stats& c : s_.items) {
            charged += c.bits;
        }
        s_.framing_bits = static_cast<double>(s_.stream_bytes) * 8 - charged;
        return !bitreader_overran(r_) && bitreader_bytes_left(r_) == 0;
    }

    bool room_for(uint64_t len) const { return w_.size() - params_.seed_size + len <= params_.max_output; }

    bool read_compressed_block() {
        ++s_.compressed_blocks;
        value_ = plain(32);
        range_ = arith_initial_range;
        apply_flush(plain(flush_type_bits));
        reps_ = match_history{};
        state_ = 0;
        for (;;) {
            if (bitreader_overran(r_)) {
                return false;
            }
            double bits = 0;
            if (decision(m_.bits.is_match[state_], bits) == 0) {
                read_literal(bits);
                continue;
            }
            const uint32_t s = state_;
            if (decision(m_.bits.is_rep[s], bits) == 0) {
                double main_bits = 0;
                const uint32_t sym = symbol(m_.main, t_.main, main_bits);
                if (sym < main_symbol_first_match) {
                    count(item_class::special, 0, bits + main_bits);
                    reps_ = match_history{};
                    state_ = 0;
                    if (sym == main_symbol_end_of_block) {
                        bitreader_align(r_);
                        return true;
                    }
                    ++s_.partial_state_resets;
                    continue;
                }
                if (!read_full_match(sym, bits, main_bits)) {
                    return false;
                }
                continue;
            }
            if (!read_rep(bits)) {
                return false;
            }
        }
    }

    void count(item_class c, uint32_t len, double bits) {
        item_class_stats& k = s_.items[static_cast<size_t>(c)];
        ++k.count;
        k.bytes += len;
        k.bits += bits;
        if (c != item_class::special) {
            ++k.by_length[length_bucket(len)];
        }
    }

    void read_literal(double& bits) {
        uint32_t c;
        item_class k;
        if (is_match_state(state_)) {
            const uint8_t base = w_.size() >= reps_.rep[0] ? w_[w_.size() - reps_.rep[0]] : 0;
            c = symbol(m_.dlit, t_.dlit, bits) ^ base;
            k = item_class::delta_literal;
        } else {
            c = symbol(m_.lit, t_.lit, bits);
            k = item_class::literal;
        }
        w_.push_back(static_cast<uint8_t>(c));
        count(k, 1, bits);
        state_ = state_after_literal(state_);
    }

    uint32_t huge_length(double& bits) {
        uint32_t k = 0;
        while (k < 3 && plain(1, bits) != 0) {
            ++k;
        }
        ++s_.huge_lengths[k];
        return huge_length_ranges[k].first_len + plain(huge_length_ranges[k].value_bits, bits);
    }

    // `bits` holds the decisions, `main_bits` the MAIN symbol.
    bool read_full_match(uint32_t sym, double bits, double main_bits) {
        const uint32_t len_class = main_symbol_len_class(sym);
        const uint32_t large = is_match_state(state_) ? 1 : 0;
        uint32_t len = len_class + min_match_len;
        double len_bits = 0;
        if (len_class == len_class_large) {
            const uint32_t e = symbol(m_.largelen[large], t_.largelen[large], len_bits);
            len = e == largelen_huge_symbol ? huge_length(len_bits) : e + min_large_match_len;
        }
        const uint32_t slot = main_symbol_slot(sym);
        const uint32_t extra_bits = position_slots.extra_bits[slot];
        double plain_bits = 0;
        double lsb_bits = 0;
        uint32_t x;
        if (extra_bits < min_distlsb_extra_bits) {
            x = plain(extra_bits, plain_bits);
        } else {
            x = extra_bits > distlsb_bits ? plain(extra_bits - distlsb_bits, plain_bits) << distlsb_bits : 0;
            x += symbol(m_.distlsb, t_.distlsb, lsb_bits);
        }
        const uint32_t dist = position_slots.base[slot] + x;
        match_bits& mb = s_.match;
        mb.decisions += bits;
        mb.main_symbol += main_bits;
        mb.large_length += len_bits;
        mb.distance_plain += plain_bits;
        mb.distance_lsb += lsb_bits;
        bits += main_bits + len_bits + plain_bits + lsb_bits;
        match_history_push(reps_, dist);
        ++s_.match_distances[distance_bucket(dist)];
        state_ = state_after_full_match(state_);
        return copy(item_class::match, len, bits);
    }

    bool read_rep(double& bits) {
        const uint32_t s = state_;
        const uint32_t large = is_match_state(s) ? 1 : 0;
        uint32_t len;
        item_class k;
        if (decision(m_.bits.is_rep0[s], bits) != 0) {
            if (decision(m_.bits.is_rep0_single[s], bits) != 0) {
                state_ = state_after_rep0_single(s);
                return copy(item_class::rep0_single, 1, bits);
            }
            len = rep_length(large, bits);
            k = item_class::rep0;
        } else {
            len = rep_length(large, bits);
            uint32_t index = 3;
            if (decision(m_.bits.is_rep1[s], bits) != 0) {
                index = 1;
            } else if (decision(m_.bits.is_rep2[s], bits) != 0) {
                index = 2;
            }
            match_history_use(reps_, index);
            k = static_cast<item_class>(static_cast<uint32_t>(item_class::rep0) + index);
        }
        state_ = state_after_rep(s);
        return copy(k, len, bits);
    }

    uint32_t rep_length(uint32_t large, double& bits) {
        const uint32_t q = symbol(m_.replen[large], t_.replen[large], bits);
        return q == replen_huge_symbol ? huge_length(bits) : q + min_match_len;
    }

    bool copy(item_class k, uint32_t len, double bits) {
        const uint32_t dist = reps_.rep[0];
        if (dist > w_.size() || !room_for(len)) {
            return false;
        }
        for (uint32_t i = 0; i < len; ++i) {
            w_.push_back(w_[w_.size() - dist]);
        }
        s_.longest_match = std::max(s_.longest_match, len);
        s_.farthest_distance = std::max(s_.farthest_distance, dist);
        count(k, len, bits);
        return true;
    }

    const stream_stats_params& params_;
    stream_stats& s_;
    std::vector<uint8_t>& w_;
    bit_reader r_;
    lz_models m_;
    lz_decoders t_;
    uint32_t value_ = 0;
    uint32_t range_ = arith_initial_range;
    match_history reps_;
    uint32_t state_ = 0;
};

}  // namespace

bool collect_stream_stats(const uint8_t* stream, size_t size, const stream_stats_params& params, stream_stats& out,
                          std::vector<uint8_t>* decoded) {
    std::vector<uint8_t> window;
    stats_pass pass(stream, size, params, out, window);
    const bool ok = pass.run();
    if (decoded != nullptr) {
        decoded->assign(window.begin() + static_cast<std::ptrdiff_t>(std::min(params.seed_size, window.size())),
                        window.end());
    }
    return ok;
}

}  // namespace lzham
