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
#include "foundation/qxprogress.h"
#include "reflection/qxblocklayout.h"

namespace qxcompress {
namespace {

constexpr qxhashedtext source = qxht("qxcompress");

std::atomic<bool> fastestfortesting{false};
// Negative: one helper per processor. The stream is the same for any count.
std::atomic<int32_t> forcedhelpers{-1};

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

int32_t lzhamhelperthreads() {
    const int32_t forced = forcedhelpers.load(std::memory_order_relaxed);
    if (forced >= 0) return std::min<int32_t>(forced, LZHAM_MAX_HELPER_THREADS);
    const uint32_t processors = std::thread::hardware_concurrency();
    return int32_t(std::clamp<uint32_t>(processors, 1, LZHAM_MAX_HELPER_THREADS));
}

lzham_compress_params lzhamcompressparams(uint32_t level, uint32_t dictlog2) {
    lzham_compress_params params;
    std::memset(&params, 0, sizeof params);
    params.m_struct_size = 48;
    params.m_dict_size_log2 = dictlog2;
    params.m_level = fastestfortesting.load(std::memory_order_relaxed) ? LZHAM_COMP_LEVEL_FASTEST : lzhamlevel(level);
    params.m_table_update_rate = lzhamtableupdaterate;
    params.m_max_helper_threads = lzhamhelperthreads();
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

// The codec's stream goes straight onto the output, behind the header.
bool appendstream(void* output, const uint8_t* bytes, size_t size) {
    static_cast<qxslist<uint8_t>*>(output)->append(bytes, size);
    return true;
}

void reportcompressed(void*, uint64_t done, uint64_t total) { qxprogress::report(qxphase_compression, done, total); }

// The whole input is in memory, so the codec reads it in place and parses
// its segments on several threads at once; the stream is the one the
// codec's streaming calls give.
bool compresslzham(const qxslist<uint8_t>& input, qxslist<uint8_t>& output, uint32_t level, uint32_t dictlog2) {
    resetheader(output);
    const lzham_compress_params params = lzhamcompressparams(level, dictlog2);
    const lzham::stream_sink sink{&output, appendstream, reportcompressed};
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

bool compressdeflate(const qxslist<uint8_t>& input, qxslist<uint8_t>& output, uint32_t level) {
    const int zlevel = fastestfortesting.load(std::memory_order_relaxed) ? 1 : int(deflatelevel(level));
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

}  // namespace

void setfastestfortesting(bool on) { fastestfortesting.store(on, std::memory_order_relaxed); }

void sethelperthreads(int32_t count) { forcedhelpers.store(count < 0 ? -1 : count, std::memory_order_relaxed); }

bool compress(const qxslist<uint8_t>& input, qxslist<uint8_t>& output, uint32_t method, uint32_t level,
              uint32_t dictlog2) {
    qxphasescope phase(qxphase_compression);
    switch (method) {
        case method_lzham:
            return compresslzham(input, output, level, dictlog2);
        case method_deflate:
            return compressdeflate(input, output, level);
        default:
            return false;
    }
}

}  // namespace qxcompress
