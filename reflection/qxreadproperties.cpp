#include "reflection/qxreadproperties.h"

#include <cstring>

#include "foundation/qxassert.h"
#include "foundation/qxbytes.h"
#include "foundation/qxfile.h"
#include "foundation/qxlog.h"
#include "reflection/qx2propertyinfo.h"
#include "reflection/qxbasictypes.h"
#include "reflection/qxblocklayout.h"
#include "reflection/qxblowfish.h"
#include "reflection/qxcompress.h"
#include "reflection/qxcrc32.h"
#include "reflection/qxfile_compressed.h"
#include "reflection/qxproperties.h"

namespace {

constexpr qxhashedtext source = qxht("qxreadproperties");

// Every caller has made sure that a whole head lies between at and end.
qxblockhead headat(const uint8_t* data, uint64_t at, uint64_t end) {
    // at <= end has to be tested first: the difference is unsigned and would wrap to a huge number
    // if at were larger.
    qxassert(at <= end && end - at >= qxblockheadsize);
    return qxloadblockhead(data + at);
}

// The outcome of a check, with the byte where it failed.
struct failure {
    qxreadstatus status = qxreadstatus::ok;
    uint64_t offset = 0;
};

failure failat(qxreadstatus status, uint64_t offset) { return failure{status, offset}; }
bool failed(const failure& f) { return f.status != qxreadstatus::ok; }

qxreadstatus report(const failure& f, const qxstring& name) {
    // Success is silent. The public functions call this last, on the final outcome, so a failure
    // is logged once and its offset is already the one to show.
    if (!failed(f)) return qxreadstatus::ok;
    qxlogerror(source, qxht("'%s' rejected: %s (byte %u)\n"), name, qxreadstatustext(f.status), f.offset);
    return f.status;
}

// ---- the tree without types: extents only ----------------------------------

// Value and object blocks are told apart by their type: the basic value types
// have fixed identifiers, everything else is a registered object type.
failure checkblocks(const uint8_t* data, uint64_t from, uint64_t to, uint32_t depth) {
    // The recursion follows the nesting in the data, so without a limit a long chain of nested
    // blocks would use up the stack.
    if (depth > qxreadmaxdepth) return failat(qxreadstatus::toodeep, from);
    while (from < to) {
        // A rest shorter than a head means that the extents of the blocks before it do not add up
        // to the parent's.
        if (to - from < qxblockheadsize) return failat(qxreadstatus::badblock, from);
        const qxblockhead h = headat(data, from, to);
        if (qxisbasictypeid(h.type)) {
            if (!qxvaluefits(h, to - from)) return failat(qxreadstatus::badblock, from);
            // In a value block extentb is the distance to the next block, while extenta covers the
            // head and the data. An object block has its distance in extenta.
            from += h.extentb;
            continue;
        }
        if (!qxcontainerfits(h, to - from)) return failat(qxreadstatus::badblock, from);
        // The children have to fill the space behind the head exactly. With a 32-byte head, a
        // block at byte 100 with extenta 96 has its children from 132 to 196.
        const failure inner = checkblocks(data, from + qxblockheadsize, from + h.extenta, depth + 1);
        if (failed(inner)) return inner;
        from += h.extenta;
    }
    return failure{};
}

failure checkrootblock(const uint8_t* data, uint64_t size, uint64_t& roottype) {
    if (size < qxblockheadsize) return failat(qxreadstatus::badrootblock, 0);
    const qxblockhead h = headat(data, 0, size);
    // The root has to span the whole buffer, so bytes after it are as wrong as missing ones. A
    // basic type is refused because the content is read as member blocks.
    if (h.name != qxblocktag_object || h.extenta != size || !qxcontainerfits(h, size) || qxisbasictypeid(h.type)) {
        return failat(qxreadstatus::badrootblock, 0);
    }
    // Set before the children are checked, so the caller learns the root's type even when a block
    // further in is bad.
    roottype = h.type;
    return checkblocks(data, qxblockheadsize, size, 1);
}

// ---- filling an object through its descriptors ----------------------------

// The tree's bytes as the filler reads them: always forwards, each head
// and value once.
struct wholetree {
    const uint8_t* data;
    const uint8_t* span(uint64_t at, uint64_t) const { return data + at; }
};

template <typename Tree>
struct filler {
    Tree& tree;
    // Checking only: each list element and pointee is filled into an object
    // of its own that is dropped once checked, so nothing of the tree is kept.
    bool scratch = false;

    // A fresh object of type that is destroyed when it goes out of scope;
    // null when the type has no factory.
    struct scratchobject {
        const qxtypeinfo* type;
        void* object;
        // The type must not be null, since both the constructor and the destructor call through
        // it.
        explicit scratchobject(const qxtypeinfo* t) : type(t), object(t->createobject()) {}
        // A copy would destroy the same object a second time.
        scratchobject(const scratchobject&) = delete;
        scratchobject& operator=(const scratchobject&) = delete;
        ~scratchobject() { type->destroyobject(object); }
    };

    // Bases come first in the writing order; they share the object's address.
    const qx2propertyinfo* findproperty(const qxtypeinfo* type, uint64_t namehash) const {
        // The search goes depth first and the first match wins, so a name registered by both a
        // base and the type itself finds the base's descriptor. Names are compared by hash alone.
        for (const qxtypeinfo* base : type->bases) {
            if (const qx2propertyinfo* p = findproperty(base, namehash)) return p;
        }
        for (const qx2propertyinfo* p : type->properties) {
            if (p->name.hash == namehash) return p;
        }
        return nullptr;
    }

    failure members(const qxtypeinfo* type, void* object, uint64_t from, uint64_t to, uint32_t depth) const {
        if (depth > qxreadmaxdepth) return failat(qxreadstatus::toodeep, from);
        while (from < to) {
            if (to - from < qxblockheadsize) return failat(qxreadstatus::badblock, from);
            const uint8_t* head = tree.span(from, qxblockheadsize);
            if (!head) return failat(qxreadstatus::badblock, from);
            const qxblockhead h = qxloadblockhead(head);
            const qx2propertyinfo* property = findproperty(type, h.name);
            uint64_t length = 0;
            const failure f = property ? member(*property, object, h, from, to - from, depth, length)
                                       : skip(h, from, to - from, length);
            if (failed(f)) return f;
            from += length;
        }
        return failure{};
    }

    // A member this type does not register: passed over whole.
    failure skip(const qxblockhead& h, uint64_t at, uint64_t room, uint64_t& length) const {
        // With no descriptor to ask, the type identifier alone decides how the extents are read.
        // Skipping lets a file with members that are no longer registered still load.
        const bool value = qxisbasictypeid(h.type);
        if (value ? !qxvaluefits(h, room) : !qxcontainerfits(h, room)) return failat(qxreadstatus::badblock, at);
        length = qxblockspan(h, value);
        return failure{};
    }

    failure member(const qx2propertyinfo& property, void* object, const qxblockhead& h, uint64_t at, uint64_t room,
                   uint32_t depth, uint64_t& length) const {
        const qxtypeinfo* type = property.valuetype();
        // The types have to be identical, as nothing is converted. A known name with another type
        // is an error and is not skipped like an unknown name.
        if (!type || h.type != type->id) return failat(qxreadstatus::typemismatch, at);
        // This has to come before the container branch: a list or array of basic values is not an
        // object and sits in a single value block.
        if (!property.isobject()) return value(property, object, h, at, room, length);
        if (!qxcontainerfits(h, room)) return failat(qxreadstatus::badblock, at);
        length = h.extenta;
        if (property.islist() || property.isarray()) return collection(property, object, h, at, depth);
        return singleobject(property, object, h, at, depth);
    }

    failure value(const qx2propertyinfo& property, void* object, const qxblockhead& h, uint64_t at, uint64_t room,
                  uint64_t& length) const {
        if (!qxvaluefits(h, room)) return failat(qxreadstatus::badblock, at);
        const uint64_t size = h.extenta - qxblockheadsize;
        const uint8_t* bytes = tree.span(at + qxblockheadsize, size);
        if (!bytes || !property.readbinary(bytes, 0, size, object)) {
            return failat(qxreadstatus::badvalue, at);
        }
        length = h.extentb;
        return failure{};
    }

    failure singleobject(const qx2propertyinfo& property, void* object, const qxblockhead& h, uint64_t at,
                         uint32_t depth) const {
        // When only checking, the pointee is filled into a temporary and the member's own pointer
        // stays as it is. A type without a factory falls through to createpointee below.
        if (scratch && property.ispointer()) {
            const scratchobject pointee(property.valuetype());
            if (pointee.object)
                return members(pointee.type, pointee.object, at + qxblockheadsize, at + h.extenta, depth + 1);
        }
        // createpointee replaces the old object with a fresh one. An object held by value is
        // filled in place and keeps whatever the block does not mention.
        void* target = property.ispointer() ? property.createpointee(object).object : property.memberaddress(object);
        if (!target) return failat(qxreadstatus::typemismatch, at);
        return members(property.valuetype(), target, at + qxblockheadsize, at + h.extenta, depth + 1);
    }

    // One object block per element, each with the element type and the
    // list's own name.
    failure collection(const qx2propertyinfo& property, void* object, const qxblockhead& h, uint64_t at,
                       uint32_t depth) const {
        const qxtypeinfo* elementtype = property.valuetype();
        if (property.islist()) property.clear(object);
        uint64_t from = at + qxblockheadsize;
        const uint64_t to = at + h.extenta;
        for (uint64_t index = 0; from < to; ++index) {
            if (to - from < qxblockheadsize) return failat(qxreadstatus::badblock, from);
            const uint8_t* head = tree.span(from, qxblockheadsize);
            if (!head) return failat(qxreadstatus::badblock, from);
            const qxblockhead e = qxloadblockhead(head);
            if (e.type != elementtype->id || e.name != h.name) return failat(qxreadstatus::typemismatch, from);
            if (!qxcontainerfits(e, to - from)) return failat(qxreadstatus::badblock, from);
            const failure f = scratch && property.islist() ? scratchelement(property, object, e, from, depth)
                                                           : element(property, object, index, e, from, depth);
            if (failed(f)) return f;
            from += e.extenta;
        }
        return failure{};
    }

    failure element(const qx2propertyinfo& property, void* object, uint64_t index, const qxblockhead& e, uint64_t at,
                    uint32_t depth) const {
        // A list appends and ignores index. An array gives null past its last element, so surplus
        // elements in the file end as a failure.
        void* element = property.islist() ? property.appendelement(object) : property.elementat(object, index);
        if (!element) return failat(qxreadstatus::badblock, at);
        return members(property.valuetype(), element, at + qxblockheadsize, at + e.extenta, depth + 1);
    }

    failure scratchelement(const qx2propertyinfo& property, void* object, const qxblockhead& e, uint64_t at,
                           uint32_t depth) const {
        const scratchobject element(property.valuetype());
        // Without a factory the element goes into the list after all. The index 0 has no effect,
        // as only lists come this way.
        if (!element.object) return this->element(property, object, 0, e, at, depth);
        return members(element.type, element.object, at + qxblockheadsize, at + e.extenta, depth + 1);
    }
};

// ---- the file around the tree ---------------------------------------------

struct recordview {
    uint64_t sizeuncompressed, sizecompressed;
    uint32_t checksumuncompressed, checksumcompressed;
    // Points into the file's bytes, so the view must not outlive them.
    const uint8_t* payload;
    uint64_t payloadsize;  // the Compressed block's data, padding for encryption included
};

// The record's blocks sit at fixed offsets: each is checked for exactly the
// head the writer gives it.
bool isrecordfield(const qxblockhead& h, const qxrecordfield& field) {
    const qxblockextents extents = qxvalueextents(field.datasize);
    return h.type == field.type && h.name == field.name && h.extenta == extents.a && h.extentb == extents.b;
}

uint64_t recordnumber(const uint8_t* f, const qxrecordfield& field) {
    const uint8_t* data = f + qxrecorddataat(field);
    // Numbers that are not 8 bytes wide are read as 4 and widened. readrecord cuts the checksums
    // back to 32 bits.
    return field.datasize == 8 ? qxloadle64(data) : qxloadle32(data);
}

failure readrecord(const qxslist<uint8_t>& file, recordview& r) {
    const uint8_t* f = file.data;
    const uint64_t size = file.size();
    constexpr uint64_t payloadheadat = qxrecord_compressed.at;
    // This one test covers the heads read below, since they lie at fixed places before the
    // payload.
    if (size < qxrecord_payloadat) return failat(qxreadstatus::badrecord, 0);
    const qxblockhead object = headat(f, qxrecord_objectat, size);
    if (object.type != qxtypeid_qxfile_compressed || object.name != qxblocktag_object ||
        object.extenta != size - qxrecord_objectat || object.extentb != qxblockheadsize) {
        return failat(qxreadstatus::badrecord, qxrecord_objectat);
    }
    // The values are taken by position further down, so qxrecord_numbers has to list the
    // uncompressed size, the compressed size and then the two checksums in the same order.
    uint64_t numbers[4];
    for (int i = 0; i < 4; ++i) {
        const qxrecordfield& field = qxrecord_numbers[i];
        if (!isrecordfield(headat(f, field.at, size), field)) return failat(qxreadstatus::badrecord, field.at);
        numbers[i] = recordnumber(f, field);
    }
    const qxblockhead payload = headat(f, payloadheadat, size);
    // The payload is the last block and has to end exactly where the file does.
    if (payload.type != qxrecord_compressed.type || payload.name != qxrecord_compressed.name ||
        !qxvaluefits(payload, size - payloadheadat) || payloadheadat + payload.extentb != size) {
        return failat(qxreadstatus::badrecord, payloadheadat);
    }
    r = recordview{numbers[0],
                   numbers[1],
                   uint32_t(numbers[2]),
                   uint32_t(numbers[3]),
                   f + qxrecord_payloadat,
                   payload.extenta - qxblockheadsize};
    return failure{};
}

// Encryption pads the compressor's output to whole cipher blocks.
uint64_t cipherpadded(uint64_t n) {
    // Rounds up to whole blocks: with 8-byte blocks 13 becomes 16, and 16 stays 16.
    return (n + qxblowfish_blocksize - 1) / qxblowfish_blocksize * qxblowfish_blocksize;
}

// The compressor's output, decrypted when it was encrypted. Without a key an
// encrypted payload shows itself by its padding; when the padding happens to
// be empty only the checksum can tell, and its failure says so.
failure plainpayload(const recordview& r, const qxstring& key, qxpropertyfileinfo& info, qxslist<uint8_t>& plain) {
    const uint64_t n = r.payloadsize, sc = r.sizecompressed;
    // The payload has either the recorded size or that size padded: for 13 recorded bytes it may
    // hold 13 or 16, and 14 is refused. Testing sc > n first also keeps a huge recorded size from
    // wrapping inside cipherpadded.
    if (sc > n || (sc != n && n != cipherpadded(sc))) return failat(qxreadstatus::badsizes, qxrecord_compressed.at);
    plain.clear();
    plain.append(r.payload, n);
    // An unpadded payload that already matches its checksum was not encrypted, so a key given for
    // it is ignored. Decrypting it would destroy the data.
    const bool rawmatches = sc == n && qxcrc32(plain.data, sc) == r.checksumcompressed;
    if (!key.empty() && !rawmatches && n % qxblowfish_blocksize == 0) {
        const qxslist<uint8_t> keybytes = qxblowfish_keybytes(key);
        qxblowfish cipher;
        qxblowfish_setkey(cipher, keybytes.data, keybytes.size());
        qxblowfish_decrypt(cipher, plain.data, n);
        info.encrypted = true;
    } else if (sc != n) {
        // Reached only without a key: a padded payload is a whole number of cipher blocks, so with
        // a key it takes the branch above.
        info.encrypted = true;
        return failat(qxreadstatus::keyneeded, qxrecord_compressed.at);
    }
    // The padding has to go before the checksum is taken, because the recorded one covers the
    // compressor's output alone.
    plain.resize(sc);
    info.checksumcompressedok = qxcrc32(plain.data, sc) == r.checksumcompressed;
    if (!info.checksumcompressedok) return failat(qxreadstatus::badcompressedchecksum, qxrecord_compressed.at);
    return failure{};
}

bool lzhamframed(const qxslist<uint8_t>& payload) {
    return payload.size() >= 8 && qxloadle64(payload.data) == qxlzhamframe_signature;
}

failure unwrapcompressed(const qxslist<uint8_t>& file, const qxstring& key, qxpropertyfileinfo& info,
                         qxslist<uint8_t>& tree, uint64_t maxtree) {
    recordview r;
    failure f = readrecord(file, r);
    if (failed(f)) return f;
    info.sizeuncompressed = r.sizeuncompressed;
    info.sizecompressed = r.sizecompressed;
    info.checksumuncompressed = r.checksumuncompressed;
    info.checksumcompressed = r.checksumcompressed;
    info.haschecksums = true;
    if (r.sizeuncompressed > maxtree) {
        info.treeskipped = true;
        return failure{};
    }
    qxslist<uint8_t> compressed;
    f = plainpayload(r, key, info, compressed);
    if (failed(f)) return f;
    const bool lzham = lzhamframed(compressed);
    info.mode = lzham ? qxpropertymode_lzham : qxpropertymode_deflate;
    const uint32_t method = lzham ? qxcompress::method_lzham : qxcompress::method_deflate;
    if (!qxcompress::decompress(compressed, tree, method, r.sizeuncompressed)) {
        return failat(qxreadstatus::decompressionfailed, qxrecord_payloadat);
    }
    info.checksumuncompressedok = qxcrc32(tree.data, tree.size()) == r.checksumuncompressed;
    if (!info.checksumuncompressedok) return failat(qxreadstatus::baduncompressedchecksum, qxrecord_compressed.at);
    return failure{};
}

failure unwrap(const qxslist<uint8_t>& file, const qxstring& key, qxpropertyfileinfo& info, qxslist<uint8_t>& tree,
               uint64_t maxtree) {
    info = qxpropertyfileinfo{};
    info.filesize = file.size();
    if (file.size() < 2 * qxblockheadsize) return failat(qxreadstatus::badfileblock, 0);
    const qxblockhead h = headat(file.data, 0, file.size());
    if (h.name != qxblocktag_file || h.extenta != file.size() || !qxcontainerfits(h, file.size())) {
        return failat(qxreadstatus::badfileblock, 0);
    }
    if (h.type == qxtypeid_qxfile_compressed) return unwrapcompressed(file, key, info, tree, maxtree);
    // Uncompressed: the root block follows the file head and has its type.
    info.mode = qxpropertymode_uncompressed;
    info.sizeuncompressed = info.sizecompressed = file.size() - qxfile_rootat;
    if (headat(file.data, qxfile_rootat, file.size()).type != h.type) {
        return failat(qxreadstatus::badrootblock, qxfile_rootat);
    }
    if (info.sizeuncompressed > maxtree) {
        info.treeskipped = true;
        return failure{};
    }
    tree.clear();
    tree.append(file.data + qxfile_rootat, file.size() - qxfile_rootat);
    return failure{};
}

// Offsets inside the tree are reported as offsets inside the file for the
// uncompressed mode, where the two differ by the file head only.
failure infile(failure f, const qxpropertyfileinfo& info) {
    // Byte 40 of the tree becomes byte 72 of the file. Failures from unwrap must not pass through
    // here, as they already count from the start of the file. For compressed modes the offset
    // stays one within the decompressed tree.
    if (failed(f) && info.mode == qxpropertymode_uncompressed) f.offset += qxfile_rootat;
    return f;
}

failure inspect(const qxslist<uint8_t>& file, const qxstring& key, qxpropertyfileinfo& info, qxslist<uint8_t>& tree,
                uint64_t maxtree = UINT64_MAX) {
    const failure f = unwrap(file, key, info, tree, maxtree);
    if (failed(f) || info.treeskipped) return f;
    return infile(checkrootblock(tree.data, tree.size(), info.roottypeid), info);
}

failure fill(const uint8_t* block, uint64_t size, qxtyped_pointer root, bool scratch) {
    qxassert(block || size == 0);
    uint64_t roottype = 0;
    failure f = checkrootblock(block, size, roottype);
    if (failed(f)) return f;
    if (!root.type || !root.object || roottype != root.type->id) return failat(qxreadstatus::wrongroottype, 0);
    wholetree tree{block};
    return filler<wholetree>{tree, scratch}.members(root.type, root.object, qxblockheadsize, size, 1);
}

// ---- checking a tree as it is decompressed --------------------------------

// The rules of checkrootblock applied to the tree's bytes as they pass, the
// open containers kept as the offsets where they end.
struct extentwalk {
    uint64_t size = 0;  // the stated size of the tree
    uint64_t ends[qxreadmaxdepth + 1] = {};
    uint32_t open = 0;  // containers whose body is being read
    bool rooted = false;
    uint64_t position = 0;  // bytes seen
    uint64_t next = 0;      // where the next head starts; bytes before it are a value's data
    uint8_t head[qxblockheadsize] = {};
    uint32_t headbytes = 0;
    uint64_t roottype = 0;
    failure f;
    bool finished = false;

    explicit extentwalk(uint64_t treesize) : size(treesize) {
        if (size < qxblockheadsize) f = failat(qxreadstatus::badrootblock, 0);
    }

    // Closes the containers that end where the next head would start.
    void close() {
        while (open && ends[open - 1] == next) --open;
        if (rooted && open == 0) finished = true;
        if (!finished && ends[open - 1] - next < qxblockheadsize) f = failat(qxreadstatus::badblock, next);
    }

    void takehead() {
        const qxblockhead h = qxloadblockhead(head);
        headbytes = 0;
        if (!rooted) {
            if (h.name != qxblocktag_object || h.extenta != size || !qxcontainerfits(h, size) ||
                qxisbasictypeid(h.type)) {
                f = failat(qxreadstatus::badrootblock, 0);
                return;
            }
            roottype = h.type;
            rooted = true;
            ends[open++] = size;
            next = qxblockheadsize;
            close();
            return;
        }
        const uint64_t room = ends[open - 1] - next;
        if (qxisbasictypeid(h.type)) {
            if (!qxvaluefits(h, room)) {
                f = failat(qxreadstatus::badblock, next);
                return;
            }
            next += h.extentb;
        } else {
            if (!qxcontainerfits(h, room)) {
                f = failat(qxreadstatus::badblock, next);
                return;
            }
            if (open + 1 > qxreadmaxdepth) {
                f = failat(qxreadstatus::toodeep, next + qxblockheadsize);
                return;
            }
            ends[open++] = next + h.extenta;
            next += qxblockheadsize;
        }
        close();
    }

    void feed(const uint8_t* bytes, uint64_t n) {
        while (n && !failed(f) && !finished) {
            if (position < next) {
                const uint64_t skipped = next - position < n ? next - position : n;
                bytes += skipped;
                n -= skipped;
                position += skipped;
                continue;
            }
            const uint64_t want = qxblockheadsize - headbytes;
            const uint64_t taken = want < n ? want : n;
            for (uint64_t i = 0; i < taken; ++i) head[headbytes++] = bytes[i];
            bytes += taken;
            n -= taken;
            position += taken;
            if (headbytes == qxblockheadsize) takehead();
        }
    }
};

constexpr uint64_t streampiece = 65536;

// The decompressed tree as the filler asks for it: only the bytes from the
// block it is at onwards are kept, so what is held stays within one value
// and one piece of the decoder's output.
struct streamedtree {
    qxcompress::decoder* decoder;
    uint64_t maxheld;
    extentwalk walk;
    qxslist<uint8_t> held;  // bytes [start, start + held.count) of the tree
    uint64_t start = 0;
    uint64_t keepfrom = 0;  // nothing before it is asked for again
    uint32_t crc = 0;
    bool toolarge = false;  // a value would have taken more than maxheld
    uint64_t most = 0;

    streamedtree(qxcompress::decoder* d, uint64_t size, uint64_t limit) : decoder(d), maxheld(limit), walk(size) {}
    streamedtree(const streamedtree&) = delete;
    streamedtree& operator=(const streamedtree&) = delete;

    bool more() {
        if (qxcompress::decodedone(decoder)) return false;
        const uint64_t dropped = keepfrom - start < held.count ? keepfrom - start : held.count;
        if (dropped) {
            std::memmove(held.data, held.data + dropped, held.count - dropped);
            held.count -= dropped;
            start += dropped;
        }
        if (held.capacity - held.count < streampiece) {
            const uint64_t grown = qxslist<uint8_t>::grown(held.capacity);
            held.reserve(grown > held.count + streampiece ? grown : held.count + streampiece);
            if (held.capacity > most) most = held.capacity;
        }
        uint8_t* piece = held.data + held.count;
        const uint64_t n = qxcompress::decodesome(decoder, piece, streampiece);
        crc = qxcrc32(piece, n, crc);
        walk.feed(piece, n);
        held.count += n;
        return true;
    }

    const uint8_t* span(uint64_t at, uint64_t n) {
        if (at < keepfrom) return nullptr;  // the filler only reads forwards
        keepfrom = at;
        if (n > maxheld) {
            toolarge = true;
            return nullptr;
        }
        while (start + held.count < at + n) {
            if (!more()) return nullptr;
        }
        return held.data + (at - start);
    }

    // The rest of the stream, for its checksum and extents.
    void drain() {
        keepfrom = start + held.count;
        while (more()) keepfrom = start + held.count;
    }
};

// The payload of a compressed file checked as it is decompressed: the same
// failures in the same order as unwrapcompressed, checkrootblock and a
// scratch fill, though the tree is never whole in memory.
failure streamcompressed(const qxslist<uint8_t>& file, const qxstring& key, qxpropertyfileinfo& info,
                         qxstreamcheck& check) {
    recordview r;
    failure f = readrecord(file, r);
    if (failed(f)) return f;
    info.sizeuncompressed = r.sizeuncompressed;
    info.sizecompressed = r.sizecompressed;
    info.checksumuncompressed = r.checksumuncompressed;
    info.checksumcompressed = r.checksumcompressed;
    info.haschecksums = true;
    qxslist<uint8_t> compressed;
    f = plainpayload(r, key, info, compressed);
    if (failed(f)) return f;
    const bool lzham = lzhamframed(compressed);
    info.mode = lzham ? qxpropertymode_lzham : qxpropertymode_deflate;
    // The decoder's window is part of what is held; LZHAM's grows with the
    // output up to the dictionary the header names.
    uint64_t window = uint64_t(1) << 15;
    if (lzham && compressed.size() >= qxlzhamframe_size) {
        const uint32_t dictlog2 = qxloadle32(compressed.data + qxlzhamframe_dictlog2at);
        window = dictlog2 < 40 ? uint64_t(1) << dictlog2 : UINT64_MAX;
        if (window > r.sizeuncompressed) window = r.sizeuncompressed;
    }
    check.held = window;
    if (window > check.maxheld) {
        info.treeskipped = true;
        return failure{};
    }
    streamedtree tree(qxcompress::decodebegin(compressed, lzham ? qxcompress::method_lzham : qxcompress::method_deflate,
                                              r.sizeuncompressed),
                      r.sizeuncompressed, check.maxheld - window);
    failure typed;
    const uint8_t* head = r.sizeuncompressed >= qxblockheadsize ? tree.span(0, qxblockheadsize) : nullptr;
    const uint64_t roottype = head ? qxloadblockhead(head).type : 0;
    check.roottype = head && check.findroottype && !qxisbasictypeid(roottype) ? check.findroottype(roottype) : nullptr;
    if (check.roottype && !failed(tree.walk.f)) {
        filler<streamedtree>::scratchobject root(check.roottype);
        if (root.object) {
            typed = filler<streamedtree>{tree, true}.members(check.roottype, root.object, qxblockheadsize,
                                                             r.sizeuncompressed, 1);
        }
    }
    tree.drain();
    check.held += tree.most;
    if (!qxcompress::decodeend(tree.decoder)) return failat(qxreadstatus::decompressionfailed, qxrecord_payloadat);
    info.checksumuncompressedok = tree.crc == r.checksumuncompressed;
    if (!info.checksumuncompressedok) return failat(qxreadstatus::baduncompressedchecksum, qxrecord_compressed.at);
    if (failed(tree.walk.f)) return tree.walk.f;
    info.roottypeid = tree.walk.roottype;
    if (!check.roottype) return failure{};
    check.typeschecked = !tree.toolarge;
    return tree.toolarge ? failure{} : typed;
}

failure streamcheck(const qxslist<uint8_t>& file, const qxstring& key, qxpropertyfileinfo& info, qxstreamcheck& check) {
    info = qxpropertyfileinfo{};
    check.roottype = nullptr;
    check.typeschecked = false;
    check.held = 0;
    info.filesize = file.size();
    if (file.size() < 2 * qxblockheadsize) return failat(qxreadstatus::badfileblock, 0);
    const qxblockhead h = headat(file.data, 0, file.size());
    if (h.name != qxblocktag_file || h.extenta != file.size() || !qxcontainerfits(h, file.size())) {
        return failat(qxreadstatus::badfileblock, 0);
    }
    if (h.type == qxtypeid_qxfile_compressed) return streamcompressed(file, key, info, check);
    // Uncompressed: the tree is checked where it lies in the file.
    info.mode = qxpropertymode_uncompressed;
    info.sizeuncompressed = info.sizecompressed = file.size() - qxfile_rootat;
    if (headat(file.data, qxfile_rootat, file.size()).type != h.type) {
        return failat(qxreadstatus::badrootblock, qxfile_rootat);
    }
    const uint8_t* tree = file.data + qxfile_rootat;
    failure f = infile(checkrootblock(tree, info.sizeuncompressed, info.roottypeid), info);
    if (failed(f)) return f;
    check.roottype = check.findroottype ? check.findroottype(info.roottypeid) : nullptr;
    if (!check.roottype) return failure{};
    check.typeschecked = true;
    filler<wholetree>::scratchobject root(check.roottype);
    if (!root.object) return failure{};
    wholetree whole{tree};
    return infile(
        filler<wholetree>{whole, true}.members(check.roottype, root.object, qxblockheadsize, info.sizeuncompressed, 1),
        info);
}

}  // namespace

const char* qxreadstatustext(qxreadstatus status) {
    // There is no default case, which lets a compiler warn when a new status has no text. The
    // return after the switch serves values outside the enumeration.
    switch (status) {
        case qxreadstatus::ok:
            return "whole";
        case qxreadstatus::unreadable:
            return "cannot be read";
        case qxreadstatus::badfileblock:
            return "not a property file, or cut short";
        case qxreadstatus::badrecord:
            return "compressed-file record damaged";
        case qxreadstatus::badsizes:
            return "recorded sizes disagree with the payload";
        case qxreadstatus::keyneeded:
            return "payload is encrypted and no key was given";
        case qxreadstatus::badcompressedchecksum:
            return "checksum of the compressed data does not match (damaged, or encrypted with another key)";
        case qxreadstatus::decompressionfailed:
            return "compressed data cannot be decompressed";
        case qxreadstatus::baduncompressedchecksum:
            return "checksum of the decompressed data does not match";
        case qxreadstatus::badrootblock:
            return "root object block damaged";
        case qxreadstatus::wrongroottype:
            return "root object is of another type";
        case qxreadstatus::badblock:
            return "block extents do not fit their parent";
        case qxreadstatus::typemismatch:
            return "member block carries the wrong type";
        case qxreadstatus::badvalue:
            return "value data does not fit its member";
        case qxreadstatus::toodeep:
            return "objects nested too deeply";
    }
    return "unknown status";
}

qxreadstatus qxinspectproperties(const qxslist<uint8_t>& file, const qxstring& key, qxpropertyfileinfo& info,
                                 qxslist<uint8_t>* payload, const qxstring& name, uint64_t maxtree) {
    qxslist<uint8_t> local;
    qxslist<uint8_t>& tree = payload ? *payload : local;
    return report(inspect(file, key, info, tree, maxtree), name);
}

qxreadstatus qxreadrootblock(const uint8_t* block, uint64_t size, qxtyped_pointer root, const qxstring& name) {
    return report(fill(block, size, root, false), name);
}

qxreadstatus qxcheckrootblock(const uint8_t* block, uint64_t size, const qxtypeinfo* roottype, const qxstring& name) {
    // Checks the block against the registered types by filling a throwaway root. A null type or
    // one without a factory gives a null root, which ends as wrongroottype once the extents have
    // passed.
    void* root = roottype ? roottype->createobject() : nullptr;
    const failure f = fill(block, size, {roottype, root}, true);
    if (root) roottype->destroyobject(root);
    return report(f, name);
}

qxreadstatus qxstreamcheckproperties(const qxslist<uint8_t>& file, const qxstring& key, qxpropertyfileinfo& info,
                                     qxstreamcheck& check, const qxstring& name) {
    return report(streamcheck(file, key, info, check), name);
}

qxreadstatus qxparseproperties(const qxslist<uint8_t>& file, qxtyped_pointer root, const qxstring& key,
                               qxpropertyfileinfo* info, const qxstring& name) {
    qxpropertyfileinfo localinfo;
    qxpropertyfileinfo& i = info ? *info : localinfo;
    qxslist<uint8_t> tree;
    failure f = inspect(file, key, i, tree);
    // root is touched only after the file and its extents have passed. The offsets from fill count
    // from the tree and still need infile, whereas inspect has already adjusted its own.
    if (!failed(f)) f = infile(fill(tree.data, tree.size(), root, false), i);
    return report(f, name);
}

qxreadstatus qxreadproperties(const qxstring& path, qxtyped_pointer root, const qxstring& key,
                              qxpropertyfileinfo* info) {
    qxslist<uint8_t> file;
    // When the file cannot be read, info stays as the caller passed it, since it is reset only
    // once there are bytes to unwrap.
    if (!qxfile::readall(path, file)) return report(failat(qxreadstatus::unreadable, 0), path);
    return qxparseproperties(file, root, key, info, path);
}
