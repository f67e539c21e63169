#include "codec/decompress/lzham_decompress.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "codec/common/lzham_adler32.h"
#include "codec/common/lzham_check.h"
#include "codec/common/lzham_zlib_header.h"
#include "codec/decompress/lzham_bitreader.h"
#include "codec/decompress/lzham_decompress_window.h"

namespace lzham {

namespace {

enum class run_stop {
    go_on,        // the step is complete
    need_input,   // fewer bytes at hand than a step may need
    output_full,  // the ring holds as much undelivered output as it may
    done,         // the end block has been read
    failed,       // d.failure says why
};

#define LZHAM_ALWAYS_INLINE inline __attribute__((always_inline))
#define LZHAM_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))

// ---- Symbol level ----------------------------------------------------------

struct arith_decoder {
    uint32_t value;
    uint32_t range;
};

// Decodes one bit, taking a renormalisation byte from the reader's buffer
// (which holds it: at least 8 bits are buffered). Renormalises lazily, right
// before the bit. One byte always suffices: a decode leaves at least 31/2048
// of a range that was at least 2^24.
LZHAM_ALWAYS_INLINE uint32_t decode_bit(bit_reader& r, arith_decoder& a, bit_model& p0) {
    if (a.range < arith_top) {
        LZHAM_CHECK(r.count >= 8);
        a.value = (a.value << 8) | bitreader_get_buffered(r, 8);
        a.range <<= 8;
        LZHAM_CHECK(a.range >= arith_top);
    }
    const uint32_t split = arith_split(a.range, p0);
    if (a.value < split) {
        a.range = split;
        bit_model_update(p0, 0);
        return 0;
    }
    a.value -= split;
    a.range -= split;
    bit_model_update(p0, 1);
    return 1;
}

// Symbols an item read while it may still be undone, counted in their tables
// only once it is taken. An item reads each table at most once, so counting
// late decodes the item the same.
struct deferred_counts {
    std::array<huffman_model*, 3> model;
    std::array<huffman_decoder*, 3> decoder;
    std::array<uint32_t, 3> symbol;
    uint32_t size = 0;
};

void count_symbol(huffman_model& m, huffman_decoder& dec, uint32_t symbol) {
    if (huffman_model_count(m, symbol)) [[unlikely]] {
        huffman_decoder_invalidate(dec, false);
    }
}

void count_deferred(deferred_counts& later) {
    for (uint32_t i = 0; i < later.size; ++i) {
        count_symbol(*later.model[i], *later.decoder[i], later.symbol[i]);
    }
    later.size = 0;
}

template <bool Tail>
LZHAM_ALWAYS_INLINE uint32_t decode_symbol_buffered(bit_reader& r, huffman_model& m, huffman_decoder& dec,
                                                    deferred_counts& later) {
    const uint32_t symbol = huffman_decode_buffered(r, dec, m);
    if constexpr (Tail) {
        LZHAM_CHECK(later.size < later.symbol.size());
        later.model[later.size] = &m;
        later.decoder[later.size] = &dec;
        later.symbol[later.size] = symbol;
        ++later.size;
    } else {
        count_symbol(m, dec, symbol);
    }
    return symbol;
}

LZHAM_ALWAYS_INLINE uint32_t decode_huge_length(bit_reader& r) {
    uint32_t k = 0;
    while (k < 3 && bitreader_get(r, 1) != 0) {
        ++k;
    }
    return huge_length_ranges[k].first_len + bitreader_get(r, huge_length_ranges[k].value_bits);
}

// How the extra value of each position slot is sent: plain high bits, and
// whether the low 4 bits come from DISTLSB.
struct slot_coding {
    uint8_t plain_bits;
    uint8_t uses_distlsb;
};

constexpr std::array<slot_coding, max_position_slots> make_slot_codings() {
    std::array<slot_coding, max_position_slots> t{};
    for (uint32_t s = 0; s < max_position_slots; ++s) {
        const uint32_t extra = position_slots.extra_bits[s];
        const bool lsb = extra >= min_distlsb_extra_bits;
        t[s].plain_bits = static_cast<uint8_t>(!lsb ? extra : (extra > distlsb_bits ? extra - distlsb_bits : 0));
        t[s].uses_distlsb = lsb ? 1 : 0;
    }
    return t;
}
constexpr std::array<slot_coding, max_position_slots> slot_codings = make_slot_codings();

// The most a distance takes: 21 plain bits and a DISTLSB code.
constexpr uint32_t max_distance_bits = max_distance_extra_bits - distlsb_bits + huffman_max_code_len;

template <bool Tail>
LZHAM_ALWAYS_INLINE uint32_t decode_distance(bit_reader& r, lz_models& m, lz_decoders& dec, uint32_t slot,
                                             deferred_counts& later) {
    LZHAM_CHECK(r.count >= max_distance_bits);
    const slot_coding coding = slot_codings[slot];
    uint32_t x = bitreader_get_buffered(r, coding.plain_bits);
    if (coding.uses_distlsb != 0) {
        x = (x << distlsb_bits) + decode_symbol_buffered<Tail>(r, m.distlsb, dec.distlsb, later);
    }
    return position_slots.base[slot] + x;
}

// A REPLEN symbol as a length, reading the huge code if it says so.
LZHAM_ALWAYS_INLINE uint32_t rep_length(bit_reader& r, uint32_t symbol) {
    if (symbol < replen_huge_symbol) [[likely]] {
        return symbol + min_match_len;
    }
    return decode_huge_length(r);
}

// After the models were reset: each table is built when first used.
void invalidate_all_decoders(decompressor& d) {
    lz_decoders& dec = d.decoders;
    for (huffman_decoder* t : {&dec.lit, &dec.dlit, &dec.main, &dec.replen[0], &dec.replen[1], &dec.largelen[0],
                               &dec.largelen[1], &dec.distlsb}) {
        huffman_decoder_invalidate(*t, true);
    }
}

void apply_flush(decompressor& d, uint32_t flush) {
    lz_models_apply_flush(d.models, flush);
    if (flush == flush_reset_all) {
        invalidate_all_decoders(d);
    }
}

run_stop fail(decompressor& d, lzham_decompress_status_t status) {
    d.failure = status;
    return run_stop::failed;
}

// ---- Adler-32 of the output -------------------------------------------------

bool computes_adler(const decompressor& d) { return (d.flags & LZHAM_DECOMP_FLAG_COMPUTE_ADLER32) != 0; }

// Sums the output bytes not yet summed; they all are still in the window.
void sum_unsummed_output(decompressor& d) {
    if (!computes_adler(d)) {
        return;
    }
    decoder_window& w = d.window;
    size_t left = static_cast<size_t>(d.total_out - d.adler_done);
    if (d.unbuffered) {
        d.adler = adler32_update(d.adler, w.data + d.adler_done, left);
    } else {
        size_t from = (w.pos - left) & (w.size - 1);
        while (left > 0) {
            const size_t run = std::min(left, w.size - from);
            d.adler = adler32_update(d.adler, w.data + from, run);
            from = (from + run) & (w.size - 1);
            left -= run;
        }
    }
    d.adler_done = d.total_out;
}

// ---- Block headers ----------------------------------------------------------

// On the last bytes of a call's input (`tail`) a step may have read past
// them: then it is undone, back to `start`, to be taken again with more input.
// Each step asks this after its reads and before it acts on what it read.
bool step_incomplete(bool tail, bit_reader& r, const bit_reader& start) {
    if (!tail || !bitreader_overran(r)) {
        return false;
    }
    r = start;
    return true;
}

run_stop read_zlib_header(decompressor& d, bit_reader& r, bool tail) {
    const bit_reader start = r;
    zlib_header h;
    h.cmf = static_cast<uint8_t>(bitreader_get(r, 8));
    h.flg = static_cast<uint8_t>(bitreader_get(r, 8));
    if (step_incomplete(tail, r, start)) {
        return run_stop::need_input;
    }
    if (!zlib_header_valid(h)) {
        return fail(d, LZHAM_DECOMP_STATUS_FAILED_BAD_ZLIB_HEADER);
    }
    if (zlib_header_has_seed(h)) {
        if (d.seed_size == 0) {
            return fail(d, LZHAM_DECOMP_STATUS_FAILED_NEED_SEED_BYTES);
        }
        const uint32_t seed_adler = bitreader_get(r, 32);
        if (step_incomplete(tail, r, start)) {
            return run_stop::need_input;
        }
        if (seed_adler != d.seed_adler) {
            return fail(d, LZHAM_DECOMP_STATUS_FAILED_BAD_SEED_BYTES);
        }
    }
    d.phase = decoder_phase::block_start;
    return run_stop::go_on;
}

run_stop read_block_header(decompressor& d, bit_reader& r, bool tail) {
    const bit_reader start = r;
    switch (bitreader_get(r, block_type_bits)) {
        case block_sync: {
            const uint32_t flush = bitreader_get(r, flush_type_bits);
            bitreader_align(r);
            const uint32_t zeros = bitreader_get(r, 16);
            const uint32_t ones = bitreader_get(r, 16);
            if (step_incomplete(tail, r, start)) {
                return run_stop::need_input;
            }
            if (zeros != sync_word_zero || ones != sync_word_ones) {
                return fail(d, LZHAM_DECOMP_STATUS_FAILED_BAD_SYNC_BLOCK);
            }
            apply_flush(d, flush);
            break;
        }
        case block_compressed: {
            const uint32_t arith_value = bitreader_get(r, 32);
            const uint32_t flush = bitreader_get(r, flush_type_bits);
            if (step_incomplete(tail, r, start)) {
                return run_stop::need_input;
            }
            d.arith_value = arith_value;
            d.arith_range = arith_initial_range;
            apply_flush(d, flush);
            match_history_reset(d.history);
            d.state = 0;
            d.phase = decoder_phase::compressed_items;
            break;
        }
        case block_raw: {
            const uint32_t length_minus_1 = bitreader_get(r, raw_length_bits);
            const uint32_t check = bitreader_get(r, raw_check_bits);
            if (step_incomplete(tail, r, start)) {
                return run_stop::need_input;
            }
            if (check != raw_length_check(length_minus_1)) {
                return fail(d, LZHAM_DECOMP_STATUS_FAILED_BAD_RAW_BLOCK);
            }
            bitreader_align(r);
            d.raw_remaining = length_minus_1 + 1;
            d.phase = decoder_phase::raw_data;
            break;
        }
        default: {  // end of stream
            bitreader_align(r);
            const uint32_t stored_adler = bitreader_get(r, 32);
            if (step_incomplete(tail, r, start)) {
                return run_stop::need_input;
            }
            d.stored_adler = stored_adler;
            sum_unsummed_output(d);
            if (computes_adler(d) && d.adler != d.stored_adler) {
                return fail(d, LZHAM_DECOMP_STATUS_FAILED_ADLER32);
            }
            d.phase = decoder_phase::done;
            break;
        }
    }
    return run_stop::go_on;
}

// ---- Raw block data -----------------------------------------------------------

template <bool Ring>
run_stop copy_raw_data(decompressor& d, bit_reader& r, bool final) {
    decoder_window& w = d.window;
    bitreader_unread_whole_bytes(r);  // aligned: nothing stays in the buffer
    while (d.raw_remaining > 0) {
        const size_t space = Ring ? std::min(w.size - w.pending, w.size - w.pos) : w.size - w.pos;
        if (space == 0) {
            return Ring ? run_stop::output_full : fail(d, LZHAM_DECOMP_STATUS_FAILED_DEST_BUF_TOO_SMALL);
        }
        const size_t avail = static_cast<size_t>(r.end - r.next);
        if (avail == 0) {
            return final ? fail(d, LZHAM_DECOMP_STATUS_FAILED_EXPECTED_MORE_RAW_BYTES) : run_stop::need_input;
        }
        const size_t n = std::min({size_t{d.raw_remaining}, space, avail});
        std::memcpy(w.data + w.pos, r.next, n);
        r.next += n;
        d.raw_remaining -= static_cast<uint32_t>(n);
        d.total_out += n;
        w.history += n;
        if constexpr (Ring) {
            w.pos = (w.pos + n) & (w.size - 1);
            w.pending += n;
        } else {
            w.pos += n;
        }
    }
    d.phase = decoder_phase::block_start;
    return run_stop::go_on;
}

// ---- Compressed block items -----------------------------------------------------

// Continues a match the ring had no room for.
run_stop continue_ring_match(decompressor& d) {
    decoder_window& w = d.window;
    const size_t n = std::min<size_t>(d.match_remaining, w.size - w.pending);
    copy_match_ring(w.data, w.size, w.pos, d.match_dist, n);
    w.pos = (w.pos + n) & (w.size - 1);
    w.pending += n;
    w.history += n;
    d.total_out += n;
    d.match_remaining -= static_cast<uint32_t>(n);
    return d.match_remaining > 0 ? run_stop::output_full : run_stop::go_on;
}

// The item's starting point, to undo an item that ran past the input.
struct item_start {
    bit_reader reader;
    arith_decoder arith;
    uint32_t state;
    match_history reps;
    lz_bit_models bits;
};

// Decodes items until the end of the block or a reason to stop. Everything
// the loop touches per item lives in locals and is stored back on the way out.
//
// Tail: the input has fewer bytes left than a step may need, and more input
// may follow. Each item is then taken only if it lies whole in the input;
// its table counts wait until then, and it is undone if it read past the end
// (nothing is written before that is known). Otherwise, on the last bytes of
// the input, the loop returns go_on to be called again in tail mode.
template <bool Ring, bool Tail>
run_stop decode_items(decompressor& d, bit_reader& reader, bool final, size_t want) {
    // A copy whose address never leaves this function, so that the reader
    // stays in registers across the output stores.
    bit_reader r = reader;
    lz_models& m = d.models;
    lz_decoders& dec = d.decoders;
    decoder_window& w = d.window;
    uint8_t* const out = w.data;
    const size_t size = w.size;
    const size_t mask = size - 1;
    size_t pos = w.pos;
    size_t pending = w.pending;
    uint64_t history = w.history;
    arith_decoder a{d.arith_value, d.arith_range};
    uint32_t state = d.state;
    match_history reps = d.history;
    run_stop stop = run_stop::go_on;
    deferred_counts later;
    item_start start;

    // Called where an item has read all it needs and before it acts on it.
    auto incomplete = [&]() LZHAM_ALWAYS_INLINE_LAMBDA {
        if constexpr (Tail) {
            if (bitreader_overran(r)) {
                r = start.reader;
                a = start.arith;
                state = start.state;
                reps = start.reps;
                m.bits = start.bits;
                later.size = 0;
                stop = run_stop::need_input;
                return true;
            }
            count_deferred(later);
        }
        return false;
    };

    for (;;) {
        // Every path below needs at most 56 bits before its next refill.
        if (!Tail && r.end - r.next >= static_cast<ptrdiff_t>(decoder_step_input)) [[likely]] {
            bitreader_refill_fast(r);
        } else {
            if (!Tail && !final && bitreader_bytes_left(r) < decoder_step_input) {
                break;  // on in tail mode
            }
            if (final && bitreader_overran(r)) {
                stop = fail(d, LZHAM_DECOMP_STATUS_FAILED_EXPECTED_MORE_RAW_BYTES);
                break;
            }
            bitreader_refill(r);
        }
        if constexpr (Ring) {
            if (pending >= want) {
                stop = run_stop::output_full;
                break;
            }
        }
        if constexpr (Tail) {
            start = {r, a, state, reps, m.bits};
        }
        if (decode_bit(r, a, m.bits.is_match[state]) == 0) {
            uint32_t c;
            if (state < first_match_state) {
                c = decode_symbol_buffered<Tail>(r, m.lit, dec.lit, later);
            } else {
                const size_t from = Ring ? (pos - reps.rep[0]) & mask : pos - reps.rep[0];
                c = decode_symbol_buffered<Tail>(r, m.dlit, dec.dlit, later) ^ out[from];
            }
            if (incomplete()) {
                break;
            }
            if (!Ring && pos == size) [[unlikely]] {
                stop = fail(d, LZHAM_DECOMP_STATUS_FAILED_DEST_BUF_TOO_SMALL);
                break;
            }
            out[pos] = static_cast<uint8_t>(c);
            pos = Ring ? (pos + 1) & mask : pos + 1;
            if constexpr (Ring) {
                ++history;
                ++pending;
            }
            state = state_after_literal(state);
            continue;
        }

        uint32_t len;
        const uint32_t large = is_match_state(state) ? 1 : 0;
        if (decode_bit(r, a, m.bits.is_rep[state]) == 0) {
            const uint32_t symbol = decode_symbol_buffered<Tail>(r, m.main, dec.main, later);
            if (symbol < main_symbol_first_match) [[unlikely]] {
                if (symbol == main_symbol_end_of_block) {
                    bitreader_align(r);
                }
                if (incomplete()) {
                    break;
                }
                match_history_reset(reps);
                state = 0;
                if (symbol == main_symbol_end_of_block) {
                    d.phase = decoder_phase::block_start;
                    stop = run_stop::go_on;
                    break;
                }
                continue;  // partial state reset
            }
            const uint32_t len_class = main_symbol_len_class(symbol);
            if (len_class < len_class_large) {
                len = len_class + min_match_len;
            } else {
                const uint32_t e = decode_symbol_buffered<Tail>(r, m.largelen[large], dec.largelen[large], later);
                len = e + min_large_match_len;
                if (e == largelen_huge_symbol) [[unlikely]] {
                    len = decode_huge_length(r);
                }
            }
            bitreader_ensure(r, max_distance_bits);
            match_history_push(reps, decode_distance<Tail>(r, m, dec, main_symbol_slot(symbol), later));
            state = state_after_full_match(state);
        } else if (decode_bit(r, a, m.bits.is_rep0[state]) != 0) {
            if (decode_bit(r, a, m.bits.is_rep0_single[state]) != 0) {
                len = 1;
                state = state_after_rep0_single(state);
            } else {
                len = rep_length(r, decode_symbol_buffered<Tail>(r, m.replen[large], dec.replen[large], later));
                state = state_after_rep(state);
            }
        } else {
            len = rep_length(r, decode_symbol_buffered<Tail>(r, m.replen[large], dec.replen[large], later));
            bitreader_ensure(r, 16);
            if (decode_bit(r, a, m.bits.is_rep1[state]) != 0) {
                match_history_use(reps, 1);
            } else if (decode_bit(r, a, m.bits.is_rep2[state]) != 0) {
                match_history_use(reps, 2);
            } else {
                match_history_use(reps, 3);
            }
            state = state_after_rep(state);
        }
        if (incomplete()) {
            break;
        }

        const uint32_t dist = reps.rep[0];
        // A flat window holds no seed bytes: its history is its fill.
        if (dist > (Ring ? history : pos)) [[unlikely]] {
            stop = fail(d, LZHAM_DECOMP_STATUS_FAILED_BAD_CODE);
            break;
        }
        if constexpr (Ring) {
            if (history + len + copy_match_overwrite_slack <= size) [[likely]] {
                // The ring has not filled up yet: the bytes after the match
                // were never written, so whole chunks may run over its end.
                copy_match_overwriting(out + pos, dist, len);
                pos += len;
                pending += len;
                history += len;
                continue;
            }
            const size_t n = std::min<size_t>(len, size - pending);
            copy_match_ring(out, size, pos, dist, n);
            pos = (pos + n) & mask;
            pending += n;
            history += n;
            if (n < len) {
                d.match_remaining = static_cast<uint32_t>(len - n);
                d.match_dist = dist;
                stop = run_stop::output_full;
                break;
            }
        } else {
            const size_t room = size - pos;
            if (room >= len + copy_match_overwrite_slack) [[likely]] {
                copy_match_overwriting(out + pos, dist, len);
            } else if (len <= room) {
                copy_match_exact(out + pos, dist, len);
            } else {
                stop = fail(d, LZHAM_DECOMP_STATUS_FAILED_DEST_BUF_TOO_SMALL);
                break;
            }
            pos += len;
        }
    }

    reader = r;
    if constexpr (Ring) {
        d.total_out += history - w.history;
    } else {
        d.total_out += pos - w.pos;
        history = pos;
    }
    w.pos = pos;
    w.pending = pending;
    w.history = history;
    d.arith_value = a.value;
    d.arith_range = a.range;
    d.state = state;
    d.history = reps;
    return stop;
}

// ---- The step loop ---------------------------------------------------------------

template <bool Ring>
run_stop run_steps(decompressor& d, bit_reader& r, bool final, size_t want) {
    for (;;) {
        if (d.phase == decoder_phase::done) {
            return run_stop::done;
        }
        if constexpr (Ring) {
            if (d.match_remaining > 0 && continue_ring_match(d) == run_stop::output_full) {
                return run_stop::output_full;
            }
            if (d.window.pending >= want) {
                return run_stop::output_full;
            }
        }
        run_stop stop;
        if (d.phase == decoder_phase::raw_data) {
            stop = copy_raw_data<Ring>(d, r, final);
        } else {
            const bool tail = !final && bitreader_bytes_left(r) < decoder_step_input;
            if (final && bitreader_overran(r)) {
                return fail(d, LZHAM_DECOMP_STATUS_FAILED_EXPECTED_MORE_RAW_BYTES);
            }
            switch (d.phase) {
                case decoder_phase::zlib_header:
                    stop = read_zlib_header(d, r, tail);
                    break;
                case decoder_phase::block_start:
                    stop = read_block_header(d, r, tail);
                    break;
                default:
                    stop = tail ? decode_items<Ring, true>(d, r, final, want)
                                : decode_items<Ring, false>(d, r, final, want);
                    break;
            }
        }
        if (stop == run_stop::failed && bitreader_overran(r)) {
            // Whatever went wrong was read from past the end of the input.
            d.failure = LZHAM_DECOMP_STATUS_FAILED_EXPECTED_MORE_RAW_BYTES;
        }
        if (stop != run_stop::go_on) {
            return stop;
        }
    }
}

}  // namespace

lzham_decompress_status_t decompressor_init(decompressor& d, const lzham_decompress_params& params) {
    if (params.m_struct_size != sizeof(lzham_decompress_params) || params.m_dict_size_log2 < min_dict_log2 ||
        params.m_dict_size_log2 > max_dict_log2) {
        return LZHAM_DECOMP_STATUS_INVALID_PARAMETER;
    }
    const size_t dict_size = size_t{1} << params.m_dict_size_log2;
    const bool unbuffered = (params.m_decompress_flags & LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED) != 0;
    const bool has_seed = params.m_num_seed_bytes > 0;
    // Seed bytes need a window of the decoder's own to live in.
    if ((has_seed && params.m_pSeed_bytes == nullptr) || params.m_num_seed_bytes > dict_size ||
        (has_seed && unbuffered)) {
        return LZHAM_DECOMP_STATUS_INVALID_PARAMETER;
    }

    // A ring from an earlier stream is kept (also through unbuffered
    // streams) and used when it is large enough.
    decoder_window& w = d.window;
    std::unique_ptr<uint8_t[], codec_free_deleter> ring = std::move(w.ring);
    size_t ring_capacity = w.ring_capacity;
    if (!unbuffered && ring_capacity < dict_size) {
        // Left uninitialised: no distance may reach beyond the bytes written.
        std::unique_ptr<uint8_t[], codec_free_deleter> larger(static_cast<uint8_t*>(codec_alloc(dict_size)));
        if (!larger) {
            w.ring = std::move(ring);
            return LZHAM_DECOMP_STATUS_FAILED_INITIALIZING;
        }
        ring = std::move(larger);
        ring_capacity = dict_size;
    }
    d.~decompressor();
    new (&d) decompressor;  // the look-up tables are built below, not cleared
    w.ring = std::move(ring);
    w.ring_capacity = ring_capacity;

    d.dict_log2 = params.m_dict_size_log2;
    d.flags = params.m_decompress_flags;
    d.unbuffered = unbuffered;
    d.seed_size = params.m_num_seed_bytes;
    const auto* seed = static_cast<const uint8_t*>(params.m_pSeed_bytes);
    d.seed_adler = adler32_update(adler32_initial, seed, d.seed_size);

    // Decoding needs only the code lengths of the tables.
    for (huffman_model* t : {&d.models.lit, &d.models.dlit, &d.models.main, &d.models.replen[0], &d.models.replen[1],
                             &d.models.largelen[0], &d.models.largelen[1], &d.models.distlsb}) {
        t->keep_codes = false;
    }
    lz_models_init(d.models, d.dict_log2,
                   table_update_settings_from_params(params.m_table_update_rate, params.m_table_max_update_interval,
                                                     params.m_table_update_interval_slow_rate));
    invalidate_all_decoders(d);

    if (!unbuffered) {
        w.data = w.ring.get();
        w.size = dict_size;
        if (has_seed) {
            std::memcpy(w.data, seed, d.seed_size);
        }
        w.pos = d.seed_size & (dict_size - 1);
        w.history = d.seed_size;
    }
    d.phase =
        (d.flags & LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM) != 0 ? decoder_phase::zlib_header : decoder_phase::block_start;
    return LZHAM_DECOMP_STATUS_NOT_FINISHED;
}

namespace {

// Hands undelivered ring bytes to the caller, summing them on the way.
void deliver_ring_output(decompressor& d, uint8_t* out, size_t out_avail, size_t& out_pos) {
    decoder_window& w = d.window;
    while (w.pending > 0 && out_pos < out_avail) {
        const size_t start = (w.pos - w.pending) & (w.size - 1);
        const size_t n = std::min({w.pending, out_avail - out_pos, w.size - start});
        std::memcpy(out + out_pos, w.data + start, n);
        if (computes_adler(d) && d.adler_done == d.total_out - w.pending) {
            d.adler = adler32_update(d.adler, w.data + start, n);
            d.adler_done += n;
        }
        out_pos += n;
        w.pending -= n;
    }
}

// Points the flat window at the caller's buffer. Every call passes the
// first call's buffer again, whole, or else its rest (the pointer advanced
// by the bytes produced so far); false for anything else.
bool attach_unbuffered_output(decompressor& d, uint8_t* out, size_t out_avail) {
    if (d.unbuffered_base == nullptr) {
        d.unbuffered_base = out;
        d.unbuffered_size = out_avail;
    }
    const size_t produced = static_cast<size_t>(d.total_out);
    if (out == d.unbuffered_base && out_avail == d.unbuffered_size) {
        d.window.size = out_avail;
    } else if (out == d.unbuffered_base + produced) {
        d.window.size = produced + out_avail;
    } else {
        return false;
    }
    d.window.data = d.unbuffered_base;
    return true;
}

}  // namespace

lzham_decompress_status_t decompressor_run(decompressor& d, const uint8_t* in, size_t* in_size, uint8_t* out,
                                           size_t* out_size, bool no_more_input) {
    const size_t in_avail = *in_size;
    const size_t out_avail = *out_size;
    *in_size = 0;
    *out_size = 0;
    if (d.failure >= LZHAM_DECOMP_STATUS_FIRST_FAILURE_CODE) {
        return d.failure;
    }
    if ((in_avail > 0 && in == nullptr) || (out_avail > 0 && out == nullptr)) {
        return LZHAM_DECOMP_STATUS_INVALID_PARAMETER;
    }
    // A finished stream writes nothing, whatever buffer comes with the call.
    if (d.unbuffered && d.phase != decoder_phase::done && !attach_unbuffered_output(d, out, out_avail)) {
        return LZHAM_DECOMP_STATUS_INVALID_PARAMETER;
    }
    decoder_window& w = d.window;
    const uint64_t total_out_before = d.total_out;
    // Bytes carried over from an earlier call are not in this call's input,
    // so they can never be read in place from it.
    d.carry_from_call = 0;
    size_t in_pos = 0;
    size_t out_pos = 0;
    bool input_exhausted = false;
    lzham_decompress_status_t status;
    for (;;) {
        if (!d.unbuffered) {
            deliver_ring_output(d, out, out_avail, out_pos);
        }
        const bool output_waiting = !d.unbuffered && w.pending > 0;
        if (d.phase == decoder_phase::done) {
            // Through the ring, the call that hands out the last bytes says
            // NOT_FINISHED and the next one SUCCESS, as callers of the
            // format's API expect; into the caller's buffer the end is told
            // at once.
            if (output_waiting) {
                status = LZHAM_DECOMP_STATUS_HAS_MORE_OUTPUT;
            } else if (!d.unbuffered && out_pos > 0) {
                status = LZHAM_DECOMP_STATUS_NOT_FINISHED;
            } else {
                status = LZHAM_DECOMP_STATUS_SUCCESS;
            }
            break;
        }
        if (output_waiting && out_pos == out_avail) {
            status = LZHAM_DECOMP_STATUS_HAS_MORE_OUTPUT;
            break;
        }
        if (input_exhausted) {
            status = LZHAM_DECOMP_STATUS_NEEDS_MORE_INPUT;
            break;
        }

        // Decode from the carried-over bytes, topped up, or straight from the
        // caller's input.
        const bool carried = d.carry_size > 0;
        const uint8_t* src;
        size_t src_size;
        bool src_final;
        if (carried) {
            const size_t take = std::min(decoder_carry_capacity - d.carry_size, in_avail - in_pos);
            if (take > 0) {
                std::memcpy(d.carry.data() + d.carry_size, in + in_pos, take);
            }
            d.carry_size += take;
            d.carry_from_call += take;
            in_pos += take;
            src = d.carry.data();
            src_size = d.carry_size;
            src_final = no_more_input && in_pos == in_avail;
        } else {
            src = in + in_pos;
            src_size = in_avail - in_pos;
            src_final = no_more_input;
        }
        const size_t want = std::min(w.size, std::max<size_t>(out_avail - out_pos, 1));
        bit_reader r;
        r.next = src;
        r.end = src + src_size;
        r.buf = d.bit_buf;
        r.count = d.bit_count;
        const run_stop stop =
            d.unbuffered ? run_steps<false>(d, r, src_final, want) : run_steps<true>(d, r, src_final, want);
        bitreader_unread_whole_bytes(r);
        d.bit_buf = r.buf;
        d.bit_count = r.count;
        const size_t consumed = static_cast<size_t>(r.next - src);

        if (carried) {
            const size_t left = d.carry_size - consumed;
            std::memmove(d.carry.data(), d.carry.data() + consumed, left);
            d.carry_size = left;
            d.carry_from_call = std::min(d.carry_from_call, left);
        } else {
            in_pos += consumed;
        }
        if (stop == run_stop::failed) {
            status = d.failure;
            break;
        }
        if (stop != run_stop::need_input) {
            continue;
        }
        if (carried && in_pos < in_avail && d.carry_size <= d.carry_from_call) {
            // The rest of the carry is the caller's input: read it in place.
            in_pos -= d.carry_size;
            d.carry_size = 0;
            d.carry_from_call = 0;
        } else if (carried && in_pos < in_avail) {
            continue;  // top the carry up again
        } else {
            if (!carried) {
                d.carry_size = in_avail - in_pos;
                d.carry_from_call = d.carry_size;
                if (d.carry_size > 0) {
                    std::memcpy(d.carry.data(), in + in_pos, d.carry_size);
                }
                in_pos = in_avail;
            }
            input_exhausted = true;
        }
    }
    *in_size = in_pos;
    *out_size = d.unbuffered ? static_cast<size_t>(d.total_out - total_out_before) : out_pos;
    return status;
}

uint32_t decompressor_adler32(const decompressor& d) { return computes_adler(d) ? d.adler : d.stored_adler; }

void lz_decoders_build(lz_decoders& dec, const lz_models& m) {
    huffman_decoder_build(dec.lit, m.lit);
    huffman_decoder_build(dec.dlit, m.dlit);
    huffman_decoder_build(dec.main, m.main);
    for (int i = 0; i < 2; ++i) {
        huffman_decoder_build(dec.replen[i], m.replen[i]);
        huffman_decoder_build(dec.largelen[i], m.largelen[i]);
    }
    huffman_decoder_build(dec.distlsb, m.distlsb);
}

}  // namespace lzham
