// Writes the decoder fuzzer's seed corpus: small inputs of our own, encoded
// by our compressor with the settings the fuzzer's selector byte picks.
// Usage: makeseeds_lzham OUTDIR
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec/lzham.h"
#include "tests/support/wholefile.h"

namespace {

// The input is handed over whole with the finish flag, and output is collected in pieces until the
// library reports an end status. An empty vector comes back when the compressor cannot be set up.
std::vector<uint8_t> compress(const std::vector<uint8_t>& in, uint32_t dictlog2, uint32_t rate, int level, bool zlib) {
    lzham_compress_params p;
    // Zeroing first gives the fields that are not set below a defined value of zero.
    std::memset(&p, 0, sizeof p);
    p.m_struct_size = sizeof p;
    p.m_dict_size_log2 = dictlog2;
    p.m_level = static_cast<lzham_compress_level>(level);
    p.m_table_update_rate = rate;
    p.m_max_helper_threads = 0;
    // Deterministic parsing keeps the seeds the same from run to run.
    p.m_compress_flags = LZHAM_COMP_FLAG_DETERMINISTIC_PARSING | (zlib ? LZHAM_COMP_FLAG_WRITE_ZLIB_STREAM : 0);
    lzham_compress_state_ptr s = lzham_compress_init(&p);
    std::vector<uint8_t> out;
    if (!s) return out;
    size_t pos = 0;
    for (;;) {
        uint8_t chunk[65536];
        // Both lengths go in as room and come back as bytes consumed and bytes produced, so pos
        // and out advance by what really happened.
        size_t inlen = in.size() - pos, outlen = sizeof chunk;
        lzham_compress_status_t st = lzham_compress2(s, in.data() + pos, &inlen, chunk, &outlen, LZHAM_FINISH);
        pos += inlen;
        out.insert(out.end(), chunk, chunk + outlen);
        // The codes from success upward are final; the lower ones ask for another round.
        if (st >= LZHAM_COMP_STATUS_SUCCESS) break;
    }
    lzham_compress_deinit(s);
    return out;
}

std::vector<uint8_t> text(const char* s, int repeat) {
    std::vector<uint8_t> v;
    for (int i = 0; i < repeat; ++i) v.insert(v.end(), s, s + std::strlen(s));
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const uint32_t rates[4] = {20, 8, 1, 2};
    std::vector<std::vector<uint8_t>> inputs = {
        {},
        text("A", 1),
        text("hello", 1),
        text("ab", 40),
        std::vector<uint8_t>(1000, 0),
        text("<[qxxglpatch_impexp][element][0]\n    <[list_float64][vertex_list][1 -0 2 ]>\n", 20),
    };
    std::vector<uint8_t> ramp;
    for (int i = 0; i < 3000; ++i) ramp.push_back(static_cast<uint8_t>((i * 7) ^ (i >> 3)));
    inputs.push_back(ramp);
    int n = 0;
    for (size_t k = 0; k < inputs.size(); ++k) {
        for (int variant = 0; variant < 3; ++variant) {
            // Variant 2 with an even k gives 6 | 16 | 0x20 = 0x36: dictionary 2^21, rates[2] = 1
            // and level 0. An odd k adds 0x40, giving 0x76.
            uint8_t selector = static_cast<uint8_t>((variant * 3) & 7) | static_cast<uint8_t>((variant & 3) << 3) |
                               0x20 | (k % 2 ? 0x40 : 0);
            uint32_t dict = 15 + (selector & 7), rate = rates[(selector >> 3) & 3];
            // The selector byte leads the seed and the stream follows it, so the settings can be
            // read before the data.
            std::vector<uint8_t> seed{selector};
            const std::vector<uint8_t> stream = compress(inputs[k], dict, rate, variant == 2 ? 0 : 4, true);
            seed.insert(seed.end(), stream.begin(), stream.end());
            // The counter runs on across inputs and variants: seven inputs in three variants give
            // seed0 to seed20.
            const std::string name = std::string(argv[1]) + "/seed" + std::to_string(n++);
            if (!qxtest::writefile(name, seed.data(), seed.size())) return 1;
        }
    }
    return 0;
}
