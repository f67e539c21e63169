// A small, test-only writer of LZHAM-format streams: raw, sync and end
// blocks, the zlib-style header, and compressed blocks built from explicitly
// chosen items (literals, full matches, rep matches, partial state resets).
//
// It keeps its own copy of the adaptive models (the shared model code), runs
// the binary arithmetic encoder, and places the arithmetic bytes where the
// decoder reads them. It makes streams the vectors lack: every flush type,
// huge lengths, far distances, ring wrap-around and deliberate damage.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/common/lzham_adler32.h"
#include "codec/common/lzham_model.h"
#include "codec/common/lzham_zlib_header.h"

namespace lzham_test {

// Builds a stream while tracking the state a decoder would have at the same point. Header, raw,
// sync and end calls write bits straight to out_; calls between begin_compressed and
// end_compressed queue items instead, because a later carry can still change arithmetic bytes that
// belong earlier in the block. end_compressed settles those bytes and merges them with the queue.
// Calls must follow stream order: set_seed first, then the header, then blocks, with no directly
// writing call inside an open compressed block.
class stream_writer {
public:
    explicit stream_writer(uint32_t dict_log2, lzham::table_update_settings settings = {64, 64})
        : dict_log2_(dict_log2) {
        lzham::lz_models_init(models_, dict_log2, settings);
    }

    // Seed bytes: history for matches, not part of the output.
    void set_seed(const std::vector<uint8_t>& seed) {
        // Replaces the whole history, so output written before this call would be lost from
        // window_ and from the final checksum.
        window_ = seed;
        seed_size_ = seed.size();
        seed_adler_ = lzham::adler32_update(lzham::adler32_initial, seed.data(), seed.size());
    }

    void zlib_header(uint32_t level_class = 2) {
        const lzham::zlib_header h = lzham::make_zlib_header(dict_log2_, level_class, seed_size_ > 0);
        put(h.cmf, 8);
        put(h.flg, 8);
        if (seed_size_ > 0) {
            put(seed_adler_, 32);
        }
    }

    void raw_block(const std::vector<uint8_t>& data) {
        // The field holds the size minus one in 24 bits, so data must have 1 to 2^24 bytes: 1 byte
        // is stored as 0, 2^24 bytes as 0xFFFFFF.
        const uint32_t n1 = static_cast<uint32_t>(data.size() - 1);
        put(lzham::block_raw, 2);
        put(n1, 24);
        put(lzham::raw_length_check(n1), 8);
        align();
        for (uint8_t b : data) {
            put(b, 8);
        }
        // Raw bytes join the history, so matches in later blocks can reach them and end_block
        // counts them.
        window_.insert(window_.end(), data.begin(), data.end());
    }

    void sync_block(uint32_t flush) {
        put(lzham::block_sync, 2);
        put(flush, 2);
        align();
        put(0x0000, 16);
        put(0xFFFF, 16);
        // The flush must act on the models here too, or the codes of the next compressed block
        // would differ from the decoder's.
        lzham::lz_models_apply_flush(models_, flush);
    }

    void end_block() {
        put(lzham::block_eof, 2);
        align();
        // The checksum covers the output of all blocks but leaves out the seed at the front of
        // window_.
        put(lzham::adler32_update(lzham::adler32_initial, window_.data() + seed_size_, window_.size() - seed_size_),
            32);
    }

    // ---- compressed blocks ----

    void begin_compressed(uint32_t flush = lzham::flush_none) {
        items_.clear();
        put(lzham::block_compressed, 2);
        // Queued ahead of the flush field, so the four start bytes follow the block type directly.
        // Their values are known only after flush_arith, hence a marker.
        items_.push_back({item_kind::arith_start, 0, 0});
        lzham::lz_models_apply_flush(models_, flush);
        plain(flush, 2);
        // Rep distances, state and coder start afresh in each block; the models carry over, apart
        // from what the flush does to them.
        lzham::match_history_reset(reps_);
        state_ = 0;
        low_ = 0;
        range_ = lzham::arith_initial_range;
        arith_.clear();
    }

    void literal(uint8_t c) {
        arith(models_.bits.is_match[state_], 0);
        if (state_ < lzham::first_match_state) {
            huff(models_.lit, c);
        } else {
            const size_t dist = reps_.rep[0];
            // After a match the literal is coded as its XOR with the byte at the latest distance:
            // 0x61 against 0x63 is sent as 2. This must be worked out before the push below, since
            // distances count back from the end of window_.
            huff(models_.dlit, c ^ (dist <= window_.size() ? window_[window_.size() - dist] : 0));
        }
        window_.push_back(c);
        state_ = lzham::state_after_literal(state_);
    }

    void literals(const std::vector<uint8_t>& data) {
        for (uint8_t c : data) {
            literal(c);
        }
    }

    void full_match(uint32_t len, uint32_t dist) {
        const uint32_t s = state_;
        const uint32_t large = lzham::is_match_state(s) ? 1 : 0;
        arith(models_.bits.is_match[s], 1);
        arith(models_.bits.is_rep[s], 0);
        const uint32_t slot = lzham::distance_slot(dist);
        // Short lengths travel inside the main symbol, length 2 as class 0. Longer ones need a
        // second symbol, and those above max_plain_match_len a huge-length field after that.
        const uint32_t len_class = len < lzham::min_large_match_len ? len - 2 : lzham::len_class_large;
        huff(models_.main, lzham::main_symbol(slot, len_class));
        if (len_class == lzham::len_class_large) {
            if (len <= lzham::max_plain_match_len) {
                huff(models_.largelen[large], len - lzham::min_large_match_len);
            } else {
                huff(models_.largelen[large], lzham::largelen_huge_symbol);
                huge(len);
            }
        }
        const uint32_t extra = lzham::position_slots.extra_bits[slot];
        const uint32_t x = dist - lzham::position_slots.base[slot];
        // With three or more extra bits the low four go through the distlsb model and the rest are
        // sent plain. For 6 extra bits and x = 45, the plain part is 2 in 2 bits and the symbol is
        // 13.
        if (extra < 3) {
            plain(x, extra);
        } else {
            if (extra > 4) {
                plain(x >> 4, extra - 4);
            }
            huff(models_.distlsb, x & 15);
        }
        // Must come before copy, which takes its distance from rep[0].
        lzham::match_history_push(reps_, dist);
        state_ = lzham::state_after_full_match(s);
        copy(len);
    }

    // rep index 0..3; length 1 only for rep0.
    void rep_match(uint32_t index, uint32_t len) {
        const uint32_t s = state_;
        const uint32_t large = lzham::is_match_state(s) ? 1 : 0;
        arith(models_.bits.is_match[s], 1);
        arith(models_.bits.is_rep[s], 1);
        arith(models_.bits.is_rep0[s], index == 0 ? 1 : 0);
        if (index == 0) {
            arith(models_.bits.is_rep0_single[s], len == 1 ? 1 : 0);
            if (len == 1) {
                state_ = lzham::state_after_rep0_single(s);
                copy(1);
                return;
            }
        }
        // The length goes between the is_rep0 bit and the bits that pick rep 1 to 3. Index 3 thus
        // gives is_rep0 = 0, the length, is_rep1 = 0, is_rep2 = 0.
        rep_length(large, len);
        if (index > 0) {
            arith(models_.bits.is_rep1[s], index == 1 ? 1 : 0);
            if (index > 1) {
                arith(models_.bits.is_rep2[s], index == 2 ? 1 : 0);
            }
            lzham::match_history_use(reps_, index);
        }
        state_ = lzham::state_after_rep(s);
        copy(len);
    }

    void partial_state_reset() {
        // The symbol is coded under the old state; the reset applies from the next item on. Models
        // and arithmetic coder run on.
        main_special(lzham::main_symbol_partial_state_reset);
        lzham::match_history_reset(reps_);
        state_ = 0;
    }

    void end_compressed() {
        // The order is fixed: the end symbol still adds arithmetic bits, the flush makes the last
        // bytes final, and only then can assemble place them.
        main_special(lzham::main_symbol_end_of_block);
        flush_arith();
        assemble();
        align();
    }

    // ---- results ----

    // The stream so far; whole once the last block has been written.
    const std::vector<uint8_t>& bytes() const { return out_; }
    // What a decoder must produce from it.
    std::vector<uint8_t> output() const {
        return std::vector<uint8_t>(window_.begin() + static_cast<ptrdiff_t>(seed_size_), window_.end());
    }
    // Leaves out bits still waiting in acc_ and items queued for an open compressed block.
    size_t bytes_written() const { return out_.size(); }

private:
    enum class item_kind { plain, arith_start, arith_bit };
    struct item {
        item_kind kind;
        uint32_t value;  // field value, or the bit
        uint32_t bits;   // field width, or the p0 of the bit
    };

    // Writes the highest bit first, so 16 and 32-bit fields come out big-endian when aligned.
    // put(2, 2) followed by align() gives the byte 0x80.
    void put(uint32_t value, uint32_t bits) {
        for (uint32_t i = bits; i-- > 0;) {
            acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1));
            if (++acc_bits_ == 8) {
                out_.push_back(acc_);
                acc_ = 0;
                acc_bits_ = 0;
            }
        }
    }
    void align() {
        while (acc_bits_ != 0) {
            put(0, 1);
        }
    }

    void plain(uint32_t value, uint32_t bits) { items_.push_back({item_kind::plain, value, bits}); }

    void huff(lzham::huffman_model& m, uint32_t symbol) {
        // The code is queued by value before the symbol is counted, because counting adapts the
        // model and the decoder reads this symbol with the earlier code.
        plain(m.code[symbol], m.len[symbol]);
        lzham::huffman_model_count(m, symbol);
    }

    void huge(uint32_t len) {
        const lzham::plain_field f = lzham::huge_length_field(len);
        plain(f.value, f.bits);
    }

    void rep_length(uint32_t large, uint32_t len) {
        if (len <= lzham::max_plain_match_len) {
            huff(models_.replen[large], len - lzham::min_match_len);
        } else {
            huff(models_.replen[large], lzham::replen_huge_symbol);
            huge(len);
        }
    }

    // Special symbols share the main table with full matches, so they need the same two leading
    // bits: match, not rep.
    void main_special(uint32_t symbol) {
        arith(models_.bits.is_match[state_], 1);
        arith(models_.bits.is_rep[state_], 0);
        huff(models_.main, symbol);
    }

    // Copies from the history; a distance past its start (for streams meant
    // to be rejected) copies zeros.
    void copy(uint32_t len) {
        const size_t dist = reps_.rep[0];
        for (uint32_t i = 0; i < len; ++i) {
            // Each byte is appended before the next is read, so a match may overlap itself: after
            // "ab", distance 2 and length 5 add "ababa".
            window_.push_back(dist <= window_.size() ? window_[window_.size() - dist] : 0);
        }
    }

    // Adds one to the bytes already shifted out, when low_ has wrapped past 32 bits. A run of 0xFF
    // turns to 0 and passes the carry left: 12 FF FF becomes 13 00 00.
    void carry() {
        size_t i = arith_.size() - 1;
        while (arith_[i] == 0xFF) {
            arith_[i] = 0;
            --i;
        }
        ++arith_[i];
    }

    void shift_out() {
        while (range_ < lzham::arith_top) {
            arith_.push_back(static_cast<uint8_t>(low_ >> 24));
            low_ <<= 8;
            range_ <<= 8;
        }
    }

    void arith(lzham::bit_model& p0, uint32_t bit) {
        // Keeps the probability as it was before the update, so that assemble can repeat the same
        // split.
        items_.push_back({item_kind::arith_bit, bit, p0});
        const uint32_t x = lzham::arith_split(range_, p0);
        if (bit == 0) {
            range_ = x;
        } else {
            // A 1 takes the upper part of the range, from x on. The unsigned sum being smaller
            // than before is the sign of a carry.
            const uint32_t old = low_;
            low_ += x;
            range_ -= x;
            if (low_ < old) {
                carry();
            }
        }
        lzham::bit_model_update(p0, bit);
        shift_out();
    }

    void flush_arith() {
        const uint32_t old = low_;
        // Picks a value inside the final range that holds whatever bytes follow. A range above
        // 2^25 needs one more byte (2^23 shifts once to 2^31); a smaller one needs two (2^15
        // shifts twice).
        if (range_ > (1u << 25)) {
            low_ += 1u << 24;
            range_ = 1u << 23;
        } else {
            low_ += 1u << 23;
            range_ = 1u << 15;
        }
        if (low_ < old) {
            carry();
        }
        shift_out();
        // assemble reads four start bytes without a bounds check, so a very short block is padded.
        while (arith_.size() < 4) {
            arith_.push_back(0);
        }
    }

    // Writes the block's items with the arithmetic bytes where the decoder
    // asks for them: the 4 start bytes, then a byte whenever its simulated
    // range fell below 2^24 before a bit.
    void assemble() {
        uint32_t r = 0;
        size_t k = 0;
        for (const item& it : items_) {
            switch (it.kind) {
                case item_kind::plain:
                    put(it.value, it.bits);
                    break;
                case item_kind::arith_start:
                    for (k = 0; k < 4; ++k) {
                        put(arith_[k], 8);
                    }
                    r = lzham::arith_initial_range;
                    break;
                case item_kind::arith_bit: {
                    // The encoder shifts after a bit, the decoder before the next one. Waiting
                    // until here puts the byte behind any plain or Huffman fields in between; past
                    // the end of arith_ zeros are written.
                    while (r < lzham::arith_top) {
                        put(k < arith_.size() ? arith_[k] : 0, 8);
                        ++k;
                        r <<= 8;
                    }
                    const uint32_t x = lzham::arith_split(r, static_cast<lzham::bit_model>(it.bits));
                    r = it.value == 0 ? x : r - x;
                    break;
                }
            }
        }
    }

    uint32_t dict_log2_;
    lzham::lz_models models_;
    lzham::match_history reps_;
    uint32_t state_ = 0;
    // Seed followed by all output so far, kept whole rather than as a ring, so a distance is
    // simply counted from its end.
    std::vector<uint8_t> window_;
    size_t seed_size_ = 0;
    uint32_t seed_adler_ = 1;

    std::vector<item> items_;
    uint32_t low_ = 0;
    uint32_t range_ = 0;
    std::vector<uint8_t> arith_;

    std::vector<uint8_t> out_;
    uint8_t acc_ = 0;
    uint32_t acc_bits_ = 0;
};

}  // namespace lzham_test
