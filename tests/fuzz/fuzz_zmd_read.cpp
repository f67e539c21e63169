// Feeds arbitrary bytes to the binary property reader as a whole file
// (without a key and with the fixed key the seeds use), and as a bare root
// object block. Whatever reads whole is written back and read again: the
// second tree must give the same text and the same bytes as the first.
//
// Checksums shut mutated compressed files out before they reach the
// decompressor or the tree, so each input is also read once more with both
// CRC-32 values of its record made to match what it holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/qxbytes.h"
#include "foundation/qxlog.h"
#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "reflection/qxblocklayout.h"
#include "reflection/qxblowfish.h"
#include "reflection/qxcompress.h"
#include "reflection/qxcrc32.h"
#include "reflection/qxfile_compressed.h"
#include "reflection/qxproperties.h"
#include "reflection/qxpropertiestext.h"
#include "reflection/qxreadproperties.h"
#include "scene/qxtexturebinding.h"
#include "scene/qxtexturevalue.h"
#include "scene/qxxglanimation.h"
#include "scene/qxxglexport.h"
#include "scene/qxxglruntime.h"
#include "scene/qxxglstartuporder.h"
#include "tests/fuzz/fuzz_zmd_key.h"

namespace {

// The key of the encrypted seeds.
const char* const fixedkey = fuzzzmdkey;

using accessor = const qxtypeinfo* (*)();

// Roots other than the scene: every record type of the scene model, so a
// file of any of them reaches its descriptors.
constexpr accessor otherroots[] = {
    qxtypeof<qxxglmaterial_impexp>,
    qxtypeof<qxxglgeometry_impexp>,
    qxtypeof<qxxglpatch_impexp>,
    qxtypeof<qxxglgeometry_reference_impexp>,
    qxtypeof<qxxglgeometry_virtual_impexp>,
    qxtypeof<qx_qxtexture_index_pair_impexp>,
    qxtypeof<qx_shader_fixed_uniform_impexp>,
    qxtypeof<qxxglscene>,
    qxtypeof<qxxglmaterial>,
    qxtypeof<qxxglgeometry>,
    qxtypeof<qxxglgeometry_reference>,
    qxtypeof<qxxglgeometry_virtual>,
    qxtypeof<qxxglpatch>,
    qxtypeof<qxxglmesh>,
    qxtypeof<qxxface>,
    qxtypeof<qx_shader_fixed_uniform>,
    qxtypeof<qx_qxtexture_index_pair>,
    qxtypeof<qxtexturevalue>,
    qxtypeof<qxxgl_animation>,
    qxtypeof<qxxgl_animation_sequence>,
    qxtypeof<qxxgl_animation_bone>,
    qxtypeof<qxxgl_animation_frame>,
    qxtypeof<qxfile_compressed>,
};

const qxtypeinfo* findroot(uint64_t id) {
    for (accessor type : otherroots)
        if (type()->id == id) return type();
    return nullptr;
}

// An object of a descriptor's type for as long as it is in scope.
struct ownedroot {
    const qxtypeinfo* type;
    void* object;
    explicit ownedroot(const qxtypeinfo* t) : type(t), object(t->createobject()) {}
    ownedroot(const ownedroot&) = delete;
    ownedroot& operator=(const ownedroot&) = delete;
    ~ownedroot() { type->destroyobject(object); }
    qxtyped_pointer tree() const { return qxtyped_pointer{type, object}; }
};

bool sametext(const qxstring& a, const qxstring& b) {
    if (a.length() != b.length()) return false;
    for (uint64_t i = 0; i < a.length(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool samebytes(const qxslist<uint8_t>& a, const qxslist<uint8_t>& b) {
    return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data, b.data, a.size()) == 0);
}

[[noreturn]] void unstable(const char* what, uint32_t mode) {
    std::fprintf(stderr, "fuzz_zmd_read: round trip in mode %u not stable: %s\n", mode, what);
    std::abort();
}

// A tree that read whole, written in the given mode and read back: same
// text, same serialised bytes.
void roundtrip(qxtyped_pointer first, uint32_t mode, const qxstring& key) {
    // A file whose root is the compressed-file record reads as a compressed
    // file: such a tree has no uncompressed file of its own.
    if (first.type == qxtypeof<qxfile_compressed>()) return;
    qxstring text;
    qxpropertiestext(text, first);
    qxslist<uint8_t> firstblock;
    qxwriterootblock(firstblock, first);
    qxpropertywriter writer;
    qxslist<uint8_t> file;
    if (!qxserializeproperties(writer, first, mode, key, file)) unstable("the tree cannot be written", mode);

    ownedroot second(first.type);
    qxpropertyfileinfo info;
    const qxreadstatus status = qxparseproperties(file, second.tree(), key, &info);
    if (status != qxreadstatus::ok) unstable(qxreadstatustext(status), mode);
    if (info.mode != mode) unstable("the file reads as another mode", mode);

    qxstring again;
    qxpropertiestext(again, second.tree());
    if (!sametext(text, again)) unstable("the text differs", mode);
    qxslist<uint8_t> block;
    qxwriterootblock(block, second.tree());
    if (!samebytes(block, firstblock)) unstable("the serialised tree differs", mode);
}

// The file as the inspector reads it: checks first, then the tree of the
// root type the file names. Scene files go through the one-call reader.
void readfile(const qxslist<uint8_t>& file, const qxstring& key) {
    qxpropertyfileinfo info;
    qxslist<uint8_t> payload;
    if (qxinspectproperties(file, key, info, &payload) != qxreadstatus::ok) return;
    const qxtypeinfo* scene = qxtypeof<qxxglscene_impexp>();
    if (info.roottypeid == scene->id) {
        ownedroot root(scene);
        qxpropertyfileinfo again;
        if (qxparseproperties(file, root.tree(), key, &again) == qxreadstatus::ok)
            roundtrip(root.tree(), info.mode, key);
        return;
    }
    const qxtypeinfo* type = findroot(info.roottypeid);
    if (!type) return;
    ownedroot root(type);
    if (qxreadrootblock(payload.data, payload.count, root.tree()) == qxreadstatus::ok) {
        roundtrip(root.tree(), info.mode, key);
    }
}

// Bytes taken as a root object block, as the file's payload would be.
void readblock(const uint8_t* data, size_t size) {
    if (size < 8) return;
    const uint64_t id = qxloadle64(data + qxblockhead_typeat);
    const qxtypeinfo* scene = qxtypeof<qxxglscene_impexp>();
    const qxtypeinfo* type = id == scene->id ? scene : findroot(id);
    if (!type) return;
    ownedroot root(type);
    if (qxreadrootblock(data, size, root.tree()) == qxreadstatus::ok) roundtrip(root.tree(), 0, qxstring());
}

// ---- checksum repair --------------------------------------------------------

constexpr uint64_t sizeuncompressedat = qxrecorddataat(qxrecord_sizeuncompressed);
constexpr uint64_t sizecompressedat = qxrecorddataat(qxrecord_sizecompressed);
constexpr uint64_t checksumuncompressedat = qxrecorddataat(qxrecord_checksumuncompressed);
constexpr uint64_t checksumcompressedat = qxrecorddataat(qxrecord_checksumcompressed);

// Makes both checksums of a compressed file's record describe its payload
// as it decrypts (with key) and decompresses. False when the bytes are not
// laid out as such a file or nothing would change.
bool repairchecksums(qxslist<uint8_t>& file, const qxstring& key) {
    uint8_t* f = file.data;
    const uint64_t size = file.size();
    if (size < qxrecord_payloadat || qxloadle64(f + qxblockhead_typeat) != qxtypeid_qxfile_compressed) return false;
    const uint64_t extent = qxloadblockhead(f + qxrecord_compressed.at).extenta;
    if (extent < qxblockheadsize || extent - qxblockheadsize > size - qxrecord_payloadat) return false;
    const uint64_t n = extent - qxblockheadsize;
    const uint64_t sc = qxloadle64(f + sizecompressedat);
    if (sc > n) return false;
    qxslist<uint8_t> plain;
    plain.append(f + qxrecord_payloadat, n);
    if (!key.empty() && n % qxblowfish_blocksize == 0) {
        const qxslist<uint8_t> keybytes = qxblowfish_keybytes(key);
        qxblowfish cipher;
        qxblowfish_setkey(cipher, keybytes.data, keybytes.size());
        qxblowfish_decrypt(cipher, plain.data, n);
    }
    plain.resize(sc);
    const uint32_t before = qxcrc32(f + checksumcompressedat, 8) ^ qxcrc32(f + checksumuncompressedat, 8);
    qxstorele32(f + checksumcompressedat, qxcrc32(plain.data, sc));
    const bool lzham = sc >= 8 && qxloadle64(plain.data) == qxlzhamframe_signature;
    qxslist<uint8_t> tree;
    if (qxcompress::decompress(plain, tree, lzham ? qxcompress::method_lzham : qxcompress::method_deflate,
                               qxloadle64(f + sizeuncompressedat))) {
        qxstorele32(f + checksumuncompressedat, qxcrc32(tree.data, tree.size()));
    }
    return (qxcrc32(f + checksumcompressedat, 8) ^ qxcrc32(f + checksumuncompressedat, 8)) != before;
}

void readrepaired(const qxslist<uint8_t>& file, const qxstring& key) {
    qxslist<uint8_t> copy;
    copy.append(file.data, file.size());
    if (repairchecksums(copy, key)) readfile(copy, key);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxstartuporder();  // the programs' start-up already ran; this keeps it linked in
    // Rejections are logged; keep that in memory only.
    qxlog::setfilename(qxstring());
    qxlog::init(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const qxstring nokey, key(fixedkey);
    qxslist<uint8_t> file;
    file.append(data, size);
    readfile(file, nokey);
    readfile(file, key);
    readblock(data, size);
    readrepaired(file, nokey);
    readrepaired(file, key);
    return 0;
}
