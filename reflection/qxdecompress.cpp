// The inverse of the compression front end, for the property file reader.
// Kept apart from the compressor so that programs that only write files do
// not pull in the decoders.
#include <zlib.h>

#include <cstring>

#include "codec/lzham.h"
#include "foundation/qxassert.h"
#include "foundation/qxbytes.h"
#include "foundation/qxlog.h"
#include "reflection/qxblocklayout.h"
#include "reflection/qxcompress.h"

namespace qxcompress {
namespace {

constexpr qxhashedtext source = qxht("qxcompress");
// Both the size of the decode buffer and the fixed part of plausiblesize, so even a tiny input may
// claim up to 64 KiB and still count as plausible.
constexpr size_t chunksize = 65536;
// zlib counts in 32 bits; larger inputs go in pieces.
constexpr uint64_t zlibpiece = uint64_t(1) << 30;

// The length test comes first because every load below reads inside the first qxlzhamframe_size
// bytes. All fields must match, since lzhamparams later hands the dictionary size and update rate
// to the decoder without looking at them again.
bool headerisvalid(const qxslist<uint8_t>& input, uint64_t expectedsize) {
    if (input.size() < qxlzhamframe_size) return false;
    const uint8_t* h = input.data;
    const uint32_t dictlog2 = qxloadle32(h + qxlzhamframe_dictlog2at);
    const uint32_t rate = qxloadle32(h + qxlzhamframe_updaterateat);
    for (uint64_t at : qxlzhamframe_zero64at) {
        if (qxloadle64(h + at) != 0) return false;
    }
    for (uint64_t at : qxlzhamframe_zero32at) {
        if (qxloadle32(h + at) != 0) return false;
    }
    // The stored output size counts the header as well as the stream: a 1000-byte stream behind
    // the 64-byte header must record 1064. A file cut short or extended therefore fails here,
    // before any decoding.
    return qxloadle32(h + qxlzhamframe_sizeat) == qxlzhamframe_size &&
           qxloadle32(h + qxlzhamframe_markat) == qxlzhamframe_mark &&
           qxloadle64(h + qxlzhamframe_inputsizeat) == expectedsize &&
           qxloadle64(h + qxlzhamframe_outputsizeat) == input.size() &&
           qxloadle64(h + qxlzhamframe_secondmarkat) == qxlzhamframe_secondmark &&
           dictlog2 >= LZHAM_MIN_DICT_SIZE_LOG2 && dictlog2 <= LZHAM_MAX_DICT_SIZE_LOG2_X64 && rate >= 1 &&
           rate <= LZHAM_FASTEST_TABLE_UPDATE_RATE;
}

// Like the three reporters after it, returns false so that a caller can log and fail in one return
// statement.
bool reportoverlong(uint64_t expectedsize) {
    qxlogerror(source, qxht("decompressed data is longer than the %u bytes expected\n"), expectedsize);
    return false;
}

bool reportsize(uint64_t produced, uint64_t expectedsize) {
    qxlogerror(source, qxht("decompressed data has %u bytes, %u expected\n"), produced, expectedsize);
    return false;
}

bool reporttrailing(uint64_t trailing) {
    qxlogerror(source, qxht("compressed stream is followed by %u stray bytes\n"), trailing);
    return false;
}

bool reportstatus(int status) {
    qxlogerror(source, qxht("decompression failed with status %d\n"), status);
    return false;
}

// Output is reserved for what the input can plausibly hold, never for the
// claimed size alone; beyond that it grows with the bytes actually decoded.
uint64_t plausiblesize(uint64_t inputsize) { return inputsize * 16 + chunksize; }

// Takes the smaller of claim and estimate. For a 100-byte input the estimate is 100 * 16 + 65536 =
// 67136, so a claim of 1000000 reserves 67136 bytes and a claim of 500 reserves 500.
void reserveplausible(qxslist<uint8_t>& output, uint64_t inputsize, uint64_t expectedsize) {
    const uint64_t plausible = plausiblesize(inputsize);
    output.clear();
    output.reserve(expectedsize < plausible ? expectedsize : plausible);
}

// The codec's parameters as a checked framing header records them.
lzham_decompress_params lzhamparams(const qxslist<uint8_t>& input) {
    qxassert(input.size() >= qxlzhamframe_size);
    lzham_decompress_params params;
    std::memset(&params, 0, sizeof params);
    params.m_struct_size = sizeof params;
    params.m_dict_size_log2 = qxloadle32(input.data + qxlzhamframe_dictlog2at);
    params.m_table_update_rate = qxloadle32(input.data + qxlzhamframe_updaterateat);
    // The Adler-32 flag makes the decoder verify the checksum at the end of the zlib stream; a
    // mismatch then comes back as a failure status.
    params.m_decompress_flags = LZHAM_DECOMP_FLAG_COMPUTE_ADLER32 | LZHAM_DECOMP_FLAG_READ_ZLIB_STREAM;
    return params;
}

// The output area is the decoder's window: no ring buffer, one copy less.
// Used when the claimed size is plausible for the input, so that the up-front
// allocation is bounded by the input.
lzham_decompress_status_t decodeinplace(lzham_decompress_params params, const qxslist<uint8_t>& input,
                                        qxslist<uint8_t>& output, uint64_t expectedsize, uint64_t& position,
                                        bool& overlong) {
    qxassert(expectedsize > 0 && expectedsize <= plausiblesize(input.size()));
    qxassert(position <= input.size());
    // params is a by-value copy, so the extra flag does not reach the caller's parameters.
    params.m_decompress_flags |= LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED;
    lzham_decompress_state_ptr state = lzham_decompress_init(&params);
    if (!state) return LZHAM_DECOMP_STATUS_FAILED_INITIALIZING;
    output.clear();
    output.reserve(expectedsize);
    // In and out, these two carry the available sizes into the call and the consumed and produced
    // sizes out of it. The final true says that no more input will follow.
    size_t insize = size_t(input.size() - position);
    size_t outsize = size_t(expectedsize);
    lzham_decompress_status_t status =
        lzham_decompress(state, input.data + position, &insize, output.data, &outsize, true);
    lzham_decompress_deinit(state);
    position += insize;
    output.count = outsize;  // plain bytes, all written by the decoder
    // Must be tested before the range check below, because HAS_MORE_OUTPUT is itself an unfinished
    // status and would otherwise be taken for truncated input. Both codes mean that the stream
    // holds more than expectedsize bytes.
    if (status == LZHAM_DECOMP_STATUS_FAILED_DEST_BUF_TOO_SMALL || status == LZHAM_DECOMP_STATUS_HAS_MORE_OUTPUT) {
        overlong = true;
    } else if (status < LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
        status = LZHAM_DECOMP_STATUS_FAILED_EXPECTED_MORE_RAW_BYTES;
    }
    return status;
}

// Through the decoder's own window in 64 KiB pieces: output grows only with
// the bytes actually decoded, whatever size was claimed.
lzham_decompress_status_t decodeinpieces(const lzham_decompress_params& params, const qxslist<uint8_t>& input,
                                         qxslist<uint8_t>& output, uint64_t expectedsize, uint64_t& position,
                                         bool& overlong) {
    qxassert(position <= input.size());
    lzham_decompress_state_ptr state = lzham_decompress_init(&params);
    if (!state) return LZHAM_DECOMP_STATUS_FAILED_INITIALIZING;
    reserveplausible(output, input.size(), expectedsize);
    // One buffer per thread keeps 64 KiB off the stack and lets several threads decode at once.
    static thread_local uint8_t chunk[chunksize];
    lzham_decompress_status_t status;
    for (;;) {
        size_t insize = size_t(input.size() - position);
        size_t outsize = chunksize;
        status = lzham_decompress(state, input.data + position, &insize, chunk, &outsize, true);
        position += insize;
        // The subtraction cannot wrap, because output never grows past expectedsize: a piece that
        // would exceed it ends the loop before being appended. With expectedsize 0, the first
        // decoded byte already counts as too long.
        if (outsize > expectedsize - output.size()) {
            overlong = true;
            break;
        }
        output.append(chunk, outsize);
        if (status >= LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) break;
        // All input is given at once: a call that moves nothing would only repeat.
        if (insize == 0 && outsize == 0) {
            status = LZHAM_DECOMP_STATUS_FAILED_EXPECTED_MORE_RAW_BYTES;
            break;
        }
    }
    lzham_decompress_deinit(state);
    return status;
}

// Checks run from the most specific cause to the least: overlong output, decoder status, leftover
// input, then size. A damaged header leaves output as it was, while later failures can leave
// partly decoded bytes in it.
bool decompresslzham(const qxslist<uint8_t>& input, qxslist<uint8_t>& output, uint64_t expectedsize) {
    if (!headerisvalid(input, expectedsize)) {
        qxlogerror(source, qxht("LZHAM framing header is damaged\n"));
        return false;
    }
    const lzham_decompress_params params = lzhamparams(input);
    uint64_t position = qxlzhamframe_size;
    bool overlong = false;
    // Picks the decoding path. A 164-byte input gives 164 * 16 + 65536 = 68160, so a claim of
    // 68160 is decoded in place and 68161 goes through pieces. Zero also goes through pieces,
    // since decodeinplace requires a non-empty output area.
    const bool plausible = expectedsize > 0 && expectedsize <= plausiblesize(input.size());
    const lzham_decompress_status_t status =
        plausible ? decodeinplace(params, input, output, expectedsize, position, overlong)
                  : decodeinpieces(params, input, output, expectedsize, position, overlong);
    // Comes before the status test because an overlong stream can stop with a status that is
    // unfinished or even successful, which would hide the real cause.
    if (overlong) return reportoverlong(expectedsize);
    if (status != LZHAM_DECOMP_STATUS_SUCCESS) return reportstatus(int(status));
    if (position != input.size()) return reporttrailing(input.size() - position);
    if (output.size() != expectedsize) return reportsize(output.size(), expectedsize);
    return true;
}

bool decompressdeflate(const qxslist<uint8_t>& input, qxslist<uint8_t>& output, uint64_t expectedsize) {
    z_stream z;
    // zlib reads the allocator fields and next_in during inflateInit, so they must be null
    // beforehand to select its default allocator.
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK) {
        qxlogerror(source, qxht("failed to init decompressor\n"));
        return false;
    }
    reserveplausible(output, input.size(), expectedsize);
    static thread_local uint8_t chunk[chunksize];
    uint64_t inleft = input.size();
    // Set only once: inflate advances next_in itself, so each round merely grants it a further
    // avail_in bytes.
    z.next_in = input.data;
    int zstatus = Z_OK;
    bool overlong = false;
    while (zstatus == Z_OK) {
        const uInt inpiece = uInt(inleft < zlibpiece ? inleft : zlibpiece);
        z.avail_in = inpiece;
        z.next_out = chunk;
        z.avail_out = chunksize;
        zstatus = inflate(&z, Z_NO_FLUSH);
        // inflate may leave part of a piece unread when the chunk fills up. Only what it took is
        // subtracted from inleft, and the rest is offered again in the next round.
        const uint64_t consumed = inpiece - z.avail_in;
        const uint64_t produced = chunksize - z.avail_out;
        inleft -= consumed;
        // With expectedsize 70000, a first full chunk of 65536 leaves 4464, so a second chunk of
        // 5000 is rejected and not appended.
        if (produced > expectedsize - output.size()) {
            overlong = true;
            break;
        }
        output.append(chunk, produced);
        // No progress is possible only when the input has run out.
        if (zstatus == Z_BUF_ERROR) zstatus = (consumed || produced) ? Z_OK : Z_BUF_ERROR;
    }
    // Every way out of the loop passes here, so the inflate state is released before any of the
    // error returns.
    inflateEnd(&z);
    if (overlong) return reportoverlong(expectedsize);
    // A truncated stream arrives here as Z_BUF_ERROR, from the round that neither read nor
    // produced anything.
    if (zstatus != Z_STREAM_END) return reportstatus(zstatus);
    if (inleft != 0) return reporttrailing(inleft);
    if (output.size() != expectedsize) return reportsize(output.size(), expectedsize);
    return true;
}

}  // namespace

// input and output must be different lists: both decoders clear output before they read the
// compressed bytes.
bool decompress(const qxslist<uint8_t>& input, qxslist<uint8_t>& output, uint32_t method, uint64_t expectedsize) {
    switch (method) {
        case method_lzham:
            return decompresslzham(input, output, expectedsize);
        case method_deflate:
            return decompressdeflate(input, output, expectedsize);
        default:
            return false;
    }
}

}  // namespace qxcompress
