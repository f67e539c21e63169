// qxcompress: the compression front end of the binary property files.
// Method 1 is our LZHAM-format codec behind a 64-byte framing header of our
// own (laid out in reflection/qxblocklayout.h); method 0 is deflate (a zlib
// stream, no extra header).
#pragma once
#include <cstdint>

#include "foundation/qxslist.h"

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
              uint32_t dictlog2);

// The inverse of compress: output receives exactly expectedsize bytes or the
// call fails. The LZHAM framing header is checked field by field and must
// describe exactly this input and expectedsize; the stream must end exactly
// at the end of input and its Adler-32 must match. Output grows only as
// bytes are actually decoded, so a false size claim cannot make it allocate
// more than the data produce. False after an error line with the source
// "qxcompress"; unknown methods return false silently.
bool decompress(const qxslist<uint8_t>& input, qxslist<uint8_t>& output, uint32_t method, uint64_t expectedsize);

// A testing knob, process-wide and off at start: while on, compress ignores
// the level it is given and uses the fastest setting of its method (LZHAM's
// fastest level, zlib level 1). Fuzz targets turn it on once at start so
// that each run stays quick; the programs never touch it.
void setfastestfortesting(bool on);

// The helper threads LZHAM compression asks the codec for: count (0 for
// none), or with a negative count one per processor, the default. The
// compressed bytes do not depend on it.
void sethelperthreads(int32_t count);

}  // namespace qxcompress
