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
// Used when the claimed size is plausible for the input or within what the
// caller can afford, so that the up-front allocation is bounded by either.
lzham_decompress_status_t decodeinplace(lzham_decompress_params params, const qxslist<uint8_t>& input,
                                        qxslist<uint8_t>& output, uint64_t expectedsize, uint64_t& position,
                                        bool& overlong) {
    qxassert(expectedsize > 0);
    qxassert(position <= input.size());
    params.m_decompress_flags |= LZHAM_DECOMP_FLAG_OUTPUT_UNBUFFERED;
    lzham_decompress_state_ptr state = lzham_decompress_init(&params);
    if (!state) return LZHAM_DECOMP_STATUS_FAILED_INITIALIZING;
    output.clear();
    output.reserve(expectedsize);
    size_t insize = size_t(input.size() - position);
    size_t outsize = size_t(expectedsize);
    lzham_decompress_status_t status =
        lzham_decompress(state, input.data + position, &insize, output.data, &outsize, true);
    lzham_decompress_deinit(state);
    position += insize;
    output.count = outsize;  // plain bytes, all written by the decoder
    if (status == LZHAM_DECOMP_STATUS_FAILED_DEST_BUF_TOO_SMALL || status == LZHAM_DECOMP_STATUS_HAS_MORE_OUTPUT) {
        overlong = true;
    } else if (status < LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
        status = LZHAM_DECOMP_STATUS_FAILED_EXPECTED_MORE_RAW_BYTES;
    }
    return status;
}

// The in-place decoding of a stream whose header was checked.
bool decompressinplace(const qxslist<uint8_t>& input, qxslist<uint8_t>& output, uint64_t expectedsize) {
    uint64_t position = qxlzhamframe_size;
    bool overlong = false;
    const lzham_decompress_status_t status =
        decodeinplace(lzhamparams(input), input, output, expectedsize, position, overlong);
    if (overlong) return reportoverlong(expectedsize);
    if (status != LZHAM_DECOMP_STATUS_SUCCESS) return reportstatus(int(status));
    if (position != input.size()) return reporttrailing(input.size() - position);
    if (output.size() != expectedsize) return reportsize(output.size(), expectedsize);
    return true;
}

}  // namespace

// One stream being decoded: LZHAM through the codec's own window, deflate
// through zlib's, each handing out what it decodes and checking, as it goes,
// that the stream yields no more than its stated size.
struct decoder {
    uint32_t method = method_lzham;
    const qxslist<uint8_t>* input = nullptr;
    uint64_t expectedsize = 0;
    uint64_t produced = 0;
    bool done = false;
    bool badheader = false;
    bool overlong = false;
    bool failedinit = false;
    // LZHAM
    lzham_decompress_state_ptr state = nullptr;
    uint64_t position = 0;
    lzham_decompress_status_t lzhamstatus = LZHAM_DECOMP_STATUS_NOT_FINISHED;
    // deflate
    z_stream z;
    uint64_t inleft = 0;
    int zstatus = Z_OK;
};

namespace {

uint64_t lzhamsome(decoder& d, uint8_t* out, uint64_t room) {
    const qxslist<uint8_t>& input = *d.input;
    size_t insize = size_t(input.size() - d.position);
    size_t outsize = size_t(room);
    d.lzhamstatus = lzham_decompress(d.state, input.data + d.position, &insize, out, &outsize, true);
    d.position += insize;
    if (outsize > d.expectedsize - d.produced) {
        d.overlong = d.done = true;
        return 0;
    }
    d.produced += outsize;
    if (d.lzhamstatus >= LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
        d.done = true;
    } else if (insize == 0 && outsize == 0) {
        // All input is given at once: a call that moves nothing would only repeat.
        d.lzhamstatus = LZHAM_DECOMP_STATUS_FAILED_EXPECTED_MORE_RAW_BYTES;
        d.done = true;
    }
    return outsize;
}

uint64_t deflatesome(decoder& d, uint8_t* out, uint64_t room) {
    const uInt inpiece = uInt(d.inleft < zlibpiece ? d.inleft : zlibpiece);
    const uInt outpiece = uInt(room < zlibpiece ? room : zlibpiece);
    d.z.avail_in = inpiece;
    d.z.next_out = out;
    d.z.avail_out = outpiece;
    d.zstatus = inflate(&d.z, Z_NO_FLUSH);
    const uint64_t consumed = inpiece - d.z.avail_in;
    const uint64_t produced = outpiece - d.z.avail_out;
    d.inleft -= consumed;
    if (produced > d.expectedsize - d.produced) {
        d.overlong = d.done = true;
        return 0;
    }
    d.produced += produced;
    // No progress is possible only when the input has run out.
    if (d.zstatus == Z_BUF_ERROR) d.zstatus = (consumed || produced) ? Z_OK : Z_BUF_ERROR;
    if (d.zstatus != Z_OK) d.done = true;
    return produced;
}

// Appends everything the decoder yields, reserving only what the input can
// plausibly hold and growing no further than the stated size.
bool decodeinto(decoder* d, qxslist<uint8_t>& output, uint64_t expectedsize) {
    while (!decodedone(d)) {
        if (output.capacity - output.count < chunksize && output.capacity < expectedsize) {
            const uint64_t grown = qxslist<uint8_t>::grown(output.capacity);
            output.reserve(grown < expectedsize ? grown : expectedsize);
        }
        const uint64_t room = output.capacity - output.count;
        // Past the stated size: one chunk of scratch tells overlong from done.
        static thread_local uint8_t spare[chunksize];
        uint8_t* out = room ? output.data + output.count : spare;
        const uint64_t n = decodesome(d, out, room ? room : chunksize);
        if (room) output.count += n;  // plain bytes, all written by the decoder
    }
    return decodeend(d);
}

}  // namespace

decoder* decodebegin(const qxslist<uint8_t>& input, uint32_t method, uint64_t expectedsize) {
    decoder* d = new decoder;
    d->method = method;
    d->input = &input;
    d->expectedsize = expectedsize;
    if (method == method_lzham) {
        if (!headerisvalid(input, expectedsize)) {
            d->badheader = d->done = true;
            return d;
        }
        const lzham_decompress_params params = lzhamparams(input);
        d->state = lzham_decompress_init(&params);
        d->position = qxlzhamframe_size;
        if (!d->state) d->failedinit = d->done = true;
        return d;
    }
    std::memset(&d->z, 0, sizeof d->z);
    if (inflateInit(&d->z) != Z_OK) {
        d->failedinit = d->done = true;
        return d;
    }
    d->z.next_in = input.data;
    d->inleft = input.size();
    return d;
}

uint64_t decodesome(decoder* d, uint8_t* out, uint64_t room) {
    if (d->done || room == 0) return 0;
    return d->method == method_lzham ? lzhamsome(*d, out, room) : deflatesome(*d, out, room);
}

bool decodedone(const decoder* d) { return d->done; }

bool decodeend(decoder* d) {
    bool ok = false;
    const uint64_t inputsize = d->input->size();
    if (d->method == method_lzham) {
        if (d->state) lzham_decompress_deinit(d->state);
        if (d->badheader) {
            qxlogerror(source, qxht("LZHAM framing header is damaged\n"));
        } else if (d->failedinit) {
            reportstatus(int(LZHAM_DECOMP_STATUS_FAILED_INITIALIZING));
        } else if (d->overlong) {
            reportoverlong(d->expectedsize);
        } else if (d->lzhamstatus != LZHAM_DECOMP_STATUS_SUCCESS) {
            reportstatus(int(d->lzhamstatus));
        } else if (d->position != inputsize) {
            reporttrailing(inputsize - d->position);
        } else if (d->produced != d->expectedsize) {
            reportsize(d->produced, d->expectedsize);
        } else {
            ok = true;
        }
    } else if (d->failedinit) {
        qxlogerror(source, qxht("failed to init decompressor\n"));
    } else {
        inflateEnd(&d->z);
        if (d->overlong) {
            reportoverlong(d->expectedsize);
        } else if (d->zstatus != Z_STREAM_END) {
            reportstatus(d->zstatus);
        } else if (d->inleft != 0) {
            reporttrailing(d->inleft);
        } else if (d->produced != d->expectedsize) {
            reportsize(d->produced, d->expectedsize);
        } else {
            ok = true;
        }
    }
    delete d;
    return ok;
}

bool decompress(const qxslist<uint8_t>& input, qxslist<uint8_t>& output, uint32_t method, uint64_t expectedsize,
                uint64_t reservable) {
    if (method != method_lzham && method != method_deflate) return false;
    const bool affordable =
        expectedsize > 0 && (expectedsize <= plausiblesize(input.size()) || expectedsize <= reservable);
    if (method == method_lzham) {
        if (!headerisvalid(input, expectedsize)) {
            qxlogerror(source, qxht("LZHAM framing header is damaged\n"));
            return false;
        }
        if (affordable) return decompressinplace(input, output, expectedsize);
    }
    const uint64_t plausible = plausiblesize(input.size());
    output.clear();
    output.reserve(affordable || expectedsize < plausible ? expectedsize : plausible);
    return decodeinto(decodebegin(input, method, expectedsize), output, expectedsize);
}

}  // namespace qxcompress
