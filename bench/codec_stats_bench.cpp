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
#include <string>
#include <vector>

#include "bench/benchcompress.h"
#include "bench/codec_stream_stats.h"
#include "codec/lzham.h"
#include "tests/support/codecvectors.h"

namespace {

using bytes = std::vector<uint8_t>;
using lzham::item_class;
using lzham::stream_stats;

// The values are matched by position, so their order must follow the fields of codecsettings:
// dictionary size, level, rate.
codecsettings settingsof(const qxtest::codecvector& row) { return {row.dictlog2, row.level, row.tableupdaterate}; }

struct classname {
    item_class c;
    const char* name;
};

// The table of classes prints its rows in this order. A class missing here would be missing from
// the output too.
constexpr classname classnames[] = {
    {item_class::literal, "literal"},
    {item_class::delta_literal, "delta literal"},
    {item_class::match, "full match"},
    {item_class::rep0_single, "rep0 single byte"},
    {item_class::rep0, "rep0"},
    {item_class::rep1, "rep1"},
    {item_class::rep2, "rep2"},
    {item_class::rep3, "rep3"},
    {item_class::special, "end / state reset"},
};

// As in the other print functions, a is the reference and b is ours. Each pair of columns shows
// the same figure for both, so a row can be compared directly.
void printclasses(const stream_stats& a, const stream_stats& b) {
    std::printf(
        "| item class | ref count | ours | ref bytes out | ours | ref bytes coded | ours | ref bits/item | ours |\n"
        "|---|--:|--:|--:|--:|--:|--:|--:|--:|\n");
    for (const classname& n : classnames) {
        const lzham::item_class_stats& x = a.of(n.c);
        const lzham::item_class_stats& y = b.of(n.c);
        // Bits are held as a floating-point number and divided by 8 for the byte columns. A class
        // with 250 items in 1600 bits shows 200 bytes and 6.40 bits per item; a class with no
        // items shows 0.00, which avoids dividing by zero.
        std::printf("| %s | %llu | %llu | %llu | %llu | %.0f | %.0f | %.2f | %.2f |\n", n.name,
                    static_cast<unsigned long long>(x.count), static_cast<unsigned long long>(y.count),
                    static_cast<unsigned long long>(x.bytes), static_cast<unsigned long long>(y.bytes), x.bits / 8,
                    y.bits / 8, x.count ? x.bits / static_cast<double>(x.count) : 0.0,
                    y.count ? y.bits / static_cast<double>(y.count) : 0.0);
    }
    // Framing bits are kept apart from the item classes, so they get a row of their own above the
    // stream totals.
    std::printf("| framing | | | | | %.0f | %.0f | | |\n", a.framing_bits / 8, b.framing_bits / 8);
    std::printf("| **stream** | | | %llu | %llu | %llu | %llu | | |\n\n",
                static_cast<unsigned long long>(a.output_bytes), static_cast<unsigned long long>(b.output_bytes),
                static_cast<unsigned long long>(a.stream_bytes), static_cast<unsigned long long>(b.stream_bytes));
}

// Splits the cost of full matches by the part of the code that spent it, in bytes. It shows
// whether a difference in the full match row comes from lengths, distances or decisions.
void printmatchbits(const stream_stats& a, const stream_stats& b) {
    std::printf("| full-match bytes in | ref | ours |\n|---|--:|--:|\n");
    std::printf("| decisions | %.0f | %.0f |\n", a.match.decisions / 8, b.match.decisions / 8);
    std::printf("| MAIN symbol | %.0f | %.0f |\n", a.match.main_symbol / 8, b.match.main_symbol / 8);
    std::printf("| LARGELEN + huge | %.0f | %.0f |\n", a.match.large_length / 8, b.match.large_length / 8);
    std::printf("| distance plain bits | %.0f | %.0f |\n", a.match.distance_plain / 8, b.match.distance_plain / 8);
    std::printf("| DISTLSB | %.0f | %.0f |\n\n", a.match.distance_lsb / 8, b.match.distance_lsb / 8);
}

void printlengths(const stream_stats& a, const stream_stats& b) {
    std::printf("| length | match ref | ours | rep0 ref | ours | rep1-3 ref | ours |\n|---|--:|--:|--:|--:|--:|--:|\n");
    // Starts at bucket 1, so whatever is counted in bucket 0 does not appear. Rep0 single bytes
    // have no column here; their count is in the class table.
    for (uint32_t k = 1; k < lzham::length_bucket_count; ++k) {
        // Rep1, rep2 and rep3 share one column, so their counts for this bucket are added for each
        // stream.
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

void printdistances(const stream_stats& a, const stream_stats& b) {
    std::printf("| full-match distance | ref | ours |\n|---|--:|--:|\n");
    for (uint32_t k = 0; k < lzham::distance_bucket_count; ++k) {
        // A bucket is dropped only if both streams leave it empty; a zero on one side alone is a
        // difference worth showing.
        if (a.match_distances[k] == 0 && b.match_distances[k] == 0) {
            continue;
        }
        // Bucket k is labelled from 2^k to 2^(k+1)-1: k = 0 gives 1-1 and k = 3 gives 8-15. At k =
        // 31 the unsigned shift wraps to 0 and subtracting 1 gives 4294967295, still the right
        // upper end.
        std::printf("| %u-%u | %llu | %llu |\n", 1u << k, (2u << k) - 1,
                    static_cast<unsigned long long>(a.match_distances[k]),
                    static_cast<unsigned long long>(b.match_distances[k]));
    }
    std::printf("\n");
}

// Compresses the input, gathers statistics from both streams and prints the tables. Returns false
// if the files do not load or either stream fails the check below, and then prints no tables.
bool report(const qxtest::codecvector& row) {
    qxtest::codecvectorfiles files;
    if (!qxtest::loadcodecvector(row.name, files)) {
        std::printf("(%s: not found)\n\n", row.name.c_str());
        return false;
    }
    const bytes& input = files.input;
    const bytes& reference = files.stream;
    const bytes& seed = files.seed;
    const bytes ours = ourcompress(input, seed, settingsof(row));
    lzham::stream_stats_params params;
    // One set of parameters serves both streams, as both were made at the row's settings. The seed
    // pointer refers to files.seed, so files must outlive the two calls.
    params.dict_log2 = row.dictlog2;
    params.tables = lzham::table_update_settings_from_params(row.tableupdaterate, 0, 0);
    params.seed = seed.data();
    params.seed_size = seed.size();
    stream_stats a, b;
    bytes backa, backb;
    // Besides the statistics, each call hands back the bytes it decoded, which are compared with
    // the input further down.
    const bool oka = lzham::collect_stream_stats(reference.data(), reference.size(), params, a, &backa);
    const bool okb = lzham::collect_stream_stats(ours.data(), ours.size(), params, b, &backb);
    // Printed before the check, so a failing vector still shows its sizes. If our compression
    // failed, ours is empty and the ratio reads 0.0000.
    std::printf("### %s (%zu bytes; dict log2 %u, level %u, rate %u): reference %zu, ours %zu, ratio %.4f\n\n",
                row.name.c_str(), input.size(), row.dictlog2, row.level, row.tableupdaterate, reference.size(),
                ours.size(), static_cast<double>(ours.size()) / static_cast<double>(reference.size()));
    // Figures are shown only if both streams decode to exactly the input; otherwise the counts
    // could describe a misread stream. The message tells which side failed.
    if (!oka || !okb || backa != input || backb != input) {
        std::printf("(statistics pass failed: reference %s, ours %s)\n\n", oka && backa == input ? "ok" : "FAILED",
                    okb && backb == input ? "ok" : "FAILED");
        return false;
    }
    printclasses(a, b);
    printmatchbits(a, b);
    printlengths(a, b);
    printdistances(a, b);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<qxtest::codecvector> rows = qxtest::readcodecmanifest();
    if (rows.empty()) {
        std::printf("(no codec vectors at %s/)\n", qxtest::codecvectordir().string().c_str());
        // Having no vectors at all is not an error: the program says where it looked and exits
        // with 0.
        return 0;
    }
    std::vector<std::string> wanted(argv + 1, argv + argc);
    bool ok = true;
    for (const qxtest::codecvector& row : rows) {
        // Vectors appear in manifest order, whatever the order of the arguments, and naming one
        // twice does not repeat it.
        const bool chosen = wanted.empty() ? row.name.rfind("tree_lsb_", 0) == 0
                                           : std::find(wanted.begin(), wanted.end(), row.name) != wanted.end();
        if (chosen) {
            // report() stands first so that it still runs after an earlier failure. With the
            // operands swapped, the first false would silence all later vectors. One failure is
            // enough to make the exit code 1.
            ok = report(row) && ok;
        }
    }
    return ok ? 0 : 1;
}
