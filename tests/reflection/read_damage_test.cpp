// Damaged and hostile files: every single-bit flip and every cut of small
// files in each mode, and payloads damaged behind valid checksums so that the
// decompressors and the tree reader see the damage themselves.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "binary_testbytes.h"
#include "foundation/qxbytes.h"
#include "foundation/qxlog.h"
#include "reflection/qxblocklayout.h"
#include "reflection/qxcompress.h"
#include "reflection/qxcrc32.h"
#include "reflection/qxfile_compressed.h"
#include "reflection/qxproperties.h"
#include "reflection/qxreadproperties.h"
#include "tests/support/scratchfolder.h"

namespace {

using namespace binarytest;

const qxtypeinfo* everythingroot(uint64_t id) {
    return id == qxtypeof<everything>()->id ? qxtypeof<everything>() : nullptr;
}

qxreadstatus streamed(const qxslist<uint8_t>& file, const qxstring& key, qxstreamcheck* result = nullptr,
                      uint64_t maxheld = UINT64_MAX) {
    qxstreamcheck check;
    check.findroottype = everythingroot;
    check.maxheld = maxheld;
    qxpropertyfileinfo info;
    const qxreadstatus status = qxstreamcheckproperties(file, key, info, check);
    if (result) *result = check;
    return status;
}

// A compressed file around a tree of any content, made as the writer makes
// one: its record written uncompressed.
qxslist<uint8_t> compressedfile(const qxslist<uint8_t>& tree, uint32_t method) {
    qxfile_compressed record;
    EXPECT_TRUE(qxcompress::compress(tree, record.Compressed, method, 1, qxpropertydictlog2));
    record.SizeUncompressed = tree.count;
    record.SizeCompressed = record.Compressed.count;
    record.ChecksumUncompressed = qxcrc32(tree.data, tree.count);
    record.ChecksumCompressed = qxcrc32(record.Compressed.data, record.Compressed.count);
    qxpropertywriter writer;
    qxslist<uint8_t> file;
    EXPECT_TRUE(qxserializeproperties(writer, {qxtypeof<qxfile_compressed>(), &record}, 0, qxstring(), file));
    return file;
}

class ReadDamage : public ::testing::Test {
protected:
    // Thousands of rejections are logged; keep them out of the working folder.
    static void SetUpTestSuite() {
        // Static, so the folder object outlives the suite and the log still has its place when
        // later messages are written.
        static const scratchfolder folder("qxreaddamage");
        qxlog::setfilename(qxstring((folder / "read_damage.log").c_str()));
    }

    // Sets a number, a string, a list of values, a list of objects and a pointer, so the file
    // holds several kinds of blocks. The values are short because the tests parse the file again
    // for each of its bits.
    static void fillsample(everything& e) {
        e.number = 12;
        e.name = qxstring("abc");
        e.doubles.push(0.5);
        e.leaves.add().label = qxstring("x");
        e.maybe = qxnewobject<leaf>("test");
    }

    static qxslist<uint8_t> samplefile(uint32_t mode, const qxstring& key) {
        everything e;
        fillsample(e);
        qxpropertywriter writer;
        qxslist<uint8_t> file;
        // EXPECT and not ASSERT, since ASSERT returns without a value and so works only in void
        // functions.
        EXPECT_TRUE(qxserializeproperties(writer, typed(e), mode, key, file));
        return file;
    }

    // Checking the tree as it is decompressed finds what filling it finds.
    static qxreadstatus parse(const qxslist<uint8_t>& file, const qxstring& key) {
        everything back;
        const qxreadstatus status = qxparseproperties(file, typed(back), key);
        EXPECT_EQ(streamed(file, key), status);
        return status;
    }
};

// Bytes of a compressed-mode file that nothing reads: the padding of the two
// checksum blocks and of the payload block.
std::set<uint64_t> paddingof(const qxslist<uint8_t>& file) {
    std::set<uint64_t> padding;
    for (const qxrecordfield& checksum : {qxrecord_checksumuncompressed, qxrecord_checksumcompressed}) {
        // The checksum takes the first 4 bytes of an 8-byte slot, so bytes 4 to 7 are filler.
        for (uint64_t i = 4; i < 8; ++i) padding.insert(qxrecorddataat(checksum) + i);
    }
    // Extent A counts from the start of the block to the end of its data, head included and filler
    // excluded. What lies between that point and the end of the file is padding.
    const uint64_t payloadend = qxrecord_compressed.at + qxloadblockhead(file.data + qxrecord_compressed.at).extenta;
    for (uint64_t at = payloadend; at < file.size(); ++at) padding.insert(at);
    return padding;
}

TEST_F(ReadDamage, EveryBitFlipOfACompressedFileIsFoundOutsidePadding) {
    const struct {
        uint32_t mode;
        const char* key;
    } cases[] = {{1, ""}, {2, ""}, {1, "secret"}, {2, "secret"}};
    for (const auto& c : cases) {
        const qxstring key(c.key);
        const qxslist<uint8_t> good = samplefile(c.mode, key);
        // If the undamaged file failed to read, the flips below would all seem to be found.
        ASSERT_EQ(parse(good, key), qxreadstatus::ok);
        const std::set<uint64_t> padding = paddingof(good);
        for (uint64_t bit = 0; bit < good.size() * 8; ++bit) {
            qxslist<uint8_t> bad = good;
            // Bit 2405, for example, is bit 5 of byte 300.
            bad[bit / 8] ^= uint8_t(1u << (bit % 8));
            const bool inpadding = padding.count(bit / 8) != 0;
            const qxreadstatus status = parse(bad, key);
            // The comparison works both ways: a flip outside the padding has to be refused, and
            // one inside it has to be accepted.
            EXPECT_EQ(status == qxreadstatus::ok, inpadding)
                << "mode " << c.mode << " key '" << c.key << "' byte " << bit / 8 << " bit " << bit % 8 << ": "
                << qxreadstatustext(status);
        }
    }
}

// Without checksums a flip in value data is just another value; the reader
// must still never fail in any other way than by a status.
TEST_F(ReadDamage, EveryBitFlipOfAnUncompressedFileEndsInAStatus) {
    const qxslist<uint8_t> good = samplefile(0, qxstring());
    uint64_t rejected = 0;
    for (uint64_t bit = 0; bit < good.size() * 8; ++bit) {
        qxslist<uint8_t> bad = good;
        bad[bit / 8] ^= uint8_t(1u << (bit % 8));
        if (parse(bad, qxstring()) != qxreadstatus::ok) ++rejected;
    }
    // Heads make up most of a small file, and most head damage shows.
    EXPECT_GT(rejected, good.size() * 8 / 4);
}

TEST_F(ReadDamage, EveryCutAndAnyExtensionIsFound) {
    for (uint32_t mode : {0u, 1u, 2u}) {
        const qxslist<uint8_t> good = samplefile(mode, qxstring());
        // Starts with an empty file and stops one byte short of the whole one.
        for (uint64_t length = 0; length < good.size(); ++length) {
            qxslist<uint8_t> cut;
            cut.append(good.data, length);
            EXPECT_NE(parse(cut, qxstring()), qxreadstatus::ok) << "mode " << mode << " length " << length;
        }
        qxslist<uint8_t> longer = good;
        for (int i = 0; i < 8; ++i) longer.push(0);
        // The zeros change nothing but the length, which then no longer agrees with the extent in
        // the head of the file block.
        EXPECT_EQ(parse(longer, qxstring()), qxreadstatus::badfileblock) << "mode " << mode;
    }
}

// Rewrites the record's checksum of the compressed payload so that damage
// inside the payload reaches the decompressor.
void resealcompressed(qxslist<uint8_t>& file) {
    // The size comes from the record in the file itself, so only the payload may have been damaged
    // before this call; a changed size would make the checksum cover the wrong range. The padding
    // after the payload is not included.
    const uint64_t size = qxloadle64(file.data + qxrecorddataat(qxrecord_sizecompressed));
    const uint32_t crc = qxcrc32(file.data + qxrecord_payloadat, size);
    qxstorele32(file.data + qxrecorddataat(qxrecord_checksumcompressed), crc);
}

// Some stream bits carry nothing (alignment, the coder's slack at a block's
// end), so a flip may decode to the same tree; anything else must be refused.
TEST_F(ReadDamage, DecompressorsSeeDamagedStreams) {
    for (uint32_t mode : {1u, 2u}) {
        const qxslist<uint8_t> good = samplefile(mode, qxstring());
        qxslist<uint8_t> tree;
        qxpropertyfileinfo info;
        ASSERT_EQ(qxinspectproperties(good, qxstring(), info, &tree), qxreadstatus::ok);
        const uint64_t payloadsize = qxloadle64(good.data + qxrecorddataat(qxrecord_sizecompressed));
        uint64_t rejected = 0;
        for (uint64_t bit = 0; bit < payloadsize * 8; ++bit) {
            qxslist<uint8_t> bad = good;
            bad[qxrecord_payloadat + bit / 8] ^= uint8_t(1u << (bit % 8));
            resealcompressed(bad);
            qxslist<uint8_t> decoded;
            const qxreadstatus status = qxinspectproperties(bad, qxstring(), info, &decoded);
            if (status != qxreadstatus::ok) {
                EXPECT_EQ(streamed(bad, qxstring()), status) << "mode " << mode << " payload bit " << bit;
                ++rejected;
                continue;
            }
            EXPECT_EQ(streamed(bad, qxstring()), qxreadstatus::ok) << "mode " << mode << " payload bit " << bit;
            EXPECT_EQ(vectorof(decoded), vectorof(tree)) << "mode " << mode << " payload bit " << bit;
            EXPECT_EQ(parse(bad, qxstring()), qxreadstatus::ok);
        }
        EXPECT_GT(rejected, payloadsize * 8 * 9 / 10) << "mode " << mode;
    }
}

// Hand-made trees with valid files around them: the reader meets the
// damage only in the blocks themselves.
// The file block carries the root type, the first word of the tree.
qxslist<uint8_t> uncompressedfile(const std::vector<uint64_t>& words) {
    // Builds a file block head followed by the given words, lowest byte first. The root type is
    // copied from the first word so that the head and the tree agree; a tree of 4 words gives 32 +
    // 32 = 64 bytes.
    qxslist<uint8_t> file;
    const uint64_t roottype = words.empty() ? qxhashof("everything") : words[0];
    file.resize(qxblockheadsize + words.size() * 8);
    qxstoreblockhead(file.data, qxblockhead{roottype, qxblocktag_file, file.size(), qxblockheadsize});
    for (size_t i = 0; i < words.size(); ++i) qxstorele64(file.data + qxfile_rootat + 8 * i, words[i]);
    return file;
}

TEST_F(ReadDamage, HostileBlocksInsideAWholeFile) {
    const uint64_t root = qxhashof("everything"), leafid = qxhashof("leaf");
    const uint64_t huge = 0xfffffffffffffff8ull;
    const struct {
        const char* what;
        std::vector<uint64_t> words;
        qxreadstatus expected;
    } cases[] = {
        {"empty root", {root, qxblocktag_object, 32, 32}, qxreadstatus::ok},
        {"root extent beyond the file", {root, qxblocktag_object, 40, 32}, qxreadstatus::badrootblock},
        {"value extent A beyond B",
         {root, qxblocktag_object, 72, 32, qxtypeid_uint32, qxhashof("number"), 44, 40, 1},
         qxreadstatus::badblock},
        {"value extent B beyond the parent",
         {root, qxblocktag_object, 72, 32, qxtypeid_uint32, qxhashof("number"), 36, 48, 1},
         qxreadstatus::badblock},
        {"huge value extents",
         {root, qxblocktag_object, 72, 32, qxtypeid_uint32, qxhashof("number"), huge, huge, 1},
         qxreadstatus::badblock},
        {"value of the wrong size",
         {root, qxblocktag_object, 72, 32, qxtypeid_uint32, qxhashof("number"), 40, 40, 1},
         qxreadstatus::badvalue},
        {"member of the wrong type",
         {root, qxblocktag_object, 72, 32, qxtypeid_uint64, qxhashof("number"), 40, 40, 1},
         qxreadstatus::typemismatch},
        {"string count beyond its block",
         {root, qxblocktag_object, 80, 32, qxtypeid_string8, qxhashof("name"), 48, 48, huge, 0x636261},
         qxreadstatus::badvalue},
        {"unknown member skipped",
         {root, qxblocktag_object, 72, 32, qxtypeid_uint32, qxhashof("nosuch"), 36, 40, 1},
         qxreadstatus::ok},
        {"unknown object member with a bad extent",
         {root, qxblocktag_object, 72, 32, leafid, qxhashof("nosuch"), 48, 32, 1},
         qxreadstatus::badblock},
        {"object with a value block's extent B",
         {root, qxblocktag_object, 72, 32, leafid, qxhashof("inner"), 40, 40, 1},
         qxreadstatus::badblock},
        {"tail too short for a head", {root, qxblocktag_object, 40, 32, 0}, qxreadstatus::badblock},
        {"collection element of another type",
         {root, qxblocktag_object, 96, 32, leafid, qxhashof("leaves"), 64, 32, root, qxhashof("leaves"), 32, 32},
         qxreadstatus::typemismatch},
        {"collection element under another name",
         {root, qxblocktag_object, 96, 32, leafid, qxhashof("leaves"), 64, 32, leafid, qxhashof("owned"), 32, 32},
         qxreadstatus::typemismatch},
        {"collection element beyond the collection",
         {root, qxblocktag_object, 96, 32, leafid, qxhashof("leaves"), 64, 32, leafid, qxhashof("leaves"), 40, 32},
         qxreadstatus::badblock},
        {"pointer member filled",
         {root, qxblocktag_object, 104, 32, leafid, qxhashof("maybe"), 72, 32, qxtypeid_int32, qxhashof("id"), 36, 40,
          7},
         qxreadstatus::ok},
        {"root of a basic type", {qxtypeid_uint32, qxblocktag_object, 32, 32}, qxreadstatus::badrootblock},
    };
    for (const auto& c : cases) {
        const qxslist<uint8_t> file = uncompressedfile(c.words);
        everything back;
        EXPECT_EQ(qxparseproperties(file, typed(back), qxstring()), c.expected) << c.what;
        // Checking without keeping the tree finds the same.
        if (c.expected != qxreadstatus::badrootblock) {
            EXPECT_EQ(qxcheckrootblock(file.data + 32, file.size() - 32, qxtypeof<everything>()), c.expected) << c.what;
        }
        EXPECT_EQ(streamed(file, qxstring()), c.expected) << c.what;
        // The same tree behind either compressor meets the checks as it is
        // decompressed.
        qxslist<uint8_t> tree;
        tree.append(file.data + qxfile_rootat, file.size() - qxfile_rootat);
        for (uint32_t method : {qxcompress::method_lzham, qxcompress::method_deflate}) {
            EXPECT_EQ(streamed(compressedfile(tree, method), qxstring()), c.expected) << c.what << " method " << method;
        }
    }
}

// Deeper than any real tree, in every form.
TEST_F(ReadDamage, NestingBeyondTheLimitIsRefusedAsItStreams) {
    const uint64_t leafid = qxhashof("leaf");
    for (uint32_t levels : {qxreadmaxdepth - 1, qxreadmaxdepth, qxreadmaxdepth + 4}) {
        std::vector<uint64_t> words = {qxhashof("everything"), qxblocktag_object, 32 + uint64_t(32) * levels, 32};
        for (uint32_t i = 0; i < levels; ++i) {
            for (uint64_t w : {leafid, qxhashof("nosuch"), uint64_t(32) * (levels - i), uint64_t(32)})
                words.push_back(w);
        }
        const qxslist<uint8_t> file = uncompressedfile(words);
        qxpropertyfileinfo info;
        const qxreadstatus expected = qxinspectproperties(file, qxstring(), info);
        EXPECT_EQ(expected, levels < qxreadmaxdepth ? qxreadstatus::ok : qxreadstatus::toodeep) << levels;
        qxslist<uint8_t> tree;
        tree.append(file.data + qxfile_rootat, file.size() - qxfile_rootat);
        for (uint32_t method : {qxcompress::method_lzham, qxcompress::method_deflate}) {
            EXPECT_EQ(streamed(compressedfile(tree, method), qxstring()), expected) << levels << " method " << method;
        }
    }
}

// Checking a tree as it streams holds one value and a piece of the
// decoder's output, not the tree; a value past the limit leaves only the
// member types unchecked.
TEST_F(ReadDamage, AStreamedCheckHoldsAValueNotTheTree) {
    everything e;
    fillsample(e);
    for (int i = 0; i < 200000; ++i) e.doubles.push(i * 0.25);
    for (int i = 0; i < 40000; ++i) e.leaves.add().label = qxstring("a label that is long enough");
    for (uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        qxpropertywriter writer;
        qxslist<uint8_t> file;
        ASSERT_TRUE(qxserializeproperties(writer, typed(e), mode, qxstring(), file));
        qxpropertyfileinfo info;
        ASSERT_EQ(qxinspectproperties(file, qxstring(), info), qxreadstatus::ok);
        const uint64_t value = 200001 * 8;
        ASSERT_GT(info.sizeuncompressed, 2 * value);

        qxstreamcheck check;
        EXPECT_EQ(streamed(file, qxstring(), &check), qxreadstatus::ok);
        EXPECT_TRUE(check.typeschecked);
        EXPECT_EQ(check.roottype, qxtypeof<everything>());
        EXPECT_LT(check.held, info.sizeuncompressed - value / 2) << check.held;

        // Room for the decoder's window but not for the list of doubles.
        EXPECT_EQ(streamed(file, qxstring(), &check, value), qxreadstatus::ok);
        if (mode == 2) {
            EXPECT_FALSE(check.typeschecked);
            EXPECT_LT(check.held, value);
        }
        // Too little even for the window: nothing is checked.
        qxpropertyfileinfo skipped;
        check.maxheld = 1000;
        EXPECT_EQ(qxstreamcheckproperties(file, qxstring(), skipped, check), qxreadstatus::ok);
        EXPECT_TRUE(skipped.treeskipped);

        // Damage in the last value is still found behind the large ones.
        qxslist<uint8_t> tree;
        ASSERT_EQ(qxinspectproperties(file, qxstring(), info, &tree), qxreadstatus::ok);
        tree[tree.count - 9] ^= 0x80;  // the count of the last label's string
        const qxslist<uint8_t> bad =
            compressedfile(tree, mode == 1 ? qxcompress::method_lzham : qxcompress::method_deflate);
        everything back;
        const qxreadstatus filled = qxparseproperties(bad, typed(back), qxstring());
        EXPECT_NE(filled, qxreadstatus::ok);
        EXPECT_EQ(streamed(bad, qxstring()), filled);
    }
}

TEST_F(ReadDamage, EveryRejectionIsLogged) {
    qxslist<uint8_t> bad = samplefile(1, qxstring());
    // Byte 300 has to lie inside the compressed payload for the status expected below; a change to
    // the sample or the record layout can move it elsewhere.
    bad[300] ^= 1;
    EXPECT_EQ(parse(bad, qxstring()), qxreadstatus::badcompressedchecksum);
    const std::string log = narrowed(qxlog::historycopy());
    // A failure prints just the last 400 characters of the log, as earlier tests may have filled
    // it. The length test keeps the unsigned subtraction from wrapping when the log is shorter.
    EXPECT_NE(log.find("ERROR:  '' rejected: checksum of the compressed data does not match"), std::string::npos)
        << log.substr(log.size() > 400 ? log.size() - 400 : 0);
}

}  // namespace
