// Feeds arbitrary bytes to the stream decoder, in one call or in small
// streaming pieces, with settings taken from the first input byte. A stream
// that decodes whole one way must decode the other way too, to the same
// bytes and the same Adler-32.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/lzham.h"

namespace {

// What one-call decoding may produce; longer output is left to streaming.
constexpr size_t onecallcapacity = 256 << 10;
// A valid stream may expand a lot; streaming stops looking after this.
constexpr size_t streaminglimit = 64u << 20;

lzham_decompress_params paramsfor(uint8_t selector) {
    lzham_decompress_params p;
    std::memset(&p, 0, sizeof p);
    p.m_struct_size = sizeof p;
    p.m_dict_size_log2 = 15 + (selector & 7);
    static const uint32_t rates[4] = {20, 8, 1, 2};
    p.m_table_update_rate = rates[(selector >> 3) & 3];
    p.m_decompress_flags = LZHAM_DECOMP_FLAG_COMPUTE_ADLER32;
    if (selector & 0x20) p.m_decompress_flags |= LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM;
    return p;
}

struct decoded {
    bool whole = false;
    std::vector<uint8_t> bytes;  // kept up to onecallcapacity
    uint32_t adler = 0;
};

decoded decodeinonecall(const lzham_decompress_params& p, const uint8_t* data, size_t size) {
    static std::vector<uint8_t> out(onecallcapacity);
    size_t outlen = out.size();
    decoded d;
    d.whole = lzham_decompress_memory(&p, out.data(), &outlen, data, size, &d.adler) == LZHAM_DECOMP_STATUS_SUCCESS;
    if (d.whole) d.bytes.assign(out.begin(), out.begin() + static_cast<ptrdiff_t>(outlen));
    return d;
}

decoded decodestreaming(const lzham_decompress_params& p, const uint8_t* data, size_t size) {
    decoded d;
    lzham_decompress_state_ptr state = lzham_decompress_init(&p);
    if (!state) return d;
    uint8_t out[977];
    size_t pos = 0;
    size_t produced = 0;
    for (int guard = 0; guard < 1 << 22; ++guard) {
        size_t inlen = size - pos < 13 ? size - pos : 13;
        size_t outlen = sizeof out;
        lzham_decompress_status_t s = lzham_decompress(state, data + pos, &inlen, out, &outlen, pos + inlen == size);
        pos += inlen;
        produced += outlen;
        if (d.bytes.size() + outlen <= onecallcapacity) d.bytes.insert(d.bytes.end(), out, out + outlen);
        if (s >= LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
            d.whole = s == LZHAM_DECOMP_STATUS_SUCCESS && produced <= onecallcapacity;
            break;
        }
        if (produced > streaminglimit) break;
    }
    d.adler = lzham_decompress_deinit(state);
    return d;
}

[[noreturn]] void disagree(const char* what) {
    std::fprintf(stderr, "fuzz_lzham_decode: one-call and streaming decoding disagree: %s\n", what);
    std::abort();
}

void expectsame(const decoded& a, const decoded& b) {
    if (!b.whole) disagree("only one of them decodes the stream whole");
    if (a.bytes != b.bytes) disagree("the output differs");
    if (a.adler != b.adler) disagree("the Adler-32 differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const lzham_decompress_params p = paramsfor(data[0]);
    const bool streaming = data[0] & 0x40;
    const decoded first = streaming ? decodestreaming(p, data + 1, size - 1) : decodeinonecall(p, data + 1, size - 1);
    if (!first.whole) return 0;
    expectsame(first, streaming ? decodeinonecall(p, data + 1, size - 1) : decodestreaming(p, data + 1, size - 1));
    return 0;
}
