#include "reflection/qxproperties.h"

#include "foundation/qxassert.h"
#include "foundation/qxbytes.h"
#include "foundation/qxfile.h"
#include "foundation/qxlog.h"
#include "reflection/qx2propertyinfo.h"
#include "reflection/qxblowfish.h"
#include "reflection/qxcompress.h"
#include "reflection/qxcrc32.h"
#include "reflection/qxfile_compressed.h"

namespace {

// A head goes out with both extents zero; the block's writer patches them
// once its body is known, so every member is visited exactly once.
uint64_t openblock(qxslist<uint8_t>& out, uint64_t type, uint64_t name) {
    uint8_t head[qxblockheadsize];
    qxstoreblockhead(head, qxblockhead{type, name, 0, 0});
    // The block is remembered by offset, not by pointer, because later appends may move the list's
    // storage.
    const uint64_t at = out.size();
    out.append(head, qxblockheadsize);
    return at;
}

void patchextents(qxslist<uint8_t>& out, uint64_t at, qxblockextents extents) {
    qxassert(at + qxblockheadsize <= out.size());
    qxstorele64(out.data + at + qxblockhead_extentaat, extents.a);
    qxstorele64(out.data + at + qxblockhead_extentbat, extents.b);
}

// Every member block is padded, so a container's body ends aligned.
void closecontainer(qxslist<uint8_t>& out, uint64_t at) {
    // Container extents are computed from the size including the head, whereas closevalue leaves
    // the head out. All children must be closed before this call.
    qxassert((out.size() - at) % qxblockalignment == 0);
    patchextents(out, at, qxcontainerextents(out.size() - at));
}

void closevalue(qxslist<uint8_t>& out, uint64_t at) {
    static const uint8_t zeros[qxblockalignment] = {};
    // Computed before padding, while out still ends at the value's last byte. The difference
    // between the two extents is the number of zero bytes to add, which must not exceed
    // qxblockalignment.
    const qxblockextents extents = qxvalueextents(out.size() - at - qxblockheadsize);
    out.append(zeros, extents.b - extents.a);
    patchextents(out, at, extents);
}

void writemembers(qxslist<uint8_t>& out, const qxtypeinfo* type, void* object);

void writeobject(qxslist<uint8_t>& out, const qxtypeinfo* type, uint64_t name, void* object) {
    const uint64_t at = openblock(out, type->id, name);
    writemembers(out, type, object);
    closecontainer(out, at);
}

// Every element is an object block carrying the element type and, as its
// name, the list's own name hash.
void writecollection(qxslist<uint8_t>& out, const qx2propertyinfo& property, void* object) {
    const qxtypeinfo* elementtype = property.valuetype();
    const uint64_t name = property.name.hash;
    const uint64_t at = openblock(out, elementtype->id, name);
    const uint64_t n = property.count(object);
    for (uint64_t k = 0; k < n; ++k) {
        void* element = property.elementat(object, k);
        // Null elements are skipped without a placeholder, so a list of three with an empty middle
        // yields two blocks and positions are not preserved.
        if (element) writeobject(out, elementtype, name, element);
    }
    closecontainer(out, at);
}

void writevalue(qxslist<uint8_t>& out, const qx2propertyinfo& property, void* object) {
    const uint64_t at = openblock(out, property.valuetype()->id, property.name.hash);
    property.writebinary(out, object);
    closevalue(out, at);
}

void writemember(qxslist<uint8_t>& out, const qx2propertyinfo& property, void* object) {
    if (!property.isobject()) {
        writevalue(out, property, object);
        return;
    }
    // For lists and arrays the address only tells whether the member is present; the elements are
    // fetched through the property from the owning object.
    void* address = property.memberaddress(object);
    if (!address) return;  // an empty pointer leaves no trace at all
    if (property.islist() || property.isarray()) {
        writecollection(out, property, object);
    } else {
        writeobject(out, property.valuetype(), property.name.hash, address);
    }
}

// Base members come first and go straight into the derived object's block, as a base opens no
// block of its own.
void writemembers(qxslist<uint8_t>& out, const qxtypeinfo* type, void* object) {
    for (const qxtypeinfo* base : type->bases) writemembers(out, base, object);
    for (const qx2propertyinfo* property : type->properties) writemember(out, *property, object);
}

void writefileblock(qxslist<uint8_t>& file, qxtyped_pointer root) {
    file.clear();
    const uint64_t at = openblock(file, root.type->id, qxblocktag_file);
    qxwriterootblock(file, root);
    closecontainer(file, at);
}

// Pads with zeros to whole cipher blocks, so 13 bytes become 16 and 16 stay 16. The unpadded
// length survives in SizeCompressed, which must therefore be recorded before this call.
void encryptpayload(qxslist<uint8_t>& payload, const qxstring& key) {
    const qxslist<uint8_t> keybytes = qxblowfish_keybytes(key);
    qxblowfish cipher;
    qxblowfish_setkey(cipher, keybytes.data, keybytes.size());
    while (payload.size() % qxblowfish_blocksize != 0) payload.push(0);
    qxblowfish_encrypt(cipher, payload.data, payload.size());
}

bool fillrecord(qxfile_compressed& record, const qxslist<uint8_t>& serialised, uint32_t mode, const qxstring& path,
                const qxcompressoptions& compression) {
    const uint32_t method = mode == qxpropertymode_deflate ? qxcompress::method_deflate : qxcompress::method_lzham;
    if (!qxcompress::compress(serialised, record.Compressed, method, qxpropertycompresslevel, qxpropertydictlog2,
                              compression)) {
        qxlogerror(qxht("qxfile_properties_compressed"), qxht("failed to compress data for '%s'.  size = %u\n"), path,
                   serialised.size());
        return false;
    }
    record.SizeUncompressed = serialised.size();
    record.SizeCompressed = record.Compressed.size();
    record.ChecksumUncompressed = qxcrc32(serialised.data, serialised.size());
    record.ChecksumCompressed = qxcrc32(record.Compressed.data, record.Compressed.size());
    return true;
}

}  // namespace

// Appends without clearing, because writefileblock calls it inside a file block that is already
// open.
void qxwriterootblock(qxslist<uint8_t>& buffer, qxtyped_pointer root) {
    qxassert(root.type && root.object);
    writeobject(buffer, root.type, qxblocktag_object, root.object);
}

bool qxserializeproperties(qxpropertywriter& writer, qxtyped_pointer root, uint32_t mode, const qxstring& key,
                           qxslist<uint8_t>& file, const qxstring& path, const qxcompressoptions& compression) {
    if (mode == qxpropertymode_uncompressed) {
        writefileblock(file, root);
        return true;
    }
    writer.buffer.clear();
    qxwriterootblock(writer.buffer, root);
    return qxpackrootblock(writer, mode, key, file, path, compression);
}

bool qxpackrootblock(qxpropertywriter& writer, uint32_t mode, const qxstring& key, qxslist<uint8_t>& file,
                     const qxstring& path, const qxcompressoptions& compression) {
    qxassert(mode != qxpropertymode_uncompressed);
    qxfile_compressed record;
    if (!fillrecord(record, writer.buffer, mode, path, compression)) return false;
    if (!key.empty()) encryptpayload(record.Compressed, key);
    writefileblock(file, qxtyped_pointer{qxtypeof<qxfile_compressed>(), &record});
    return true;
}

// The complete file is built in memory first, so a failed serialisation never touches path.
bool qxwriteproperties(qxpropertywriter& writer, const qxstring& path, qxtyped_pointer root, uint32_t mode,
                       const qxstring& key) {
    qxslist<uint8_t> file;
    if (!qxserializeproperties(writer, root, mode, key, file, path)) return false;
    return qxfile::writeall(path, file);
}
