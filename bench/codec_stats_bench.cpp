// Where the bytes go: for shared vectors, the reference's stored stream and
// ours for the same input at the same settings, item class by item class
// (counts, bits, lengths, distances), read back by the stream statistics
// pass. Not a timing program; it prints Markdown.
//
//     codec_stats_bench                 the tree_lsb_* vectors
//     codec_stats_bench NAME...         the named vectors
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "codec/lzham.h"
#include "codec/lzham_stream_stats.h"

namespace {

using bytes = std::vector<uint8_t>;
using lzham::item_class;
using lzham::stream_stats;

struct vector_row {
    std::string name;
    uint32_t dict_log2 = 0;
    uint32_t level = 0;
    uint32_t rate = 0;
};

std::string vector_dir()
{
    return std::string(QX_SHARED_DIR) + "/lzham-vectors/";
}

bool read_file(const std::string& path, bytes& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

std::vector<vector_row> read_manifest()
{
    std::vector<vector_row> rows;
    std::ifstream manifest(vector_dir() + "MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name, input, compressed, dict, level, rate;
        if (!std::getline(fields, name, '\t') || !std::getline(fields, input, '\t') ||
            !std::getline(fields, compressed, '\t') || !std::getline(fields, dict, '\t') ||
            !std::getline(fields, level, '\t') || !std::getline(fields, rate, '\t')) {
            continue;
        }
        rows.push_back({name, static_cast<uint32_t>(std::stoul(dict)), static_cast<uint32_t>(std::stoul(level)),
                        static_cast<uint32_t>(std::stoul(rate))});
    }
    return rows;
}

bytes compress(const vector_row& row, const bytes& input, const bytes& seed)
{
    lzham_compress_params p{};
    p.m_struct_size = sizeof(p);
    p.m_dict_size_log2 = row.dict_log2;
    p.m_level = static_cast<lzham_compress_level>(row.level);
    p.m_table_update_rate = row.rate;
    p.m_max_helper_threads = 1;
    p.m_compress_flags = 52;
    p.m_num_seed_bytes = static_cast<uint32_t>(seed.size());
    p.m_pSeed_bytes = seed.empty() ? nullptr : seed.data();
    lzham_compress_state_ptr state = lzham_compress_init(&p);
    if (state == nullptr) {
        return {};
    }
    bytes out;
    bytes chunk(65536);
    size_t pos = 0;
    for (;;) {
        size_t in_size = input.size() - pos;
        size_t out_size = chunk.size();
        const lzham_compress_status_t st =
            lzham_compress2(state, input.data() + pos, &in_size, chunk.data(), &out_size, LZHAM_FINISH);
        pos += in_size;
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(out_size));
        if (st >= LZHAM_COMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
            if (st != LZHAM_COMP_STATUS_SUCCESS) {
                out.clear();
            }
            break;
        }
    }
    lzham_compress_deinit(state);
    return out;
}

struct class_name {
    item_class c;
    const char* name;
};

constexpr class_name class_names[] = {
    {item_class::literal, "literal"},         {item_class::delta_literal, "delta literal"},
    {item_class::match, "full match"},        {item_class::rep0_single, "rep0 single byte"},
    {item_class::rep0, "rep0"},               {item_class::rep1, "rep1"},
    {item_class::rep2, "rep2"},               {item_class::rep3, "rep3"},
    {item_class::special, "end / state reset"},
};

void print_classes(const stream_stats& a, const stream_stats& b)
{
    std::printf("| item class | ref count | ours | ref bytes out | ours | ref bytes coded | ours | ref bits/item | ours |\n"
                "|---|--:|--:|--:|--:|--:|--:|--:|--:|\n");
    for (const class_name& n : class_names) {
        const lzham::item_class_stats& x = a.of(n.c);
        const lzham::item_class_stats& y = b.of(n.c);
        std::printf("| %s | %llu | %llu | %llu | %llu | %.0f | %.0f | %.2f | %.2f |\n", n.name,
                    static_cast<unsigned long long>(x.count), static_cast<unsigned long long>(y.count),
                    static_cast<unsigned long long>(x.bytes), static_cast<unsigned long long>(y.bytes), x.bits / 8,
                    y.bits / 8, x.count ? x.bits / static_cast<double>(x.count) : 0.0,
                    y.count ? y.bits / static_cast<double>(y.count) : 0.0);
    }
    std::printf("| framing | | | | | %.0f | %.0f | | |\n", a.framing_bits / 8, b.framing_bits / 8);
    std::printf("| **stream** | | | %llu | %llu | %llu | %llu | | |\n\n",
                static_cast<unsigned long long>(a.output_bytes), static_cast<unsigned long long>(b.output_bytes),
                static_cast<unsigned long long>(a.stream_bytes), static_cast<unsigned long long>(b.stream_bytes));
}

void print_match_bits(const stream_stats& a, const stream_stats& b)
{
    std::printf("| full-match bytes in | ref | ours |\n|---|--:|--:|\n");
    std::printf("| decisions | %.0f | %.0f |\n", a.match.decisions / 8, b.match.decisions / 8);
    std::printf("| MAIN symbol | %.0f | %.0f |\n", a.match.main_symbol / 8, b.match.main_symbol / 8);
    std::printf("| LARGELEN + huge | %.0f | %.0f |\n", a.match.large_length / 8, b.match.large_length / 8);
    std::printf("| distance plain bits | %.0f | %.0f |\n", a.match.distance_plain / 8, b.match.distance_plain / 8);
    std::printf("| DISTLSB | %.0f | %.0f |\n\n", a.match.distance_lsb / 8, b.match.distance_lsb / 8);
}

void print_lengths(const stream_stats& a, const stream_stats& b)
{
    std::printf("| length | match ref | ours | rep0 ref | ours | rep1-3 ref | ours |\n|---|--:|--:|--:|--:|--:|--:|\n");
    for (uint32_t k = 1; k < lzham::length_bucket_count; ++k) {
        auto reps = [k](const stream_stats& s) {
            return s.of(item_class::rep1).by_length[k] + s.of(item_class::rep2).by_length[k] +
                   s.of(item_class::rep3).by_length[k];
        };
        std::printf("| %s | %llu | %llu | %llu | %llu | %llu | %llu |\n", lzham::length_bucket_name(k),
                    static_cast<unsigned long long>(a.of(item_class::match).by_length[k]),
                    static_cast<unsigned long long>(b.of(item_class::match).by_length[k]),
                    static_cast<unsigned long long>(a.of(item_class::rep0).by_length[k]),
                    static_cast<unsigned long long>(b.of(item_class::rep0).by_length[k]),
                    static_cast<unsigned long long>(reps(a)), static_cast<unsigned long long>(reps(b)));
    }
    std::printf("\n");
}

void print_distances(const stream_stats& a, const stream_stats& b)
{
    std::printf("| full-match distance | ref | ours |\n|---|--:|--:|\n");
    for (uint32_t k = 0; k < lzham::distance_bucket_count; ++k) {
        if (a.match_distances[k] == 0 && b.match_distances[k] == 0) {
            continue;
        }
        std::printf("| %u-%u | %llu | %llu |\n", 1u << k, (2u << k) - 1,
                    static_cast<unsigned long long>(a.match_distances[k]),
                    static_cast<unsigned long long>(b.match_distances[k]));
    }
    std::printf("\n");
}

bool report(const vector_row& row)
{
    bytes input, reference, seed;
    if (!read_file(vector_dir() + row.name + ".in", input) || !read_file(vector_dir() + row.name + ".lzham", reference)) {
        std::printf("(%s: not found)\n\n", row.name.c_str());
        return false;
    }
    read_file(vector_dir() + row.name + ".seed", seed);
    const bytes ours = compress(row, input, seed);
    lzham::stream_stats_params params;
    params.dict_log2 = row.dict_log2;
    params.tables = lzham::table_update_settings_from_params(row.rate, 0, 0);
    params.seed = seed.data();
    params.seed_size = seed.size();
    stream_stats a, b;
    bytes back_a, back_b;
    const bool ok_a = lzham::collect_stream_stats(reference.data(), reference.size(), params, a, &back_a);
    const bool ok_b = lzham::collect_stream_stats(ours.data(), ours.size(), params, b, &back_b);
    std::printf("### %s (%zu bytes; dict log2 %u, level %u, rate %u): reference %zu, ours %zu, ratio %.4f\n\n",
                row.name.c_str(), input.size(), row.dict_log2, row.level, row.rate, reference.size(), ours.size(),
                static_cast<double>(ours.size()) / static_cast<double>(reference.size()));
    if (!ok_a || !ok_b || back_a != input || back_b != input) {
        std::printf("(statistics pass failed: reference %s, ours %s)\n\n", ok_a && back_a == input ? "ok" : "FAILED",
                    ok_b && back_b == input ? "ok" : "FAILED");
        return false;
    }
    print_classes(a, b);
    print_match_bits(a, b);
    print_lengths(a, b);
    print_distances(a, b);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<vector_row> rows = read_manifest();
    if (rows.empty()) {
        std::printf("(no codec vectors at %s)\n", vector_dir().c_str());
        return 0;
    }
    std::vector<std::string> wanted(argv + 1, argv + argc);
    bool ok = true;
    for (const vector_row& row : rows) {
        const bool chosen = wanted.empty() ? row.name.rfind("tree_lsb_", 0) == 0
                                           : std::find(wanted.begin(), wanted.end(), row.name) != wanted.end();
        if (chosen) {
            ok = report(row) && ok;
        }
    }
    return ok ? 0 : 1;
}
