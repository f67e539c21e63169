// Feeds arbitrary bytes to the stream decoder, in one call or in small
// streaming pieces, with settings taken from the first input byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/lzham.h"

namespace {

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

void decodeinonecall(const lzham_decompress_params& p, const uint8_t* data, size_t size) {
    static std::vector<uint8_t> out(256 << 10);
    size_t outlen = out.size();
    uint32_t adler = 0;
    lzham_decompress_memory(&p, out.data(), &outlen, data, size, &adler);
}

void decodestreaming(const lzham_decompress_params& p, const uint8_t* data, size_t size) {
    lzham_decompress_state_ptr state = lzham_decompress_init(&p);
    if (!state) return;
    uint8_t out[977];
    size_t pos = 0;
    size_t produced = 0;
    for (int guard = 0; guard < 1 << 22; ++guard) {
        size_t inlen = size - pos < 13 ? size - pos : 13;
        size_t outlen = sizeof out;
        lzham_decompress_status_t s =
            lzham_decompress(state, data + pos, &inlen, out, &outlen, pos + inlen == size);
        pos += inlen;
        produced += outlen;
        if (s >= LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) break;
        if (produced > (64u << 20)) break;  // a valid stream may expand a lot
    }
    lzham_decompress_deinit(state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    lzham_decompress_params p = paramsfor(data[0]);
    if (data[0] & 0x40)
        decodestreaming(p, data + 1, size - 1);
    else
        decodeinonecall(p, data + 1, size - 1);
    return 0;
}
