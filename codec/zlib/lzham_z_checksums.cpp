// The zlib-style API's version, result texts and checksums.
#include <array>
#include <cstdint>

#include "codec/common/lzham_adler32.h"
#include "codec/lzham.h"

namespace lzham {
namespace {

constexpr std::array<uint32_t, 256> make_crc32_table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        t[i] = c;
    }
    return t;
}

constexpr std::array<uint32_t, 256> crc32_table = make_crc32_table();

}  // namespace
}  // namespace lzham

extern "C" {

const char* lzham_z_version(void) { return LZHAM_Z_VERSION; }

const char* lzham_z_error(int err) {
    switch (err) {
        case LZHAM_Z_OK:
            return "";
        case LZHAM_Z_STREAM_END:
            return "stream end";
        case LZHAM_Z_NEED_DICT:
            return "need dictionary";
        case LZHAM_Z_ERRNO:
            return "file error";
        case LZHAM_Z_STREAM_ERROR:
            return "stream error";
        case LZHAM_Z_DATA_ERROR:
            return "data error";
        case LZHAM_Z_MEM_ERROR:
            return "out of memory";
        case LZHAM_Z_BUF_ERROR:
            return "buf error";
        case LZHAM_Z_VERSION_ERROR:
            return "version error";
        case LZHAM_Z_PARAM_ERROR:
            return "parameter error";
        default:
            return nullptr;
    }
}

lzham_z_ulong lzham_z_adler32(lzham_z_ulong adler, const unsigned char* ptr, size_t buf_len) {
    if (ptr == nullptr) {
        return LZHAM_Z_ADLER32_INIT;
    }
    return lzham::adler32_update(static_cast<uint32_t>(adler), ptr, buf_len);
}

lzham_z_ulong lzham_z_crc32(lzham_z_ulong crc, const unsigned char* ptr, size_t buf_len) {
    if (ptr == nullptr) {
        return LZHAM_Z_CRC32_INIT;
    }
    uint32_t c = ~static_cast<uint32_t>(crc);
    for (size_t i = 0; i < buf_len; ++i) {
        c = lzham::crc32_table[(c ^ ptr[i]) & 0xFF] ^ (c >> 8);
    }
    return ~c;
}

}  // extern "C"
