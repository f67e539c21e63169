// Text form of a list of one million float64 values, against the bare cost
// of formatting the same values with std::to_chars (general, precision 15)
// into a plain byte buffer, in one process. The writer must stay within
// 1.5x of the baseline of the same pair (warm or fresh memory).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "reflection/qxpropertiestext.h"
#include "reflection/qxtyperegistration.h"

struct floatlist {
    qxslist<double> values;
};
template <>
const qxtypeinfo* qxtypeof<floatlist>();
template <>
const qxtypeinfo* qxtypeof<floatlist>() {
    static const qxtypedescriptor<floatlist> type(qxht("floatlist"),
                                                  [](auto& r) { r.list(qxht("values"), &floatlist::values); });
    return &type;
}

namespace {

constexpr uint64_t valuecount = 1000000;

// Vertex-like data: coordinates of a scaled model, normals, texture
// coordinates, with the odd exact small integer.
const floatlist& samplelist() {
    static floatlist* list = [] {
        auto* l = new floatlist;
        std::mt19937_64 random(42);
        std::uniform_real_distribution<double> coordinate(-250.0, 250.0);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        for (uint64_t i = 0; i < valuecount; ++i) {
            switch (i % 8) {
                case 0:
                case 1:
                case 2:
                    l->values.push(coordinate(random));
                    break;
                case 3:
                case 4:
                case 5:
                    l->values.push(unit(random));
                    break;
                case 6:
                    l->values.push(static_cast<double>(static_cast<float>(unit(random) * 0.5 + 0.5)));
                    break;
                default:
                    l->values.push(static_cast<double>(i % 3));
                    break;
            }
        }
        return l;
    }();
    return *list;
}

// The writer's value text must stay the "%.15g" text byte for byte.
void checkidentical(const floatlist& list) {
    qxstring text;
    qxtypeof<floatlist>()->properties[0]->writetext(text, const_cast<floatlist*>(&list));
    uint64_t pos = 0;
    char expected[40];
    for (const double v : list.values) {
        const int n = std::snprintf(expected, sizeof expected, "%.15g ", v);
        for (int i = 0; i < n; ++i, ++pos) {
            if (pos >= text.length() || text[pos] != static_cast<uint8_t>(expected[i])) {
                std::fprintf(stderr, "text differs from %%.15g at unit %llu\n", static_cast<unsigned long long>(pos));
                std::abort();
            }
        }
    }
    if (pos != text.length()) std::abort();
}

void formatall(const floatlist& list, char* p) {
    for (const double v : list.values) {
        p = std::to_chars(p, p + 24, v, std::chars_format::general, 15).ptr;
        *p++ = ' ';
    }
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
}

// Pairs: each writer case against the baseline with the same memory state.

// Warm: the byte buffer is reused, and so is the string (clear keeps its
// block), so neither pays for fresh pages.
void Float64ToCharsWarmBuffer(benchmark::State& state) {
    const floatlist& list = samplelist();
    std::vector<char> buffer(valuecount * 24);
    for (auto _ : state) formatall(list, buffer.data());
    state.SetItemsProcessed(state.iterations() * valuecount);
}
BENCHMARK(Float64ToCharsWarmBuffer)->Unit(benchmark::kMillisecond);

void Float64ListWritetextWarmString(benchmark::State& state) {
    const floatlist& list = samplelist();
    checkidentical(list);
    const qx2propertyinfo* values = qxtypeof<floatlist>()->properties[0];
    qxstring text;
    for (auto _ : state) {
        text.clear();
        values->writetext(text, const_cast<floatlist*>(&list));
        benchmark::DoNotOptimize(text.units());
    }
    state.SetItemsProcessed(state.iterations() * valuecount);
}
BENCHMARK(Float64ListWritetextWarmString)->Unit(benchmark::kMillisecond);

// Fresh: a new byte buffer per run, against the whole text writer with a
// new string (its 32768-unit reservation, then growth) per run.
void Float64ToCharsFreshBuffer(benchmark::State& state) {
    const floatlist& list = samplelist();
    for (auto _ : state) {
        char* buffer = static_cast<char*>(std::malloc(valuecount * 24));
        formatall(list, buffer);
        std::free(buffer);
    }
    state.SetItemsProcessed(state.iterations() * valuecount);
}
BENCHMARK(Float64ToCharsFreshBuffer)->Unit(benchmark::kMillisecond);

void Float64ListPropertiesTextFreshString(benchmark::State& state) {
    const floatlist& list = samplelist();
    for (auto _ : state) {
        qxstring text;
        qxpropertiestext(text, {qxtypeof<floatlist>(), const_cast<floatlist*>(&list)});
        benchmark::DoNotOptimize(text.units());
    }
    state.SetItemsProcessed(state.iterations() * valuecount);
}
BENCHMARK(Float64ListPropertiesTextFreshString)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
