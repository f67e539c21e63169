// Our compressor as the codec benchmarks drive it: the settings of one
// vector, with flags 52 and (unless told otherwise) one helper thread as the
// front end sets them,
// fed in 65536-byte output chunks.
#pragma once
#include <cstdint>
#include <vector>

#include "codec/lzham.h"

struct codecsettings {
    uint32_t dictlog2 = 21;
    uint32_t level = 4;
    uint32_t rate = 20;
    int32_t helpers = 1;
};

inline lzham_compress_params compressparams(const codecsettings& s, const std::vector<uint8_t>& seed) {
    lzham_compress_params p{};
    p.m_struct_size = sizeof p;
    p.m_dict_size_log2 = s.dictlog2;
    p.m_level = static_cast<lzham_compress_level>(s.level);
    p.m_table_update_rate = s.rate;
    p.m_max_helper_threads = s.helpers;
    p.m_compress_flags = 52;
    p.m_num_seed_bytes = static_cast<uint32_t>(seed.size());
    p.m_pSeed_bytes = seed.empty() ? nullptr : seed.data();
    return p;
}

// Our stream for input at the given settings; empty on failure.
inline std::vector<uint8_t> ourcompress(const std::vector<uint8_t>& input, const std::vector<uint8_t>& seed,
                                        const codecsettings& s) {
    std::vector<uint8_t> out;
    const lzham_compress_params p = compressparams(s, seed);
    lzham_compress_state_ptr state = lzham_compress_init(&p);
    if (!state) return out;
    uint8_t chunk[65536];
    size_t pos = 0;
    for (;;) {
        size_t insize = input.size() - pos, outsize = sizeof chunk;
        const lzham_compress_status_t st =
            lzham_compress2(state, input.data() + pos, &insize, chunk, &outsize, LZHAM_FINISH);
        pos += insize;
        out.insert(out.end(), chunk, chunk + outsize);
        if (st >= LZHAM_COMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
            if (st != LZHAM_COMP_STATUS_SUCCESS) out.clear();
            break;
        }
    }
    lzham_compress_deinit(state);
    return out;
}
