/* The zlib-style calls as a C program written against zlib uses them, under
   zlib's own names (LZHAM_DEFINE_ZLIB_API). The functions return 0, or the
   line of the first check that failed. */
#define LZHAM_DEFINE_ZLIB_API
#include "codec/lzham.h"

#include <stdlib.h>
#include <string.h>

#define C_CHECK(x)           \
    do {                     \
        if (!(x)) {          \
            return __LINE__; \
        }                    \
    } while (0)

#if !defined(Z_OK) || Z_DEFLATED != 8 || MAX_WBITS != 15
#error "the zlib names"
#endif

/* Text with repeats, then bytes with few: both kinds of block. */
static void fill(unsigned char* data, size_t size, unsigned seed) {
    static const char* const words[] = {"vertex ", "normal ", "face ", "material ", "0.125 ", "-3.5 ", "\n"};
    size_t i = 0;
    unsigned x = seed * 2654435761u + 1;
    while (i < size) {
        x = x * 1103515245u + 12345u;
        if (i > size / 2) {
            data[i++] = (unsigned char)(x >> 16);
            continue;
        }
        {
            const char* w = words[(x >> 16) % 7];
            while (*w != 0 && i < size) {
                data[i++] = (unsigned char)*w++;
            }
        }
    }
}

/* deflate with the input in pieces of `in_piece`, output room of
   `out_piece` per call, flushing with `mid_flush` after the first half;
   returns the stream size, or 0 on an unexpected result. */
static size_t deflate_in_pieces(const unsigned char* data, size_t size, unsigned char* out, size_t room, int level,
                                int window_bits, size_t in_piece, size_t out_piece, int mid_flush) {
    z_stream s;
    size_t pos = 0;
    int guard = 0;
    int result = Z_OK;
    memset(&s, 0, sizeof s);
    if (deflateInit2(&s, level, LZHAM_Z_LZHAM, window_bits, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        return 0;
    }
    s.next_out = out;
    while (result != Z_STREAM_END && guard++ < 1000000) {
        const size_t piece = size - pos < in_piece ? size - pos : in_piece;
        const int last = pos + piece == size;
        int flush = last ? Z_FINISH : Z_NO_FLUSH;
        if (!last && pos < size / 2 && pos + piece >= size / 2) {
            flush = mid_flush;
        }
        s.next_in = data + pos;
        s.avail_in = (unsigned)piece;
        do {
            s.avail_out = (unsigned)((size_t)(out + room - s.next_out) < out_piece ? (size_t)(out + room - s.next_out)
                                                                                   : out_piece);
            result = deflate(&s, flush);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                deflateEnd(&s);
                return 0;
            }
        } while (result != Z_STREAM_END && (s.avail_in > 0 || s.avail_out == 0));
        pos += piece;
    }
    if (s.total_in != size || s.adler != adler32(adler32(0, Z_NULL, 0), data, size) || deflateEnd(&s) != Z_OK) {
        return 0;
    }
    return (size_t)s.total_out;
}

/* inflate through pieces of input and output; returns the bytes produced,
   or (size_t)-1 on an unexpected result. */
static size_t inflate_in_pieces(const unsigned char* stream, size_t size, unsigned char* out, size_t room,
                                int window_bits, size_t in_piece, size_t out_piece) {
    z_stream s;
    int result = Z_OK;
    int guard = 0;
    memset(&s, 0, sizeof s);
    if (inflateInit2(&s, window_bits) != Z_OK) {
        return (size_t)-1;
    }
    s.next_in = stream;
    s.next_out = out;
    while (result != Z_STREAM_END && guard++ < 1000000) {
        const size_t in_left = (size_t)(stream + size - s.next_in);
        const size_t out_left = (size_t)(out + room - s.next_out);
        s.avail_in = (unsigned)(in_left < in_piece ? in_left : in_piece);
        s.avail_out = (unsigned)(out_left < out_piece ? out_left : out_piece);
        result = inflate(&s, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            inflateEnd(&s);
            return (size_t)-1;
        }
    }
    if (result != Z_STREAM_END || inflate(&s, Z_NO_FLUSH) != Z_STREAM_END || inflateEnd(&s) != Z_OK) {
        return (size_t)-1;
    }
    return (size_t)s.total_out;
}

int lzham_c_zlib_round_trips(void) {
    enum { size = 150000 };
    unsigned char* data = (unsigned char*)malloc(size);
    unsigned char* stream = (unsigned char*)malloc(2 * size);
    unsigned char* back = (unsigned char*)malloc(size + 16);
    static const int levels[] = {Z_DEFAULT_COMPRESSION, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    size_t i;
    int failed = 0;
    C_CHECK(data != 0 && stream != 0 && back != 0);
    fill(data, size, 1);
    for (i = 0; i < sizeof levels / sizeof levels[0] && failed == 0; ++i) {
        uLong stream_len = compressBound(size);
        uLong back_len = size + 16;
        if (compress2(stream, &stream_len, data, size, levels[i]) != Z_OK || stream_len > compressBound(size) ||
            uncompress(back, &back_len, stream, stream_len) != Z_OK || back_len != size ||
            memcmp(back, data, size) != 0) {
            failed = __LINE__;
        }
        /* The two-byte header names the level: FLEVEL 0 fastest ... 3 uber;
           the default level is 9. */
        if (failed == 0) {
            const int level = levels[i] == Z_DEFAULT_COMPRESSION ? 9 : levels[i];
            const int flevel = level <= 1 ? 0 : level <= 3 ? 1 : level <= 7 ? 2 : 3;
            if (stream[0] != 0x0E || (stream[1] >> 6) != flevel) {
                failed = __LINE__;
            }
        }
    }
    /* Streaming: pieces both ways, with the window bits of a larger
       dictionary, without the header, and with a flush mid-stream. */
    {
        struct stream_case {
            int window_bits;
            size_t in_piece;
            size_t out_piece;
            int mid_flush;
        };
        static const struct stream_case cases[] = {
            {15, 1000, 17, Z_NO_FLUSH}, {20, 70000, 4096, Z_SYNC_FLUSH},  {-15, 333, 100000, Z_FULL_FLUSH},
            {-22, size, 1, Z_NO_FLUSH}, {15, 4096, 333, Z_PARTIAL_FLUSH}, {16, 5000, 999, LZHAM_Z_TABLE_FLUSH},
        };
        size_t k;
        for (k = 0; k < sizeof cases / sizeof cases[0] && failed == 0; ++k) {
            const struct stream_case* c = &cases[k];
            const size_t n = deflate_in_pieces(data, size, stream, 2 * size, 6, c->window_bits, c->in_piece,
                                               c->out_piece, c->mid_flush);
            if (n == 0 || (c->window_bits < 0 && stream[0] == 0x0E)) {
                failed = __LINE__;
            } else if (inflate_in_pieces(stream, n, back, size + 16, c->window_bits, 7 + k * 100, 13 + k * 50) !=
                           size ||
                       memcmp(back, data, size) != 0) {
                failed = __LINE__;
            }
        }
    }
    free(data);
    free(stream);
    free(back);
    return failed;
}

/* The results a zlib caller branches on. */
int lzham_c_zlib_results(void) {
    static const unsigned char text[] = "results, results, results of the zlib-style calls";
    unsigned char stream[256];
    unsigned char back[256];
    uLong stream_len = sizeof stream;
    uLong back_len;
    z_stream s;

    /* deflateInit2's parameters. */
    {
        struct init_case {
            int level, method, window_bits, mem_level, result;
        };
        static const struct init_case cases[] = {
            {6, Z_DEFLATED, 15, 8, Z_OK},
            {6, LZHAM_Z_LZHAM, 29, 9, Z_OK},
            {6, LZHAM_Z_LZHAM, -15, 1, Z_OK},
            {6, Z_DEFLATED, 99, 8, Z_OK}, /* method 8 takes window bits 15 */
            {6, 9, 15, 8, Z_PARAM_ERROR},
            {6, LZHAM_Z_LZHAM, 14, 8, Z_PARAM_ERROR},
            {6, LZHAM_Z_LZHAM, 30, 8, Z_PARAM_ERROR},
            {6, LZHAM_Z_LZHAM, -14, 8, Z_PARAM_ERROR},
            {6, LZHAM_Z_LZHAM, 15, 0, Z_PARAM_ERROR},
            {6, LZHAM_Z_LZHAM, 15, 10, Z_PARAM_ERROR},
        };
        size_t k;
        for (k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
            const struct init_case* c = &cases[k];
            memset(&s, 0, sizeof s);
            C_CHECK(deflateInit2(&s, c->level, c->method, c->window_bits, c->mem_level, Z_DEFAULT_STRATEGY) ==
                    c->result);
            C_CHECK((c->result == Z_OK) == (s.state != 0));
            if (c->result == Z_OK) {
                C_CHECK(deflateEnd(&s) == Z_OK);
                C_CHECK(deflateEnd(&s) == Z_STREAM_ERROR);
            }
        }
        C_CHECK(deflateInit2(Z_NULL, 6, Z_DEFLATED, 15, 8, 0) == Z_STREAM_ERROR);
        memset(&s, 0, sizeof s);
        C_CHECK(inflateInit2(&s, 30) == Z_PARAM_ERROR);
        C_CHECK(inflateInit2(&s, -30) == Z_PARAM_ERROR);
        C_CHECK(inflateInit2(&s, 9) == Z_OK && inflateEnd(&s) == Z_OK);
    }

    /* A whole stream, then the end again; a reset stream makes the same
       bytes; a finished stream refuses more input. */
    {
        unsigned char again[256];
        memset(&s, 0, sizeof s);
        C_CHECK(deflateInit(&s, Z_BEST_COMPRESSION) == Z_OK);
        s.next_in = text;
        s.avail_in = sizeof text;
        s.next_out = stream;
        s.avail_out = sizeof stream;
        C_CHECK(deflate(&s, Z_NO_FLUSH) == Z_OK && s.avail_in == 0);
        C_CHECK(deflate(&s, Z_NO_FLUSH) == Z_BUF_ERROR); /* nothing to do */
        C_CHECK(deflate(&s, Z_FINISH) == Z_STREAM_END);
        stream_len = s.total_out;
        C_CHECK(deflate(&s, Z_FINISH) == Z_STREAM_END);
        s.next_in = text;
        s.avail_in = sizeof text;
        C_CHECK(deflate(&s, Z_FINISH) == Z_STREAM_ERROR);
        C_CHECK(deflate(&s, 7) == Z_STREAM_ERROR); /* no flush value of zlib's */
        C_CHECK(deflateReset(&s) == Z_OK && s.total_in == 0 && s.total_out == 0);
        s.next_in = text;
        s.avail_in = sizeof text;
        s.next_out = again;
        s.avail_out = sizeof again;
        C_CHECK(deflate(&s, Z_FINISH) == Z_STREAM_END && s.total_out == stream_len);
        C_CHECK(memcmp(again, stream, stream_len) == 0);
        s.avail_out = 0;
        C_CHECK(deflate(&s, Z_FINISH) == Z_BUF_ERROR);
        C_CHECK(deflateEnd(&s) == Z_OK);
        C_CHECK(stream_len <= deflateBound(Z_NULL, sizeof text));
    }

    /* uncompress: too little room, a damaged and a cut stream. */
    back_len = sizeof text - 1;
    C_CHECK(uncompress(back, &back_len, stream, stream_len) == Z_BUF_ERROR);
    back_len = sizeof back;
    C_CHECK(uncompress(back, &back_len, stream, stream_len - 1) == Z_DATA_ERROR);
    stream[stream_len - 1] ^= 1; /* the Adler-32 */
    back_len = sizeof back;
    C_CHECK(uncompress(back, &back_len, stream, stream_len) == Z_DATA_ERROR);
    stream[stream_len - 1] ^= 1;
    back_len = sizeof back;
    C_CHECK(uncompress(back, &back_len, stream, stream_len) == Z_OK && back_len == sizeof text);
    C_CHECK(memcmp(back, text, sizeof text) == 0);

    /* inflate: the end told with the last bytes, again after; a reset. */
    memset(&s, 0, sizeof s);
    C_CHECK(inflateInit(&s) == Z_OK);
    s.next_in = stream;
    s.avail_in = (unsigned)stream_len;
    s.next_out = back;
    s.avail_out = sizeof back;
    C_CHECK(inflate(&s, Z_NO_FLUSH) == Z_STREAM_END && s.total_out == sizeof text && s.avail_in == 0);
    C_CHECK(s.adler == adler32(1, text, sizeof text));
    C_CHECK(inflate(&s, Z_NO_FLUSH) == Z_STREAM_END);
    C_CHECK(inflateReset(&s) == Z_OK && s.total_out == 0);
    s.next_in = stream;
    s.avail_in = (unsigned)stream_len;
    s.next_out = back;
    s.avail_out = 5;
    C_CHECK(inflate(&s, Z_FINISH) == Z_BUF_ERROR && s.total_out == 5); /* FINISH, but too little room */
    s.avail_out = sizeof back - 5;
    C_CHECK(inflate(&s, Z_FINISH) == Z_STREAM_END && s.total_out == sizeof text);
    C_CHECK(inflateEnd(&s) == Z_OK && inflateEnd(&s) == Z_STREAM_ERROR);
    C_CHECK(inflate(&s, Z_NO_FLUSH) == Z_STREAM_ERROR);

    /* Checksums and texts. */
    C_CHECK(crc32(crc32(0, Z_NULL, 0), (const unsigned char*)"123456789", 9) == 0xCBF43926ul);
    C_CHECK(adler32(adler32(0, Z_NULL, 0), (const unsigned char*)"Wikipedia", 9) == 0x11E60398ul);
    C_CHECK(crc32(crc32(0, (const unsigned char*)"1234", 4), (const unsigned char*)"56789", 5) == 0xCBF43926ul);
    C_CHECK(zError(Z_DATA_ERROR) != 0 && zError(12345) == 0);
    C_CHECK(strcmp(zlibVersion(), ZLIB_VERSION) == 0 && ZLIB_VERNUM == 0xA810);
    return 0;
}
