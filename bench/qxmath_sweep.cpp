// The long run of the qxmath checks, by hand:
//   qxmath_sweep [arcsine-count [threads]]   (default 1000000000 and 5)
// Every float angle in [0, pi] through qxcos, and arcsine-count ratios in
// [0, 0.9999] (half uniform, half spread over the binades down to 2^-40)
// through qxasin, each compared with the C library; where the two differ
// the slow reference decides which one is correctly rounded, and ours must
// be. Every 4096th agreeing arcsine is checked against the reference too,
// and every arcsine's quick evaluation (where it gives one) against the
// long one, with a count of the arguments that fall back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/qxmath.h"
#include "tests/support/mathreference.h"
#include "tests/support/xorshift.h"

namespace {

uint64_t bitsof(double d) {
    uint64_t u = 0;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

struct tally {
    uint64_t arguments = 0;
    uint64_t differences = 0;  // ours and the library's differ; ours is the rounded one
    uint64_t faults = 0;       // ours is not correctly rounded
    uint64_t fallbacks = 0;    // the quick arcsine left the rounding open
    uint64_t quickfaults = 0;  // the quick arcsine differs from the long one
    double firstfault = 0;
    void add(const tally& t) {
        if (faults + quickfaults == 0 && t.faults + t.quickfaults) firstfault = t.firstfault;
        arguments += t.arguments;
        differences += t.differences;
        faults += t.faults;
        fallbacks += t.fallbacks;
        quickfaults += t.quickfaults;
    }
};

void fault(tally& t, double x) {
    if (t.faults++ == 0 && t.quickfaults == 0) t.firstfault = x;
}

void cosines(uint32_t first, uint32_t last, tally& t) {
    for (uint32_t u = first; u < last; ++u) {
        float f = 0;
        std::memcpy(&f, &u, sizeof f);
        const double x = f, ours = qxcos(x);
        ++t.arguments;
        if (bitsof(ours) == bitsof(std::cos(x))) continue;
        if (qxtest::isroundedcosine(x, ours))
            ++t.differences;
        else
            fault(t, x);
    }
}

void arcsines(uint64_t seed, uint64_t count, tally& t) {
    qxtest::xorshift64 random{seed * 0x9e3779b97f4a7c15ull + 1};
    for (uint64_t i = 0; i < count; ++i) {
        const double unit = random.unit();
        const uint64_t state = random.state;
        const double x = i % 2 ? unit * 0.9999 : std::ldexp(1.0 + unit, -1 - static_cast<int>(state % 40));
        if (x <= 0 || x > 0.9999) continue;
        const double ours = qxasin(x);
        ++t.arguments;
        double quick = 0;
        if (x < 0x1p-26) {
        } else if (!qxasinquick(x, quick)) {
            ++t.fallbacks;
        } else if (bitsof(quick) != bitsof(qxasinlong(x))) {
            if (t.quickfaults++ == 0 && t.faults == 0) t.firstfault = x;
        }
        const bool agree = bitsof(ours) == bitsof(std::asin(x));
        if (agree && i % 4096) continue;
        if (!qxtest::isroundedasin(x, ours))
            fault(t, x);
        else if (!agree)
            ++t.differences;
    }
}

void report(const char* what, const tally& t) {
    std::printf("%s: %llu arguments, %llu where the C library differs (ours correctly rounded), %llu faults", what,
                static_cast<unsigned long long>(t.arguments), static_cast<unsigned long long>(t.differences),
                static_cast<unsigned long long>(t.faults));
    if (t.fallbacks || t.quickfaults)
        std::printf(", %llu falling back from the quick way, %llu where the quick way differs from the long one",
                    static_cast<unsigned long long>(t.fallbacks), static_cast<unsigned long long>(t.quickfaults));
    if (t.faults || t.quickfaults) std::printf(", the first at %a", t.firstfault);
    std::printf("\n");
}

template <typename Work>
tally inthreads(unsigned threads, Work work) {
    std::vector<tally> parts(threads);
    std::vector<std::thread> running;
    for (unsigned i = 0; i < threads; ++i) running.emplace_back([&, i] { work(i, parts[i]); });
    tally total;
    for (unsigned i = 0; i < threads; ++i) {
        running[i].join();
        total.add(parts[i]);
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000000ull;
    const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 5;
    const float pi = 3.14159265f;  // the float nearest pi, just above it
    uint32_t last = 0;
    std::memcpy(&last, &pi, sizeof last);
    ++last;
    // Blocks of 2^16 floats dealt round the threads: the small angles are
    // the quick ones.
    const tally c = inthreads(threads, [&](unsigned i, tally& t) {
        for (uint64_t block = uint64_t{i} << 16; block < last; block += uint64_t{threads} << 16)
            cosines(static_cast<uint32_t>(block), static_cast<uint32_t>(std::min<uint64_t>(block + 65536, last)), t);
    });
    report("cosine, every float in [0, pi]", c);
    const tally a = inthreads(threads, [&](unsigned i, tally& t) { arcsines(i, count / threads, t); });
    report("arcsine, ratios in [0, 0.9999]", a);
    return c.faults || a.faults || a.quickfaults ? 1 : 0;
}
