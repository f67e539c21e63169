// The layout of binary property files, described once for the writer
// (qxproperties), the reader (qxreadproperties), the compression front end
// (qxcompress) and whatever looks into files from outside. Every number in a
// file is little-endian (foundation/qxbytes.h).
//
// A block is a head of four 64-bit fields followed by a body:
//
//     offset  field     object, collection, file block    value block
//     0       type      the object's type identifier      the value type (lists: the element type)
//     8       name      member-name hash, or a tag        member-name hash
//     16      extent A  the whole block, head included    head plus data, without padding
//     24      extent B  the head's size, 32               extent A rounded up to a multiple of 8
//
// Every block occupies a multiple of 8 bytes, value data being followed by
// zero bytes up to extent B. The next block starts at extent A of a
// container (object, collection, file) and at extent B of a value block.
// Value blocks are told from containers by their type: the basic value
// types have fixed identifiers (qxisbasictypeid).
//
// The forms of a file, by the mode it is written with:
//
//     uncompressed   file block (root type, file tag)
//                      root object block (root type, object tag), its members
//     compressed     file block (qxfile_compressed, file tag)
//                      record object block (qxfile_compressed, object tag)
//                        the record's five value blocks at fixed offsets
//
// A compressed payload starts with the LZHAM framing header (below) or is a
// zlib stream (deflate).
#pragma once
#include <cstdint>

#include "foundation/qxbytes.h"
#include "reflection/qxbasictypes.h"

// ---- the block head ---------------------------------------------------------

inline constexpr uint64_t qxblockhead_typeat = 0;
inline constexpr uint64_t qxblockhead_nameat = 8;
inline constexpr uint64_t qxblockhead_extentaat = 16;
inline constexpr uint64_t qxblockhead_extentbat = 24;
inline constexpr uint64_t qxblockheadsize = 32;

// Blocks start and end on multiples of this.
inline constexpr uint64_t qxblockalignment = 8;

// The name field of a file block, and of the root object block inside it.
inline constexpr uint64_t qxblocktag_file = 0xec5f6d20cb86e3c3ull;
inline constexpr uint64_t qxblocktag_object = 0x26d45b846b0825ceull;  // qxhash of "object"

struct qxblockhead {
    uint64_t type = 0;
    uint64_t name = 0;
    uint64_t extenta = 0;
    uint64_t extentb = 0;
};

inline qxblockhead qxloadblockhead(const uint8_t* p) {
    return qxblockhead{qxloadle64(p + qxblockhead_typeat), qxloadle64(p + qxblockhead_nameat),
                       qxloadle64(p + qxblockhead_extentaat), qxloadle64(p + qxblockhead_extentbat)};
}

inline void qxstoreblockhead(uint8_t* p, const qxblockhead& head) {
    qxstorele64(p + qxblockhead_typeat, head.type);
    qxstorele64(p + qxblockhead_nameat, head.name);
    qxstorele64(p + qxblockhead_extentaat, head.extenta);
    qxstorele64(p + qxblockhead_extentbat, head.extentb);
}

// n rounded up to the block alignment; n must leave room for the rounding.
constexpr uint64_t qxblockpadded(uint64_t n) { return (n + qxblockalignment - 1) & ~(qxblockalignment - 1); }

// ---- the extent rules ---------------------------------------------------------

struct qxblockextents {
    uint64_t a = 0;
    uint64_t b = 0;
};

// A container of length bytes, head included.
constexpr qxblockextents qxcontainerextents(uint64_t length) { return qxblockextents{length, qxblockheadsize}; }

// A value block whose data has datasize bytes before the padding.
constexpr qxblockextents qxvalueextents(uint64_t datasize) {
    return qxblockextents{qxblockheadsize + datasize, qxblockpadded(qxblockheadsize + datasize)};
}

// Whether a container head describes a block of at most room bytes.
constexpr bool qxcontainerfits(const qxblockhead& h, uint64_t room) {
    return h.extentb == qxblockheadsize && h.extenta >= qxblockheadsize && h.extenta % qxblockalignment == 0 &&
           h.extenta <= room;
}

// Whether a value head describes a block of at most room bytes.
constexpr bool qxvaluefits(const qxblockhead& h, uint64_t room) {
    return h.extenta >= qxblockheadsize && h.extenta <= UINT64_MAX - (qxblockalignment - 1) &&
           h.extentb == qxblockpadded(h.extenta) && h.extentb <= room;
}

// The bytes a block occupies: where its next sibling starts.
constexpr uint64_t qxblockspan(const qxblockhead& h, bool isvalue) { return isvalue ? h.extentb : h.extenta; }

// ---- the forms of a file ------------------------------------------------------

inline constexpr uint32_t qxpropertymode_uncompressed = 0;
inline constexpr uint32_t qxpropertymode_lzham = 1;  // and every mode other than 0 and 2
inline constexpr uint32_t qxpropertymode_deflate = 2;

// The uncompressed form: the root object block right after the file head.
inline constexpr uint64_t qxfile_rootat = qxblockheadsize;

// ---- the qxfile_compressed record of the compressed form ----------------------

// A fixed identifier, not the name's hash.
inline constexpr uint64_t qxtypeid_qxfile_compressed = 0xb7eb3cb7c724feb5ull;

// One of the record's value blocks, as it sits in a compressed file.
struct qxrecordfield {
    uint64_t type;      // the value type identifier
    uint64_t name;      // the member-name hash
    uint64_t at;        // the offset of its head in the file
    uint64_t datasize;  // its data bytes (the payload's: as long as the payload)
};

inline constexpr uint64_t qxrecord_objectat = qxblockheadsize;
inline constexpr uint64_t qxrecord_firstfieldat = qxrecord_objectat + qxblockheadsize;
// A count or a checksum: 8 or 4 data bytes, 40 bytes with the padding.
inline constexpr uint64_t qxrecord_numberspan = qxblockheadsize + 8;

inline constexpr qxrecordfield qxrecord_sizeuncompressed = {qxtypeid_uint64, 0xe014b2ea6efa52ceull,
                                                            qxrecord_firstfieldat + 0 * qxrecord_numberspan, 8};
inline constexpr qxrecordfield qxrecord_sizecompressed = {qxtypeid_uint64, 0xa08f53b2ac520083ull,
                                                          qxrecord_firstfieldat + 1 * qxrecord_numberspan, 8};
inline constexpr qxrecordfield qxrecord_checksumuncompressed = {qxtypeid_uint32, 0x7c0d820a3f615ae8ull,
                                                                qxrecord_firstfieldat + 2 * qxrecord_numberspan, 4};
inline constexpr qxrecordfield qxrecord_checksumcompressed = {qxtypeid_uint32, 0x9ce2efab6ae05f19ull,
                                                              qxrecord_firstfieldat + 3 * qxrecord_numberspan, 4};
inline constexpr qxrecordfield qxrecord_compressed = {qxtypeid_uint8, 0x34f2f18984d8b79cull,
                                                      qxrecord_firstfieldat + 4 * qxrecord_numberspan, 0};

// The four number blocks in the one order the writer uses.
inline constexpr qxrecordfield qxrecord_numbers[4] = {qxrecord_sizeuncompressed, qxrecord_sizecompressed,
                                                      qxrecord_checksumuncompressed, qxrecord_checksumcompressed};

constexpr uint64_t qxrecorddataat(const qxrecordfield& field) { return field.at + qxblockheadsize; }

// Where the payload starts; a compressed file is this long plus the payload
// rounded up to the block alignment.
inline constexpr uint64_t qxrecord_payloadat = qxrecorddataat(qxrecord_compressed);

// ---- the LZHAM framing header -------------------------------------------------

// 64 bytes in front of every LZHAM stream that qxcompress writes:
//
//     offset  width  content
//     0       4      the header's size, 64
//     4       4      the mark 0xa810bef4
//     8       8      the size of the uncompressed input
//     16      8      the size of the whole output, this header included
//     24      8      0
//     32      8      0
//     40      8      the second mark 0x17f34df32797945c
//     48      4      the dictionary size log2 used
//     52      4      the table update rate used
//     56      4      0
//     60      4      0
inline constexpr uint32_t qxlzhamframe_size = 64;

inline constexpr uint64_t qxlzhamframe_sizeat = 0;
inline constexpr uint64_t qxlzhamframe_markat = 4;
inline constexpr uint64_t qxlzhamframe_inputsizeat = 8;
inline constexpr uint64_t qxlzhamframe_outputsizeat = 16;
inline constexpr uint64_t qxlzhamframe_zero64at[2] = {24, 32};
inline constexpr uint64_t qxlzhamframe_secondmarkat = 40;
inline constexpr uint64_t qxlzhamframe_dictlog2at = 48;
inline constexpr uint64_t qxlzhamframe_updaterateat = 52;
inline constexpr uint64_t qxlzhamframe_zero32at[2] = {56, 60};

inline constexpr uint32_t qxlzhamframe_mark = 0xa810bef4u;
inline constexpr uint64_t qxlzhamframe_secondmark = 0x17f34df32797945cull;

// The first eight bytes, size and mark, read as one word: how a reader tells
// an LZHAM payload from a zlib stream.
inline constexpr uint64_t qxlzhamframe_signature = uint64_t(qxlzhamframe_mark) << 32 | qxlzhamframe_size;
