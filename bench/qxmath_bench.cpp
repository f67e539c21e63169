// qxasin and qxcos beside the C library's asin and cos, over the
// converter's arguments: corner-angle ratios in [0, 0.9999] and float
// angles in [0, pi]. The converter calls the cosine once per object and
// the arcsine once per corner, so the arcsine's cost is the one that shows
// in a conversion (see smoothing_bench).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/qxmath.h"

namespace {

std::vector<double> arguments(bool angles) {
    std::vector<double> xs(4096);
    uint64_t state = 0x9e3779b97f4a7c15ull;
    for (double& x : xs) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double unit = static_cast<double>(state >> 11) * 0x1p-53;
        x = angles ? static_cast<float>(unit * 3.14159265358979) : unit * 0.9999;
    }
    return xs;
}

template <double (*f)(double)>
void run(benchmark::State& state, bool angles) {
    const std::vector<double> xs = arguments(angles);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(xs[i]));
        i = (i + 1) % xs.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

double libraryasin(double x) { return std::asin(x); }
double librarycos(double x) { return std::cos(x); }

void BM_qxasin(benchmark::State& state) { run<qxasin>(state, false); }
void BM_libraryasin(benchmark::State& state) { run<libraryasin>(state, false); }
void BM_qxcos(benchmark::State& state) { run<qxcos>(state, true); }
void BM_librarycos(benchmark::State& state) { run<librarycos>(state, true); }

}  // namespace

BENCHMARK(BM_qxasin);
BENCHMARK(BM_libraryasin);
BENCHMARK(BM_qxcos);
BENCHMARK(BM_librarycos);
BENCHMARK_MAIN();
