// The wrapper record of a compressed binary property file: the sizes and
// CRC-32 values of the serialised tree before and after compression, and the
// compressor's output (encrypted when the file was written with a key).
#pragma once
#include <cstdint>

#include "foundation/qxslist.h"
#include "reflection/qxblocklayout.h"
#include "reflection/qxtypeinfo.h"

struct qxfile_compressed {
    uint64_t SizeUncompressed = 0;
    uint64_t SizeCompressed = 0;  // before any encryption padding
    uint32_t ChecksumUncompressed = 0;
    uint32_t ChecksumCompressed = 0;  // of the compressor's output, before encryption
    qxslist<uint8_t> Compressed;
};

template <>
const qxtypeinfo* qxtypeof<qxfile_compressed>();
