#include "codec/common/lzham_huffman.h"

#include <algorithm>

#include "codec/common/lzham_bits.h"

namespace lzham {

namespace {

struct rate_setting {
    uint16_t max_update_interval;
    uint16_t slow_rate;
};

// Indexed by table update rate - 1.
constexpr rate_setting rate_settings[20] = {
    {4, 32},     {5, 33},     {6, 34},     {7, 35},     {8, 36},     {16, 48},    {32, 72},
    {64, 64},    {98, 80},    {128, 96},   {192, 112},  {256, 128},  {512, 160},  {1024, 192},
    {2048, 224}, {2048, 256}, {2048, 288}, {2048, 320}, {2048, 352}, {2048, 384},
};

constexpr uint32_t default_rate = 8;
constexpr uint32_t max_rate = 20;
constexpr uint32_t default_setting = 64;  // M or S given as 0
constexpr uint32_t override_mask = 0xFFFF;
constexpr uint32_t min_growth = 32;
constexpr uint32_t min_interval_symbols = 24;
constexpr uint32_t interval_symbol_slack = 6;

// Lengths after a reset, without building a tree: all frequencies are 1, so
// the codes are as flat as possible, the longer ones on the lowest symbols.
void flat_code_lengths(uint32_t n, uint8_t* len) {
    const uint32_t b = floor_log2(n);
    const uint32_t m = std::min(2 * (n - (1u << b)), n);
    std::fill_n(len, m, static_cast<uint8_t>(b + 1));
    std::fill_n(len + m, n - m, static_cast<uint8_t>(b));
}

void halve_frequencies(huffman_model& m) {
    for (uint32_t s = 0; s < m.num_symbols; ++s) {
        m.freq[s] = static_cast<uint16_t>((m.freq[s] + 1u) >> 1);
    }
}

uint32_t frequency_total(const huffman_model& m) {
    uint32_t total = 0;
    for (uint32_t s = 0; s < m.num_symbols; ++s) {
        total += m.freq[s];
    }
    return total;
}

// Stable counting sort of `n` keys on the byte at `shift`, whose values are
// below `buckets`. Keys of equal byte would make one long chain of dependent
// increments, so four quarters of the keys are counted and placed side by
// side, each after the quarters before it; the last few keys go with the last
// quarter, which they follow.
void radix_pass(const uint32_t* from, uint32_t* to, uint32_t n, uint32_t shift, uint32_t buckets) {
    constexpr uint32_t lanes = 4;
    const uint32_t quarter = n / lanes;
    std::array<std::array<uint32_t, 256>, lanes> next;
    for (std::array<uint32_t, 256>& lane : next) {
        std::fill_n(lane.begin(), buckets, 0u);
    }
    for (uint32_t i = 0; i < quarter; ++i) {
        for (uint32_t k = 0; k < lanes; ++k) {
            ++next[k][(from[k * quarter + i] >> shift) & 0xFF];
        }
    }
    for (uint32_t i = lanes * quarter; i < n; ++i) {
        ++next[lanes - 1][(from[i] >> shift) & 0xFF];
    }
    // Where each bucket starts, then where each lane starts in it: only the
    // first is a chain through the buckets.
    std::array<uint32_t, 256> start;
    for (uint32_t b = 0; b < buckets; ++b) {
        start[b] = next[0][b] + next[1][b] + next[2][b] + next[3][b];
    }
    uint32_t total = 0;
    for (uint32_t b = 0; b < buckets; ++b) {
        const uint32_t count = start[b];
        start[b] = total;
        total += count;
    }
    for (uint32_t b = 0; b < buckets; ++b) {
        const uint32_t at0 = start[b];
        const uint32_t at1 = at0 + next[0][b];
        const uint32_t at2 = at1 + next[1][b];
        const uint32_t at3 = at2 + next[2][b];
        next[0][b] = at0;
        next[1][b] = at1;
        next[2][b] = at2;
        next[3][b] = at3;
    }
    for (uint32_t i = 0; i < quarter; ++i) {
        for (uint32_t k = 0; k < lanes; ++k) {
            const uint32_t key = from[k * quarter + i];
            to[next[k][(key >> shift) & 0xFF]++] = key;
        }
    }
    for (uint32_t i = lanes * quarter; i < n; ++i) {
        to[next[lanes - 1][(from[i] >> shift) & 0xFF]++] = from[i];
    }
}

// Keys (frequency << 16 | symbol) in ascending order, in `keys` or `spare`:
// returns which. Rebuilds are frequent, so larger tables use a stable radix
// sort on the frequency, one pass per byte that is in use, over only the
// byte values that occur.
const uint32_t* sort_by_frequency(const uint16_t* freq, uint32_t n, uint32_t* keys, uint32_t* spare) {
    uint32_t highest = 0;
    uint32_t lowest = 0xFFFF;
    for (uint32_t s = 0; s < n; ++s) {
        keys[s] = (uint32_t{freq[s]} << 16) | s;
        highest |= freq[s];
        lowest = std::min<uint32_t>(lowest, freq[s]);
    }
    constexpr uint32_t small_table = 32;
    if (n <= small_table) {
        std::sort(keys, keys + n);
        return keys;
    }
    // Early rebuilds of a large table: nearly all frequencies are still the
    // lowest one. Those keys are already in order; only the few others need
    // sorting (gathered in place at the front of `keys`, behind the scan).
    uint32_t at_lowest = 0;
    for (uint32_t s = 0; s < n; ++s) {
        at_lowest += freq[s] == lowest ? 1 : 0;
    }
    constexpr uint32_t few_others = 48;
    if (n - at_lowest <= few_others) {
        uint32_t low = 0;
        uint32_t other = 0;
        for (uint32_t s = 0; s < n; ++s) {
            const uint32_t key = keys[s];
            const bool is_lowest = freq[s] == lowest;
            spare[low] = key;
            keys[other] = key;
            low += is_lowest ? 1 : 0;
            other += is_lowest ? 0 : 1;
        }
        std::sort(keys, keys + other);
        std::copy_n(keys, other, spare + low);
        return spare;
    }
    if (highest < 256) {
        radix_pass(keys, spare, n, 16, highest + 1);
        return spare;
    }
    radix_pass(keys, spare, n, 16, 256);
    radix_pass(spare, keys, n, 24, (highest >> 8) + 1);
    return keys;
}

// The two-queue Huffman construction over weights sorted ascending: leaves
// in a[0..n-2] the depths of the internal nodes, which never grow with the
// index (a[0] is the deepest, the root a[n-2] is 0).
void internal_node_depths(const uint32_t* order, uint32_t n, uint32_t* a) {
    // The merge done in place over the sorted weights: a[0..next) becomes the
    // internal nodes (queue I, front at `root`), leaves are read from `leaf`
    // on. On equal weights the leaf wins.
    for (uint32_t i = 0; i < n; ++i) {
        a[i] = order[i] >> 16;
    }
    a[0] += a[1];
    uint32_t root = 0;
    uint32_t leaf = 2;
    for (uint32_t next = 1; next + 1 < n; ++next) {
        // Queue I is never empty here, so only the leaves need a bound check.
        if (leaf >= n || a[root] < a[leaf]) {
            a[next] = a[root];
            a[root++] = next;
        } else {
            a[next] = a[leaf++];
        }
        if (leaf >= n || (root < next && a[root] < a[leaf])) {
            a[next] += a[root];
            a[root++] = next;
        } else {
            a[next] += a[leaf++];
        }
    }

    // Internal nodes now hold their parent's index: turn those into depths,
    // root (the last node made) first.
    a[n - 2] = 0;
    for (uint32_t i = n - 2; i-- > 0;) {
        a[i] = a[a[i]] + 1;
    }
}

// Leaf depths from the internal depths, handed out in increasing order from
// the most frequent symbol on: only the count per depth counts.
template <typename Length>
void assign_leaf_depths(const uint32_t* order, const uint32_t* a, uint32_t n, Length* len) {
    uint32_t available = 1;
    uint32_t depth = 0;
    int32_t internal = static_cast<int32_t>(n) - 2;
    int32_t next = static_cast<int32_t>(n) - 1;
    while (available > 0) {
        uint32_t used = 0;
        while (internal >= 0 && a[internal] == depth) {
            ++used;
            --internal;
        }
        while (available > used) {
            len[order[next--] & 0xFFFF] = static_cast<Length>(depth);
            --available;
        }
        available = 2 * used;
        ++depth;
    }
}

}  // namespace

table_update_settings table_update_settings_from_params(uint32_t table_update_rate,
                                                        uint32_t max_update_interval_override,
                                                        uint32_t slow_rate_override) {
    // Whether the overrides apply is decided on their whole 32-bit values;
    // each table then keeps their low 16 bits, and 0 there takes the rule
    // of 0. So 65536 is "override with the default", not "use the rate".
    table_update_settings s;
    if (max_update_interval_override != 0 || slow_rate_override != 0) {
        s.max_update_interval = max_update_interval_override & override_mask;
        s.slow_rate = slow_rate_override & override_mask;
        return s;
    }
    uint32_t rate = table_update_rate == 0 ? default_rate : std::min(table_update_rate, max_rate);
    s.max_update_interval = rate_settings[rate - 1].max_update_interval;
    s.slow_rate = rate_settings[rate - 1].slow_rate;
    return s;
}

void huffman_model_init(huffman_model& m, uint32_t num_symbols, const table_update_settings& settings) {
    m.num_symbols = num_symbols;
    const uint32_t max_update_interval =
        settings.max_update_interval == 0 ? default_setting : settings.max_update_interval;
    const uint32_t slow_rate = settings.slow_rate == 0 ? default_setting : settings.slow_rate;
    const uint64_t cap =
        uint64_t{std::max(min_interval_symbols, num_symbols) + interval_symbol_slack} * max_update_interval;
    m.max_interval = static_cast<uint32_t>(std::min<uint64_t>(huffman_interval_limit, cap));
    m.growth = std::max(min_growth, slow_rate);
    huffman_model_reset(m);
}

void huffman_model_reset(huffman_model& m) {
    std::fill_n(m.freq.begin(), m.num_symbols, uint16_t{1});
    flat_code_lengths(m.num_symbols, m.len.data());
    m.interval = huffman_initial_interval;
    m.countdown = huffman_initial_interval;
    if (m.keep_codes) {
        huffman_canonical_codes(m.len.data(), m.num_symbols, m.code.data());
    }
}

void huffman_model_rebuild(huffman_model& m) {
    while (frequency_total(m) >= huffman_freq_total_limit) {
        halve_frequencies(m);
    }
    huffman_build_code_lengths(m.freq.data(), m.num_symbols, m.len.data());
    const uint64_t grown = (31 + uint64_t{m.interval} * m.growth) >> 5;
    m.interval = static_cast<uint32_t>(std::min<uint64_t>(grown, m.max_interval));
    m.countdown = m.interval;
    if (m.keep_codes) {
        huffman_canonical_codes(m.len.data(), m.num_symbols, m.code.data());
    }
}

void huffman_model_reset_update_rate(huffman_model& m) {
    if (frequency_total(m) > m.num_symbols) {
        halve_frequencies(m);
    }
    m.interval = std::min(huffman_reset_rate_interval, m.interval);
    m.countdown = m.interval;
}

void huffman_tree_code_lengths(const uint16_t* freq, uint32_t n, uint32_t* len) {
    if (n < 2) {
        std::fill_n(len, n, 1u);  // not a real table; keeps the code below well defined
        return;
    }
    // Q: symbols by ascending frequency, ties by ascending symbol number.
    std::array<uint32_t, huffman_max_symbols> keys;
    std::array<uint32_t, huffman_max_symbols> spare;
    const uint32_t* order = sort_by_frequency(freq, n, keys.data(), spare.data());
    std::array<uint32_t, huffman_max_symbols> a;
    internal_node_depths(order, n, a.data());
    assign_leaf_depths(order, a.data(), n, len);
}

void huffman_limit_code_lengths(const uint32_t* len_in, uint32_t n, uint8_t* len_out) {
    std::array<uint32_t, huffman_max_code_len + 1> count{};
    for (uint32_t s = 0; s < n; ++s) {
        ++count[std::min(len_in[s], huffman_max_code_len)];
    }
    uint32_t kraft = 0;
    for (uint32_t l = 1; l <= huffman_max_code_len; ++l) {
        kraft += count[l] << (huffman_max_code_len - l);
    }
    while (kraft != (1u << huffman_max_code_len)) {
        --count[huffman_max_code_len];
        for (uint32_t l = huffman_max_code_len - 1; l > 0; --l) {
            if (count[l] != 0) {
                --count[l];
                count[l + 1] += 2;
                break;
            }
        }
        --kraft;
    }

    // P: symbols by ascending old length, ties by symbol number; the k-th
    // symbol of P takes the k-th of the new lengths in ascending order.
    std::array<uint32_t, huffman_max_symbols> order;
    for (uint32_t s = 0; s < n; ++s) {
        order[s] = (len_in[s] << 16) | s;
    }
    std::sort(order.begin(), order.begin() + n);
    uint32_t l = 1;
    for (uint32_t k = 0; k < n; ++k) {
        while (count[l] == 0) {
            ++l;
        }
        --count[l];
        len_out[order[k] & 0xFFFF] = static_cast<uint8_t>(l);
    }
}

void huffman_build_code_lengths(const uint16_t* freq, uint32_t n, uint8_t* len) {
    if (n < 2) {
        std::fill_n(len, n, uint8_t{1});
        return;
    }
    std::array<uint32_t, huffman_max_symbols> keys;
    std::array<uint32_t, huffman_max_symbols> spare;
    const uint32_t* order = sort_by_frequency(freq, n, keys.data(), spare.data());
    std::array<uint32_t, huffman_max_symbols> a;
    internal_node_depths(order, n, a.data());
    // The deepest leaf hangs below the deepest internal node.
    if (a[0] + 1 <= huffman_max_code_len) {
        assign_leaf_depths(order, a.data(), n, len);
        return;
    }
    std::array<uint32_t, huffman_max_symbols> tree_len;
    assign_leaf_depths(order, a.data(), n, tree_len.data());
    huffman_limit_code_lengths(tree_len.data(), n, len);
}

void huffman_canonical_codes(const uint8_t* len, uint32_t n, uint16_t* code) {
    std::array<uint32_t, huffman_max_code_len + 2> count{};
    for (uint32_t s = 0; s < n; ++s) {
        ++count[len[s]];
    }
    std::array<uint32_t, huffman_max_code_len + 2> next{};
    uint32_t c = 0;
    for (uint32_t l = 1; l <= huffman_max_code_len; ++l) {
        next[l] = c;
        c = (c + count[l]) << 1;
    }
    for (uint32_t s = 0; s < n; ++s) {
        code[s] = static_cast<uint16_t>(next[len[s]]++);
    }
}

}  // namespace lzham
