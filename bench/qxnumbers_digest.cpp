// Digests of every result of qxasin, qxcos, the float text and the float
// parser over fixed arguments, beside the same for the C library's
// functions: build it for each system (natively, and for Windows with the
// mingw-w64 compiler, run under wine) and compare the output. Ours must
// agree everywhere; the C library's lines show why they are not used.
//   qxnumbers_digest [count]   (default 4000000 arguments per line)
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/qxfloatparse.h"
#include "foundation/qxfloattext.h"
#include "foundation/qxmath.h"
#include "tests/support/xorshift.h"

namespace {

// FNV-1a over the bytes fed to it.
struct digest {
    uint64_t h = 0xcbf29ce484222325ull;
    void add(const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 0x100000001b3ull;
    }
    void add(double d) { add(&d, sizeof d); }
};

void line(const char* what, const digest& d) {
    std::printf("%-44s %016llx\n", what, static_cast<unsigned long long>(d.h));
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 4000000;
    digest ours[5], theirs[4];
    qxtest::xorshift64 a{0x9e3779b97f4a7c15ull};
    for (uint64_t i = 0; i < count; ++i) {
        const double s = i % 2 ? a.unit() * 0.9999 : std::ldexp(1.0 + a.unit(), -1 - static_cast<int>(i % 40));
        ours[0].add(qxasin(s));
        theirs[0].add(std::asin(s));
        const double angle = static_cast<float>(a.unit() * 3.14159265358979);
        ours[1].add(qxcos(angle));
        theirs[1].add(std::cos(angle));
        const double x = i % 3 ? a.anydouble() : std::ldexp(a.unit(), static_cast<int>(i % 50) - 25);
        char text[qxgeneral15room];
        const char* end = qxgeneral15text(text, x);
        ours[2].add(text, static_cast<size_t>(end - text));
        char fixed[64];
        const uint64_t n = qxprintfloat(fixed, sizeof fixed, i % 2 ? "%.2f" : "%12.2f", x);
        ours[3].add(fixed, n < sizeof fixed ? n : sizeof fixed - 1);
        char ctext[64];
        const int m = std::snprintf(ctext, sizeof ctext, "%.15g", x);
        theirs[2].add(ctext, static_cast<size_t>(m > 0 && m < 64 ? m : 0));
        // Back from the text: our parser on our text, and strtod on it.
        char back[qxgeneral15room + 1];
        std::memcpy(back, text, static_cast<size_t>(end - text));
        back[end - text] = 0;
        ours[4].add(qxparsefloat64(back, nullptr));
        theirs[3].add(std::strtod(back, nullptr));
    }
    line("qxasin, ratios in [0, 0.9999]", ours[0]);
    line("qxcos, float angles in [0, pi]", ours[1]);
    line("qxgeneral15text (\"%.15g\")", ours[2]);
    line("qxprintfloat (\"%.2f\", \"%12.2f\")", ours[3]);
    line("qxparsefloat64 of those texts", ours[4]);
    line("C library: asin", theirs[0]);
    line("C library: cos", theirs[1]);
    line("C library: snprintf \"%.15g\"", theirs[2]);
    line("C library: strtod", theirs[3]);
    return 0;
}
