#include "codec/common/lzham_model.h"

namespace lzham {

namespace {

template <typename F>
void for_each_table(lz_models& m, F&& f) {
    f(m.lit);
    f(m.dlit);
    f(m.main);
    f(m.replen[0]);
    f(m.replen[1]);
    f(m.largelen[0]);
    f(m.largelen[1]);
    f(m.distlsb);
}

void reset_bit_models(lz_bit_models& b) {
    b.is_match.fill(bit_model_initial);
    b.is_rep.fill(bit_model_initial);
    b.is_rep0.fill(bit_model_initial);
    b.is_rep0_single.fill(bit_model_initial);
    b.is_rep1.fill(bit_model_initial);
    b.is_rep2.fill(bit_model_initial);
}

}  // namespace

void lz_models_init(lz_models& m, uint32_t dict_log2, const table_update_settings& settings) {
    huffman_model_init(m.lit, lit_symbols, settings);
    huffman_model_init(m.dlit, lit_symbols, settings);
    huffman_model_init(m.main, main_symbols(dict_log2), settings);
    for (huffman_model& t : m.replen) {
        huffman_model_init(t, replen_symbols, settings);
    }
    for (huffman_model& t : m.largelen) {
        huffman_model_init(t, largelen_symbols, settings);
    }
    huffman_model_init(m.distlsb, distlsb_symbols, settings);
    reset_bit_models(m.bits);
}

void lz_models_reset_all(lz_models& m) {
    for_each_table(m, [](huffman_model& t) { huffman_model_reset(t); });
    reset_bit_models(m.bits);
}

void lz_models_reset_update_rate(lz_models& m) {
    for_each_table(m, [](huffman_model& t) { huffman_model_reset_update_rate(t); });
}

void lz_models_apply_flush(lz_models& m, uint32_t flush) {
    if (flush == flush_reset_update_rate) {
        lz_models_reset_update_rate(m);
    } else if (flush == flush_reset_all) {
        lz_models_reset_all(m);
    }
}

}  // namespace lzham
