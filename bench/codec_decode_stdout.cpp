// Decodes one stream (zlib-framed, with its Adler-32 checked) to standard
// output, through the streaming decoder and its ring window, 64 KiB at a
// time: the decoder as a process, for codec_decode_bench to time beside
// `gzip -d -c`. Not installed.
//
//   codec_decode_stdout DICT_LOG2 TABLE_UPDATE_RATE FILE
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "codec/lzham.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DICT_LOG2 TABLE_UPDATE_RATE FILE\n", argv[0]);
        return 2;
    }
    std::FILE* f = std::fopen(argv[3], "rb");
    if (f == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    std::vector<unsigned char> in;
    unsigned char piece[65536];
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0;) {
        in.insert(in.end(), piece, piece + n);
    }
    std::fclose(f);

    lzham_decompress_params p{};
    p.m_struct_size = sizeof p;
    p.m_dict_size_log2 = static_cast<lzham_uint32>(std::atoi(argv[1]));
    p.m_table_update_rate = static_cast<lzham_uint32>(std::atoi(argv[2]));
    p.m_decompress_flags = LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 | LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM;
    lzham_decompress_state_ptr s = lzham_decompress_init(&p);
    if (s == nullptr) {
        std::fprintf(stderr, "cannot start the decoder\n");
        return 1;
    }
    size_t inpos = 0;
    lzham_decompress_status_t status = LZHAM_DECOMP_STATUS_NOT_FINISHED;
    while (status < LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
        size_t insize = in.size() - inpos;
        size_t outsize = sizeof piece;
        status = lzham_decompress(s, in.data() + inpos, &insize, piece, &outsize, true);
        inpos += insize;
        if (outsize > 0 && std::fwrite(piece, 1, outsize, stdout) != outsize) {
            std::perror("write");
            return 1;
        }
    }
    lzham_decompress_deinit(s);
    if (status != LZHAM_DECOMP_STATUS_SUCCESS) {
        std::fprintf(stderr, "decode failed: status %d\n", static_cast<int>(status));
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
