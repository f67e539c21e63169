// The binary property format: an object tree as nested, length-prefixed
// blocks, each headed by four 64-bit fields (type identifier, member-name
// hash or tag, extent A, extent B).
//
//     mode 0       file block (root type, file tag) holding the root's
//                  object block, uncompressed
//     mode 2       file block of a qxfile_compressed record whose payload is
//                  the root's object block deflated (a zlib stream)
//     other modes  the same with LZHAM behind its 64-byte framing header
//
// With a non-empty key the payload is Blowfish-encrypted (ECB, zero-padded
// to 8 bytes). The byte layout is reflection/qxblocklayout.h, the reader
// reflection/qxreadproperties.h.
#pragma once
#include <cstdint>

#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "reflection/qxblocklayout.h"
#include "reflection/qxcompress.h"
#include "reflection/qxpropertywriter.h"
#include "reflection/qxtypeinfo.h"

// What the compressed modes ask of the compression front end.
inline constexpr uint32_t qxpropertycompresslevel = 3;
inline constexpr uint32_t qxpropertydictlog2 = 21;

// Appends root's object block (head tagged "object", then its members) to
// buffer.
void qxwriterootblock(qxslist<uint8_t>& buffer, qxtyped_pointer root);

// The bytes of the whole file for root into file (its content replaced).
// The writer's buffer holds the uncompressed serialisation afterwards. False
// only when compression fails; that is logged with path in the message.
// compression is handed to the compression front end as it is.
bool qxserializeproperties(qxpropertywriter& writer, qxtyped_pointer root, uint32_t mode, const qxstring& key,
                           qxslist<uint8_t>& file, const qxstring& path = qxstring(),
                           const qxcompressoptions& compression = {});

// The second half of qxserializeproperties for a compressed mode: the file
// for the root block already in writer.buffer, which no longer needs the
// tree, so the tree may be read by others meanwhile.
bool qxpackrootblock(qxpropertywriter& writer, uint32_t mode, const qxstring& key, qxslist<uint8_t>& file,
                     const qxstring& path = qxstring(), const qxcompressoptions& compression = {});

// Serialises root and writes the file in one piece. True when the file was
// written completely.
bool qxwriteproperties(qxpropertywriter& writer, const qxstring& path, qxtyped_pointer root, uint32_t mode,
                       const qxstring& key);
