// The reader of the binary property format (reflection/qxproperties.h):
// checks a file of any mode, decrypts and decompresses its payload, and fills
// an object tree of a given root type through the type and property
// descriptors.
//
// Every block is checked against its parent before it is used: a damaged or
// hostile file gives a status and one log line (source "qxreadproperties"),
// never a crash. Allocations follow the bytes that are actually present or
// decoded, never a size field taken on trust.
#pragma once
#include <cstdint>

#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "reflection/qxtypeinfo.h"

enum class qxreadstatus : uint32_t {
    ok = 0,
    unreadable,               // the file cannot be opened or read
    badfileblock,             // the file block's head does not describe this file
    badrecord,                // the qxfile_compressed record is not laid out as written
    badsizes,                 // the record's sizes disagree with its payload
    keyneeded,                // the payload is encrypted and no key was given
    badcompressedchecksum,    // CRC-32 of the compressed payload (damage, or a wrong key)
    decompressionfailed,      // framing header or compressed stream damaged
    baduncompressedchecksum,  // CRC-32 of the decompressed tree
    badrootblock,             // the root object block's head
    wrongroottype,            // the root is of another type than the one asked for
    badblock,                 // a block's extents do not fit its parent
    typemismatch,             // a member's block carries another type than the member has
    badvalue,                 // a value block's data is not a whole encoding of its member
    toodeep,                  // objects nested deeper than any real tree
};

// A short English text for a status, e.g. "checksum of the decompressed data
// does not match".
const char* qxreadstatustext(qxreadstatus status);

// The mode of a file whose payload could not be looked at (encrypted without
// a key, or damaged before its mode shows).
inline constexpr uint32_t qxreadmode_unknown = 0xFFFFFFFFu;

// What a file says about itself; filled as far as the checks got.
struct qxpropertyfileinfo {
    uint32_t mode = qxreadmode_unknown;  // else 0 uncompressed, 1 LZHAM, 2 deflate
    bool encrypted = false;
    uint64_t filesize = 0;
    uint64_t sizeuncompressed = 0;      // bytes of the root object block
    uint64_t sizecompressed = 0;        // the compressor's output; mode 0: as uncompressed
    uint32_t checksumuncompressed = 0;  // as stored (modes 1 and 2)
    uint32_t checksumcompressed = 0;
    bool haschecksums = false;  // modes 1 and 2
    bool checksumcompressedok = false;
    bool checksumuncompressedok = false;
    uint64_t roottypeid = 0;  // 0 until the root block's head was read
    // The tree was larger than the caller allowed and was not decompressed:
    // the sizes and checksums are as stored, nothing after them is checked.
    bool treeskipped = false;
};

// Nesting of objects beyond this is refused (real trees are a few deep).
inline constexpr uint32_t qxreadmaxdepth = 256;

// Everything that needs no type: the file block, the record with both sizes
// and both checksums, the framing header, decryption, decompression, the
// root block's head and the extents of every block in the tree. payload (if
// given) receives the root object block. name only labels the log line. A
// tree whose stated size is above maxtree is neither decrypted nor
// decompressed: the status is ok with info.treeskipped set.
qxreadstatus qxinspectproperties(const qxslist<uint8_t>& file, const qxstring& key, qxpropertyfileinfo& info,
                                 qxslist<uint8_t>* payload = nullptr, const qxstring& name = qxstring(),
                                 uint64_t maxtree = UINT64_MAX);

// Fills root (a default object of root.type) from a root object block as
// qxwriterootblock writes it. On failure root may be partly filled.
qxreadstatus qxreadrootblock(const uint8_t* block, uint64_t size, qxtyped_pointer root,
                             const qxstring& name = qxstring());

// Every check of qxreadrootblock without keeping the tree: the root, each
// list element and each pointee is filled into an object of its own that is
// dropped once its members are checked. Memory stays within one object per
// nesting level and the largest single value, however many objects the
// block declares.
qxreadstatus qxcheckrootblock(const uint8_t* block, uint64_t size, const qxtypeinfo* roottype,
                              const qxstring& name = qxstring());

// How a check that streams the tree goes, and what it found.
struct qxstreamcheck {
    // The root type's descriptors by its identifier: null (or a type it
    // returns null for) checks everything but the member types.
    const qxtypeinfo* (*findroottype)(uint64_t id) = nullptr;
    // Bytes of the tree held at once: the decoder's window, one piece of its
    // output and the largest value. A window above it leaves the tree
    // unchecked (info.treeskipped); a value above it leaves the member types
    // unchecked (typeschecked false).
    uint64_t maxheld = UINT64_MAX;
    const qxtypeinfo* roottype = nullptr;
    bool typeschecked = false;
    uint64_t held = 0;  // the most that was held at once
};

// Every check of qxinspectproperties followed by qxcheckrootblock, with the
// same status, on the tree as it is decompressed: what is held besides the
// file is the decrypted payload and check.held, however large the tree.
qxreadstatus qxstreamcheckproperties(const qxslist<uint8_t>& file, const qxstring& key, qxpropertyfileinfo& info,
                                     qxstreamcheck& check, const qxstring& name = qxstring());

// Inspection and filling in one, from the bytes of a file or from a path.
qxreadstatus qxparseproperties(const qxslist<uint8_t>& file, qxtyped_pointer root, const qxstring& key,
                               qxpropertyfileinfo* info = nullptr, const qxstring& name = qxstring());
qxreadstatus qxreadproperties(const qxstring& path, qxtyped_pointer root, const qxstring& key,
                              qxpropertyfileinfo* info = nullptr);
