#include "reflection/qxcompress.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "codec/lzham.h"
#include "codec/lzham_ext.h"
#include "foundation/qxassert.h"
#include "foundation/qxbytes.h"
#include "foundation/qxlog.h"
#include "foundation/qxphasetimer.h"
#include "foundation/qxplatform.h"
#include "foundation/qxprogress.h"
#include "reflection/qxblocklayout.h"

namespace qxcompress {
namespace {

constexpr qxhashedtext source = qxht("qxcompress");

// The status numbers of the deflate path are those of the original
// compressor interface: done 1, okay-but-unfinished 0 (what a full output
// area gives), output failure -1, bad parameter -2.
constexpr int deflatestatus_badparam = -2;
constexpr int deflatestatus_putbuffailed = -1;
constexpr int deflatestatus_okay = 0;
constexpr int deflatestatus_done = 1;

// ---- LZHAM ---------------------------------------------------------------

lzham_compress_level lzhamlevel(uint32_t level) {
    switch (level) {
        case 0:
            return LZHAM_COMP_LEVEL_FASTER;
        case 1:
            return LZHAM_COMP_LEVEL_DEFAULT;
        case 2:
            return LZHAM_COMP_LEVEL_BETTER;
        case 3:
            return LZHAM_COMP_LEVEL_UBER;
        default:
            return LZHAM_COMP_LEVEL_FASTEST;
    }
}

// Negative: one helper per processor this process may run on. The stream
// is the same for any count.
int32_t lzhamhelperthreads(int32_t asked) {
    if (asked >= 0) return std::min<int32_t>(asked, LZHAM_MAX_HELPER_THREADS);
    const uint32_t processors = qxplatform::usableprocessors();
    return int32_t(std::clamp<uint32_t>(processors, 1, LZHAM_MAX_HELPER_THREADS));
}

lzham_compress_params lzhamcompressparams(uint32_t level, uint32_t dictlog2, const qxcompressoptions& options) {
    lzham_compress_params params;
    std::memset(&params, 0, sizeof params);
    params.m_struct_size = 48;
    params.m_dict_size_log2 = dictlog2;
    params.m_level = options.fastestfortesting ? LZHAM_COMP_LEVEL_FASTEST : lzhamlevel(level);
    params.m_table_update_rate = lzhamtableupdaterate;
    params.m_max_helper_threads = lzhamhelperthreads(options.helperthreads);
    params.m_compress_flags = LZHAM_COMP_FLAG_DETERMINISTIC_PARSING |
                              LZHAM_COMP_FLAG_TRADEOFF_DECOMPRESSION_RATE_FOR_COMP_RATIO |
                              LZHAM_COMP_FLAG_WRITE_ZLIB_STREAM;
    return params;
}

void resetheader(qxslist<uint8_t>& output) {
    output.clear();
    if (output.capacity < qxlzhamframe_size) {
        output.destroy();
        output.reserve(qxlzhamframe_size);
    }
    output.resize(qxlzhamframe_size);
    std::memset(output.data, 0, qxlzhamframe_size);
}

// The header goes in front of the stream that follows it in output.
void fillheader(qxslist<uint8_t>& output, uint64_t inputsize, uint32_t dictlog2) {
    qxassert(output.size() >= qxlzhamframe_size);
    uint8_t* h = output.data;
    qxstorele32(h + qxlzhamframe_sizeat, qxlzhamframe_size);
    qxstorele32(h + qxlzhamframe_markat, qxlzhamframe_mark);
    qxstorele64(h + qxlzhamframe_inputsizeat, inputsize);
    qxstorele64(h + qxlzhamframe_outputsizeat, output.size());
    for (uint64_t at : qxlzhamframe_zero64at) qxstorele64(h + at, 0);
    qxstorele64(h + qxlzhamframe_secondmarkat, qxlzhamframe_secondmark);
    qxstorele32(h + qxlzhamframe_dictlog2at, dictlog2);
    qxstorele32(h + qxlzhamframe_updaterateat, lzhamtableupdaterate);
    for (uint64_t at : qxlzhamframe_zero32at) qxstorele32(h + at, 0);
}

struct lzhamsink {
    qxslist<uint8_t>* output;
    qxphaseid phase;
};

// The codec's stream goes straight onto the output, behind the header.
bool appendstream(void* sink, const uint8_t* bytes, size_t size) {
    static_cast<lzhamsink*>(sink)->output->append(bytes, size);
    return true;
}

void reportcompressed(void* sink, uint64_t done, uint64_t total) {
    const qxphaseid phase = static_cast<lzhamsink*>(sink)->phase;
    if (phase < qxphaselimit) qxprogress::report(phase, done, total);
}

// The whole input is in memory, so the codec reads it in place and parses
// its segments on several threads at once; the stream is the one the
// codec's streaming calls give.
bool compresslzham(const qxslist<uint8_t>& input, qxslist<uint8_t>& output, uint32_t level, uint32_t dictlog2,
                   const qxcompressoptions& options) {
    resetheader(output);
    const lzham_compress_params params = lzhamcompressparams(level, dictlog2, options);
    lzhamsink target{&output, options.phase};
    const lzham::stream_sink sink{&target, appendstream, reportcompressed};
    const lzham_compress_status_t status = lzham::compress_buffer(params, input.data, input.size(), sink, nullptr);
    if (status != LZHAM_COMP_STATUS_SUCCESS) {
        qxlogerror(source, qxht("compression failed with status %d\n"), int(status));
        return false;
    }
    fillheader(output, input.size(), dictlog2);
    return true;
}

// ---- deflate -------------------------------------------------------------

uint32_t deflatelevel(uint32_t level) {
    switch (level) {
        case 0:
            return 3;
        case 1:
            return 5;
        case 2:
            return 7;
        default:
            return 9;
    }
}

int mirrorstatus(int zstatus) {
    switch (zstatus) {
        case Z_STREAM_END:
            return deflatestatus_done;
        case Z_OK:
        case Z_BUF_ERROR:
            return deflatestatus_okay;
        case Z_STREAM_ERROR:
            return deflatestatus_badparam;
        default:
            return deflatestatus_putbuffailed;
    }
}

// zlib counts in 32 bits; larger buffers go through in pieces, which
// changes nothing about the single finishing pass over the whole input.
constexpr uint64_t zlibpiece = uint64_t(1) << 30;

int rundeflate(z_stream& z, const qxslist<uint8_t>& input, uint8_t* area, uint64_t areasize, uint64_t& produced) {
    uint64_t inleft = input.size(), outleft = areasize;
    z.next_in = input.data;
    z.next_out = area;
    int zstatus;
    for (;;) {
        const uInt inpiece = uInt(inleft < zlibpiece ? inleft : zlibpiece);
        const uInt outpiece = uInt(outleft < zlibpiece ? outleft : zlibpiece);
        z.avail_in = inpiece;
        z.avail_out = outpiece;
        zstatus = deflate(&z, inpiece == inleft ? Z_FINISH : Z_NO_FLUSH);
        inleft -= inpiece - z.avail_in;
        outleft -= outpiece - z.avail_out;
        if (zstatus != Z_OK || outleft == 0) break;
    }
    produced = areasize - outleft;
    return mirrorstatus(zstatus);
}

bool compressdeflate(const qxslist<uint8_t>& input, qxslist<uint8_t>& output, uint32_t level,
                     const qxcompressoptions& options) {
    const int zlevel = options.fastestfortesting ? 1 : int(deflatelevel(level));
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (deflateInit(&z, zlevel) != Z_OK) {
        qxlogerror(source, qxht("failed to init compressor (level=%d)\n"), zlevel);
        return false;
    }
    // The output area is exactly as large as the input: data that deflate
    // would make longer does not fit and the call fails.
    const uint64_t areasize = input.size();
    uint8_t* area = static_cast<uint8_t*>(qxalloc(areasize ? areasize : 1, "qxcompress::deflate", true));
    if (!area) qxoutofmemory(areasize, "qxcompress::deflate");
    uint64_t produced = 0;
    const int status = rundeflate(z, input, area, areasize, produced);
    deflateEnd(&z);
    if (status != deflatestatus_done) {
        qxfree(area);
        qxlogerror(source, qxht("compressor failed with status %d!\n"), status);
        return false;
    }
    output.clear();
    output.append(area, produced);
    qxfree(area);
    return true;
}

bool compresswith(const qxslist<uint8_t>& input, qxslist<uint8_t>& output, uint32_t method, uint32_t level,
                  uint32_t dictlog2, const qxcompressoptions& options) {
    switch (method) {
        case method_lzham:
            return compresslzham(input, output, level, dictlog2, options);
        case method_deflate:
            return compressdeflate(input, output, level, options);
        default:
            return false;
    }
}

}  // namespace

bool compress(const qxslist<uint8_t>& input, qxslist<uint8_t>& output, uint32_t method, uint32_t level,
              uint32_t dictlog2, const qxcompressoptions& options) {
    // A scope of qxphasenone would take the time out of the caller's phase.
    if (options.phase >= qxphaselimit) return compresswith(input, output, method, level, dictlog2, options);
    qxphasescope phase(options.phase);
    return compresswith(input, output, method, level, dictlog2, options);
}

}  // namespace qxcompress
