// The files of the compressed modes: the qxfile_compressed wrapper, its
// checksums, the payload of each method, encryption and failure.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "binary_testbytes.h"
#include "foundation/qxfile.h"
#include "foundation/qxlog.h"
#include "reflection/qxblocklayout.h"
#include "reflection/qxblowfish.h"
#include "reflection/qxfile_compressed.h"
#include "reflection/qxproperties.h"
#include "tests/support/scratchfolder.h"

namespace {

using namespace binarytest;

// The numbers a compressed-mode file carries about itself, as parsewrapper read them. The tests
// compare them with sizes and checksums they work out on their own. An empty payload means the
// file was too short or its last block did not fit.
struct wrapper {
    uint64_t sizeuncompressed, sizecompressed;
    uint32_t crcuncompressed, crccompressed;
    std::vector<uint8_t> payload;  // the Compressed block's data
};

// Checks the whole fixed layout of a compressed-mode file and returns its
// fields. Where each field sits comes from the layout header (whose numbers
// binary_format_test pins); what it must hold is spelled out here.
wrapper parsewrapper(const std::vector<uint8_t>& f) {
    // All fields start at zero, so a file that is too short yields zeros and not leftovers.
    wrapper w{};
    EXPECT_GE(f.size(), 256u);
    // A failed EXPECT does not stop the function, so this return is what keeps the fixed offsets
    // below inside the file.
    if (f.size() < qxrecord_payloadat) return w;
    const uint64_t record = 0xb7eb3cb7c724feb5ull, filetag = 0xec5f6d20cb86e3c3ull, objecttag = 0x26d45b846b0825ceull;
    const qxblockhead filehead = qxloadblockhead(&f[0]);
    EXPECT_EQ(filehead.type, record);
    EXPECT_EQ(filehead.name, filetag);
    // Extent A of the outer block covers the whole file. The object block starts 32 bytes later
    // and also runs to the end, hence size - 32 below.
    EXPECT_EQ(filehead.extenta, f.size());
    EXPECT_EQ(filehead.extentb, 32u);
    const qxblockhead object = qxloadblockhead(&f[qxrecord_objectat]);
    EXPECT_EQ(object.type, record);
    EXPECT_EQ(object.name, objecttag);
    EXPECT_EQ(object.extenta, f.size() - 32);
    EXPECT_EQ(object.extentb, 32u);
    const uint64_t id_uint64 = 0xf382702ad28e62bcull, id_uint32 = 0xc23e709884af8c9eull;
    const struct {
        qxrecordfield field;
        uint64_t type, name, a;
    } numbers[4] = {{qxrecord_sizeuncompressed, id_uint64, 0xe014b2ea6efa52ceull, 40},
                    {qxrecord_sizecompressed, id_uint64, 0xa08f53b2ac520083ull, 40},
                    {qxrecord_checksumuncompressed, id_uint32, 0x7c0d820a3f615ae8ull, 36},
                    {qxrecord_checksumcompressed, id_uint32, 0x9ce2efab6ae05f19ull, 36}};
    // Extent A is the head plus the data, 32 + 8 = 40 or 32 + 4 = 36. Extent B is 40 for both,
    // because the four byte checksums are padded to eight.
    for (const auto& n : numbers) {
        const qxblockhead h = qxloadblockhead(&f[n.field.at]);
        EXPECT_EQ(h.type, n.type) << n.field.at;
        EXPECT_EQ(h.name, n.name) << n.field.at;
        EXPECT_EQ(h.extenta, n.a) << n.field.at;
        EXPECT_EQ(h.extentb, 40u) << n.field.at;
    }
    w.sizeuncompressed = qxloadle64(&f[qxrecorddataat(qxrecord_sizeuncompressed)]);
    w.sizecompressed = qxloadle64(&f[qxrecorddataat(qxrecord_sizecompressed)]);
    w.crcuncompressed = qxloadle32(&f[qxrecorddataat(qxrecord_checksumuncompressed)]);
    w.crccompressed = qxloadle32(&f[qxrecorddataat(qxrecord_checksumcompressed)]);
    // These are the four padding bytes behind each 32-bit checksum.
    EXPECT_EQ(qxloadle32(&f[qxrecorddataat(qxrecord_checksumuncompressed) + 4]), 0u);
    EXPECT_EQ(qxloadle32(&f[qxrecorddataat(qxrecord_checksumcompressed) + 4]), 0u);
    const qxblockhead payload = qxloadblockhead(&f[qxrecord_compressed.at]);
    EXPECT_EQ(payload.type, 0x020202020256769eull);  // uint8
    EXPECT_EQ(payload.name, 0x34f2f18984d8b79cull);
    // Extent B is extent A rounded up to a multiple of 8: 103 gives 110 / 8 * 8 = 104.
    EXPECT_EQ(payload.extentb, (payload.extenta + 7) / 8 * 8);
    EXPECT_EQ(qxrecord_compressed.at + payload.extentb, f.size());
    // The expectations above are tested again because they do not stop the function: the copy must
    // not run past the file or end before it begins. It ends at extent A, so padding stays out:
    // with extent A 103 the payload is the 71 bytes from offset 256.
    if (qxrecord_compressed.at + payload.extentb == f.size() && payload.extenta >= 32) {
        w.payload.assign(f.begin() + qxrecord_payloadat, f.begin() + qxrecord_compressed.at + payload.extenta);
    }
    return w;
}

// Runs the serialiser in memory with a fresh writer, so no state passes from one call to the next.
std::vector<uint8_t> serialised(qxtyped_pointer root, uint32_t mode, const qxstring& key = qxstring()) {
    qxpropertywriter writer;
    qxslist<uint8_t> file;
    EXPECT_TRUE(qxserializeproperties(writer, root, mode, key, file));
    return vectorof(file);
}

// Gives the bare uncompressed tree, the reference for the uncompressed size and checksum in the
// wrapper.
std::vector<uint8_t> rootblock(qxtyped_pointer root) {
    qxslist<uint8_t> buffer;
    qxwriterootblock(buffer, root);
    return vectorof(buffer);
}

// Taken straight from zlib, so the checksums are compared with an outside implementation.
uint32_t zcrc(const std::vector<uint8_t>& v) { return uint32_t(crc32(0, v.data(), uInt(v.size()))); }

TEST(BinaryFile, LzhamModeWrapperAndPayload) {
    everything e;
    filleverything(e);
    const std::vector<uint8_t> tree = rootblock(typed(e));
    for (uint32_t mode : {1u, 3u, 77u}) {  // every mode but 0 and 2 is LZHAM
        const std::vector<uint8_t> file = serialised(typed(e), mode);
        const wrapper w = parsewrapper(file);
        const uint64_t n = w.payload.size();
        // The file is the 256 bytes before the payload plus the payload, rounded up to 8: a
        // payload of 71 bytes gives 334 / 8 * 8 = 328.
        EXPECT_EQ(file.size(), (256 + n + 7) / 8 * 8) << "mode " << mode;
        EXPECT_EQ(w.sizecompressed, n);
        EXPECT_EQ(w.sizeuncompressed, tree.size());
        EXPECT_EQ(w.crcuncompressed, zcrc(tree));
        EXPECT_EQ(w.crccompressed, zcrc(w.payload));
        // The payload is a 64 byte frame followed by the compressed stream. This has to stop the
        // test when it fails, since the reads below use fixed offsets.
        ASSERT_GE(n, 64u + 7u);
        const uint8_t start[8] = {0x40, 0x00, 0x00, 0x00, 0xf4, 0xbe, 0x10, 0xa8};
        EXPECT_TRUE(std::equal(start, start + 8, w.payload.begin()));
        EXPECT_EQ(qxloadle64(&w.payload[qxlzhamframe_inputsizeat]), tree.size());
        EXPECT_EQ(qxloadle32(&w.payload[qxlzhamframe_dictlog2at]), 21u);
        EXPECT_EQ(w.payload[qxlzhamframe_size], 0x6E);      // dictionary 2^21
        EXPECT_EQ(w.payload[qxlzhamframe_size + 1], 0xCD);  // level uber
    }
}

TEST(BinaryFile, DeflateModePayloadInflatesToTheTree) {
    qxxglmesh mesh;
    fillexamplemesh(mesh);
    // A repeating pattern compresses well, so the stream stays shorter than the tree and the write
    // succeeds.
    for (int i = 0; i < 500; ++i) mesh.face_index_list.push(i % 7);
    const std::vector<uint8_t> tree = rootblock(typed(mesh));
    const std::vector<uint8_t> file = serialised(typed(mesh), qxpropertymode_deflate);
    const wrapper w = parsewrapper(file);
    ASSERT_GE(w.payload.size(), 2u);
    // These two bytes are the zlib header: deflate with a 32 KB window, then the flag byte of the
    // highest compression level.
    EXPECT_EQ(w.payload[0], 0x78);
    EXPECT_EQ(w.payload[1], 0xDA);
    EXPECT_EQ(w.sizecompressed, w.payload.size());
    EXPECT_EQ(w.crccompressed, zcrc(w.payload));
    EXPECT_EQ(w.crcuncompressed, zcrc(tree));
    // The 16 spare bytes let a stream that is slightly too long still inflate, so that the
    // comparison after the resize shows the difference.
    std::vector<uint8_t> inflated(tree.size() + 16);
    uLongf n = uLongf(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &n, w.payload.data(), uLong(w.payload.size())), Z_OK);
    inflated.resize(n);
    EXPECT_EQ(inflated, tree);
}

// With a key the payload is padded with zeros to 8 bytes and encrypted;
// the sizes and checksums still describe the plain compressor output.
TEST(BinaryFile, KeyEncryptsThePaddedPayload) {
    qxxglmesh mesh;
    fillexamplemesh(mesh);
    for (int i = 0; i < 100; ++i) mesh.face_index_list.push(i);
    // One unit does not fit in a byte, so the key is more than plain ASCII.
    const std::vector<uint16_t> units = {'s', 'e', 'c', 0x2603, 'r', 'e', 't'};
    const qxstring key(units.data(), units.size());
    for (uint32_t mode : {qxpropertymode_lzham, qxpropertymode_deflate}) {
        // The file without a key is the control. The comparison relies on the compressor giving
        // the same bytes for the same tree both times.
        const wrapper plain = parsewrapper(serialised(typed(mesh), mode));
        const std::vector<uint8_t> file = serialised(typed(mesh), mode, key);
        const wrapper w = parsewrapper(file);
        EXPECT_EQ(w.sizecompressed, plain.sizecompressed);
        EXPECT_EQ(w.crccompressed, plain.crccompressed);
        EXPECT_EQ(w.sizeuncompressed, plain.sizeuncompressed);
        // Here extent A counts the padding, so a plain payload of 71 bytes becomes 72. That is
        // already a multiple of 8, and the file needs no further padding.
        EXPECT_EQ(w.payload.size(), (plain.payload.size() + 7) / 8 * 8);
        EXPECT_EQ(file.size(), 256 + w.payload.size());

        std::vector<uint8_t> decrypted = w.payload;
        qxblowfish cipher;
        const qxslist<uint8_t> keybytes = qxblowfish_keybytes(key);
        qxblowfish_setkey(cipher, keybytes.data, keybytes.size());
        qxblowfish_decrypt(cipher, decrypted.data(), decrypted.size());
        std::vector<uint8_t> expected = plain.payload;
        // The zeros added here stand for the padding put on before encryption, so its content is
        // checked along with the data.
        expected.resize(decrypted.size(), 0);
        EXPECT_EQ(decrypted, expected) << "mode " << mode;
        // Without this check, a cipher that changed nothing in either direction would pass.
        EXPECT_NE(w.payload, expected);
    }
}

std::string logtext() { return narrowed(qxlog::historycopy()); }

// Files of these tests go into one folder, removed at the end.
std::string temporarypath(const char* name) {
    // Being static, the folder is made at the first call, shared by the later ones and removed
    // when the program ends. Tests must therefore use different file names.
    static const scratchfolder folder("qxbinaryfile");
    return folder / name;
}

// A deflate stream longer than its input does not fit the compressor's
// output area: the file is not written.
TEST(BinaryFile, FailedCompressionWritesNothing) {
    qxxglmesh e;
    // A fixed seed gives the same points in every run.
    std::mt19937 rng(1);
    for (int i = 0; i < 2000; ++i) {
        uint32_t bits[3] = {uint32_t(rng()), uint32_t(rng()), uint32_t(rng())};
        // Copying the raw bits avoids any conversion to float, so patterns that are not numbers
        // also go in unchanged. The 2000 points make 24000 bytes of noise.
        std::memcpy(&e.point_list.add(), bits, sizeof bits);  // random bit patterns do not compress
    }
    const std::string path = temporarypath("uncompressible.zmd");
    // A file left at this path would make the check for absence below meaningless.
    std::remove(path.c_str());
    qxpropertywriter writer;
    EXPECT_FALSE(qxwriteproperties(writer, qxstring(path.c_str()), typed(e), qxpropertymode_deflate, qxstring()));
    // The size in the message is that of the uncompressed root block.
    const std::string expected = "ERROR:  failed to compress data for '" + path +
                                 "'.  size = " + std::to_string(rootblock(typed(e)).size()) + "\n";
    EXPECT_NE(logtext().find(expected), std::string::npos) << logtext();
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // The context keeps the uncompressed serialisation.
    EXPECT_EQ(vectorof(writer.buffer), rootblock(typed(e)));
}

TEST(BinaryFile, WrittenFileHoldsTheSerialisedBytes) {
    everything e;
    filleverything(e);
    const std::string path = temporarypath("every.zmd");
    for (uint32_t mode : {0u, 1u, 2u}) {
        qxpropertywriter writer;
        // The key is passed in mode 0 as well. The expected bytes come from the same key and mode,
        // so the file must match the in-memory result in each form.
        ASSERT_TRUE(qxwriteproperties(writer, qxstring(path.c_str()), typed(e), mode, qxstring("k")));
        qxslist<uint8_t> onfile;
        ASSERT_TRUE(qxfile::readall(qxstring(path.c_str()), onfile));
        EXPECT_EQ(vectorof(onfile), serialised(typed(e), mode, qxstring("k"))) << "mode " << mode;
    }
    std::remove(path.c_str());
    qxpropertywriter writer;
    // The parent folders do not exist, so the file cannot be opened and the write has to report
    // failure.
    const std::string nofolder = temporarypath("no/such/folder.zmd");
    EXPECT_FALSE(qxwriteproperties(writer, qxstring(nofolder.c_str()), typed(e), 1, qxstring()));
}

}  // namespace
