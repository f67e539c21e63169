// qxcompress: the compression front end of the binary property files.
// Method 1 is our LZHAM-format codec behind a 64-byte framing header of our
// own (laid out in reflection/qxblocklayout.h); method 0 is deflate (a zlib
// stream, no extra header).
#pragma once
#include <cstdint>

#include "foundation/qxphasetimer.h"
#include "foundation/qxslist.h"

// How one compression runs; the defaults are what the programs use. None of
// it changes the compressed bytes except fastestfortesting.
struct qxcompressoptions {
    // Ignores the level given and uses the fastest setting of the method
    // (LZHAM's fastest level, zlib level 1): fuzz targets and tests that
    // only need some valid stream stay quick with it.
    bool fastestfortesting = false;
    // The helper threads LZHAM compression asks the codec for: this many
    // (0 for none), or with a negative count one per processor.
    int32_t helperthreads = -1;
    // Whose phase the compression's time and progress reports count
    // towards (foundation/qxphasetimer.h); with qxphasenone it is left to
    // the caller's enclosing phase and reports nothing.
    qxphaseid phase = qxphasenone;
};

namespace qxcompress {

enum : uint32_t {
    method_deflate = 0,
    method_lzham = 1,
};

// The table update rate of the codec, recorded in the framing header
// (reflection/qxblocklayout.h).
inline constexpr uint32_t lzhamtableupdaterate = 20;

// output receives the complete compressed form of input (its previous
// content is discarded). level is 0..3 (3 = the strongest; other values act
// as 3 for deflate and as the fastest LZHAM level); dictlog2 (15..29) is
// used by LZHAM only. False after an error line with the source
// "qxcompress"; any method other than 0 and 1 returns false silently.
bool compress(const qxslist<uint8_t>& input, qxslist<uint8_t>& output, uint32_t method, uint32_t level,
              uint32_t dictlog2, const qxcompressoptions& options = {});

// The inverse of compress: output receives exactly expectedsize bytes or the
// call fails. The LZHAM framing header is checked field by field and must
// describe exactly this input and expectedsize; the stream must end exactly
// at the end of input and its Adler-32 must match. Output grows only as
// bytes are actually decoded, so a false size claim cannot make it allocate
// more than the data produce. False after an error line with the source
// "qxcompress"; unknown methods return false silently.
// reservable is what the caller can afford output to take at once: when
// expectedsize is within it, output is reserved for exactly that and never
// grows, else it grows with the decoded bytes, never beyond expectedsize.
bool decompress(const qxslist<uint8_t>& input, qxslist<uint8_t>& output, uint32_t method, uint64_t expectedsize,
                uint64_t reservable = 0);

// The same decoding a piece at a time, for a reader that looks at the bytes
// as they come and keeps none of them: decodebegin, decodesome until done,
// then decodeend for the verdict decompress would give (with its error
// line). input must outlive the decoder.
struct decoder;
decoder* decodebegin(const qxslist<uint8_t>& input, uint32_t method, uint64_t expectedsize);
// Up to room bytes into out; 0 when nothing came this time (see decodedone).
uint64_t decodesome(decoder* d, uint8_t* out, uint64_t room);
bool decodedone(const decoder* d);
bool decodeend(decoder* d);

}  // namespace qxcompress
