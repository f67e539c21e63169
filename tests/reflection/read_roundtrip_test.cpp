// Reading back what the writer wrote, in every mode and with keys; what the
// reader does with members it does not know or that changed type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_testbytes.h"
#include "foundation/qxfile.h"
#include "reflection/qxblocklayout.h"
#include "reflection/qxproperties.h"
#include "reflection/qxreadproperties.h"
#include "tests/support/scratchfolder.h"

namespace {

using namespace binarytest;

// Compares id and label one by one. Nested leaves, list entries and pointees all go through here,
// so a member added to leaf is not checked until it is added to this line.
bool sameleaf(const leaf& a, const leaf& b) { return a.id == b.id && a.label == b.label; }

// Compares the counts first, so the index loop cannot run past the shorter list; two empty lists
// are equal. Elements are compared with ==, under which -0.0 equals 0.0 and a not-a-number differs
// from itself, so the list of doubles is compared by bytes elsewhere.
template <typename V>
bool samelist(const qxslist<V>& a, const qxslist<V>& b) {
    if (a.count != b.count) return false;
    for (uint64_t i = 0; i < a.count; ++i) {
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

// Goes through the record member by member, so a failure names the member that differs. A failed
// ASSERT leaves only this function: the calling test carries on with its next line.
void expectsame(const everything& a, const everything& b) {
    EXPECT_EQ(a.serial, b.serial);
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.small, b.small);
    EXPECT_EQ(a.signednumber, b.signednumber);
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.big, b.big);
    // The bytes are compared and not the values, so the sign of a zero counts and a not-a-number
    // equals itself if its bits are unchanged.
    EXPECT_EQ(std::memcmp(&a.single, &b.single, 4), 0);
    EXPECT_EQ(std::memcmp(&a.dbl, &b.dbl, 8), 0);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.direction, b.direction);
    EXPECT_EQ(a.rotation, b.rotation);
    EXPECT_EQ(a.matrix, b.matrix);
    EXPECT_EQ(a.name, b.name);
    EXPECT_TRUE(samelist(a.bytes, b.bytes));
    // The counts must agree before the loop, which indexes both lists with the bound of the first.
    ASSERT_EQ(a.doubles.count, b.doubles.count);
    for (uint64_t i = 0; i < a.doubles.count; ++i) {
        EXPECT_EQ(std::memcmp(&a.doubles[i], &b.doubles[i], 8), 0);  // -0.0 stays -0.0
    }
    EXPECT_TRUE(samelist(a.names, b.names));
    EXPECT_TRUE(samelist(a.points, b.points));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.slots[i], b.slots[i]);
    EXPECT_TRUE(sameleaf(a.inner, b.inner));
    ASSERT_EQ(a.leaves.count, b.leaves.count);
    for (uint64_t i = 0; i < a.leaves.count; ++i) EXPECT_TRUE(sameleaf(a.leaves[i], b.leaves[i]));
    ASSERT_EQ(a.owned.count, b.owned.count);
    // The entries are dereferenced, so neither list may hold a null. What counts is the content of
    // the pointees, not their addresses.
    for (uint64_t i = 0; i < a.owned.count; ++i) EXPECT_TRUE(sameleaf(*a.owned[i], *b.owned[i]));
    // Both pointers must be null or both set. Stopping here keeps the next step from dereferencing
    // b.maybe when only a.maybe is set.
    ASSERT_EQ(a.maybe == nullptr, b.maybe == nullptr);
    if (a.maybe) {
        EXPECT_TRUE(sameleaf(*a.maybe, *b.maybe));
    }
    EXPECT_EQ(a.hidden, b.hidden);
}

// Serializes with a new writer for each call, so no state passes from one file to the next. A
// failed write is recorded with EXPECT, because ASSERT cannot be used in a function that returns a
// value; the caller then still gets whatever the list holds.
qxslist<uint8_t> fileof(qxtyped_pointer root, uint32_t mode, const qxstring& key) {
    qxpropertywriter writer;
    qxslist<uint8_t> file;
    EXPECT_TRUE(qxserializeproperties(writer, root, mode, key, file));
    return file;
}

// A key that is not plain ASCII: 0x4e2d does not fit into one byte, and 0xff is the largest unit
// that does.
qxstring widekey() {
    const std::vector<uint16_t> units = {'k', 0x4e2d, 'y', 0xff};
    return qxstring(units.data(), units.size());
}

TEST(ReadRoundTrip, EveryKindInEveryModeAndWithKeys) {
    everything original;
    filleverything(original);
    // The empty key stands for no encryption. With three modes and three keys the loops below make
    // nine files.
    const qxstring keys[] = {qxstring(), qxstring("k"), widekey()};
    for (uint32_t mode : {0u, 1u, 2u}) {
        for (const qxstring& key : keys) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " key length " + std::to_string(key.length()));
            const qxslist<uint8_t> file = fileof(typed(original), mode, key);
            // A new target for each file, so values left by an earlier read cannot hide a member
            // that was not read.
            everything back;
            qxpropertyfileinfo info;
            ASSERT_EQ(qxparseproperties(file, typed(back), key, &info), qxreadstatus::ok);
            expectsame(original, back);
            EXPECT_EQ(info.mode, mode);
            EXPECT_EQ(info.filesize, file.size());
            EXPECT_EQ(info.roottypeid, qxhashof("everything"));
            // Mode 0 has no checksums and stays unencrypted even when a key is given. For mode 0
            // with key "k" both flags are false; for mode 1 with the same key both are true.
            EXPECT_EQ(info.haschecksums, mode != 0);
            EXPECT_EQ(info.encrypted, mode != 0 && !key.empty());
            // The two results are looked at only where the file carries checksums.
            if (mode != 0) {
                EXPECT_TRUE(info.checksumcompressedok);
                EXPECT_TRUE(info.checksumuncompressedok);
            }
        }
    }
}

TEST(ReadRoundTrip, WorkedExampleAndEmptyMembers) {
    qxxglmesh mesh;
    fillexamplemesh(mesh);
    for (uint32_t mode : {0u, 1u, 2u}) {
        qxxglmesh back;
        // The file is a temporary that lives until the end of this statement, which is long enough
        // because the reader needs it only during the call.
        ASSERT_EQ(qxparseproperties(fileof(typed(mesh), mode, qxstring()), typed(back), qxstring()), qxreadstatus::ok);
        EXPECT_TRUE(samelist(back.point_list, mesh.point_list));
        // Asserted, because the next line indexes the first face.
        ASSERT_EQ(back.face_list.count, 1u);
        EXPECT_EQ(back.face_list[0].face[2], 2u);
        EXPECT_TRUE(samelist(back.face_index_list, mesh.face_index_list));
    }
    // Defaults everywhere: empty lists, a null pointer, empty strings.
    everything empty;
    everything back;
    back.maybe = nullptr;
    ASSERT_EQ(qxparseproperties(fileof(typed(empty), 1, qxstring()), typed(back), qxstring()), qxreadstatus::ok);
    expectsame(empty, back);
}

TEST(ReadRoundTrip, FromAPathAndTheInspection) {
    everything original;
    filleverything(original);
    const qxtest::scratchfolder folder("qxroundtrip");
    const std::string path = folder / "roundtrip.zmd";
    qxpropertywriter writer;
    ASSERT_TRUE(qxwriteproperties(writer, qxstring(path.c_str()), typed(original), 1, qxstring()));
    everything back;
    qxpropertyfileinfo info;
    EXPECT_EQ(qxreadproperties(qxstring(path.c_str()), typed(back), qxstring(), &info), qxreadstatus::ok);
    expectsame(original, back);

    // The second half reads the same file as raw bytes. The inspection gets no target object, so
    // it works from the file alone.
    qxslist<uint8_t> file, tree, expectedtree;
    ASSERT_TRUE(qxfile::readall(qxstring(path.c_str()), file));
    qxpropertyfileinfo inspected;
    EXPECT_EQ(qxinspectproperties(file, qxstring(), inspected, &tree), qxreadstatus::ok);
    // The block written straight from the object is the reference: the tree that the inspection
    // returns must equal it byte for byte.
    qxwriterootblock(expectedtree, typed(original));
    EXPECT_EQ(vectorof(tree), vectorof(expectedtree));
    // The uncompressed size counts just the bytes of this tree.
    EXPECT_EQ(inspected.sizeuncompressed, expectedtree.size());
    EXPECT_EQ(inspected.roottypeid, info.roottypeid);
    // The file has to be gone before the last read, which expects the status for a path that
    // cannot be read.
    std::remove(path.c_str());

    EXPECT_EQ(qxreadproperties(qxstring(path.c_str()), typed(back), qxstring()), qxreadstatus::unreadable);
}

TEST(ReadRoundTrip, KeysAndRootTypesThatDoNotFit) {
    everything original;
    filleverything(original);
    const qxslist<uint8_t> encrypted = fileof(typed(original), 1, qxstring("right"));
    everything back;
    qxpropertyfileinfo info;
    const qxreadstatus nokey = qxparseproperties(encrypted, typed(back), qxstring(), &info);
    // Without padding the encryption only shows in the checksum.
    EXPECT_TRUE(nokey == qxreadstatus::keyneeded || nokey == qxreadstatus::badcompressedchecksum);
    // The refused read reports the mode as unknown, although the file was written in mode 1.
    EXPECT_EQ(info.mode, qxreadmode_unknown);
    // A wrong key already fails at the checksum over the compressed bytes.
    EXPECT_EQ(qxparseproperties(encrypted, typed(back), qxstring("wrong")), qxreadstatus::badcompressedchecksum);
    // A key given for a file without encryption does no harm.
    EXPECT_EQ(qxparseproperties(fileof(typed(original), 2, qxstring()), typed(back), qxstring("unused")),
              qxreadstatus::ok);
    qxxglmesh mesh;
    // The root type is checked in mode 0 as well as in mode 1.
    for (uint32_t mode : {0u, 1u}) {
        EXPECT_EQ(qxparseproperties(fileof(typed(original), mode, qxstring()), typed(mesh), qxstring()),
                  qxreadstatus::wrongroottype);
    }
}

// A payload that happens to need padding shows that it is encrypted.
TEST(ReadRoundTrip, PaddedEncryptedPayloadAsksForTheKey) {
    // Each round adds one index to the mesh, which changes the payload until its compressed size
    // is no multiple of 8.
    for (int extra = 0; extra < 8; ++extra) {
        qxxglmesh mesh;
        for (int i = 0; i < extra; ++i) mesh.face_index_list.push(i);
        const qxslist<uint8_t> file = fileof(typed(mesh), 2, qxstring("key"));
        // Takes the compressed size from the file's own record. A size of 48 gives no sign of
        // encryption, so the next length is tried; 45 leaves a remainder of 5 and is used.
        if (qxloadle64(file.data + qxrecorddataat(qxrecord_sizecompressed)) % 8 == 0) continue;
        qxxglmesh back;
        EXPECT_EQ(qxparseproperties(file, typed(back), qxstring()), qxreadstatus::keyneeded);
        // One fitting payload is enough. Without this return the loop would run on into the
        // failure below, which keeps the test from passing when no length fitted.
        return;
    }
    FAIL() << "no payload length needed padding";
}

// The same record written with more members, or with a member of another
// type, than the reading descriptor registers.
struct evolving {
    // One struct is read through several descriptors. The zero defaults show afterwards which
    // members the reader left alone.
    uint32_t first = 0;
    qxslist<leaf> extras;
    uint64_t extravalue = 0;
    qxstring last;
};

TEST(ReadRoundTrip, UnknownMembersAreSkippedAndChangedTypesRefused) {
    // All three descriptors carry the same name, so the root type fits each time and the
    // differences come to light only at the members.
    const qxtypedescriptor<evolving> wide(qxht("evolving"), [](auto& r) {
        r.variable(qxht("first"), &evolving::first);
        r.list(qxht("extras"), &evolving::extras);
        r.variable(qxht("extravalue"), &evolving::extravalue);
        r.variable(qxht("last"), &evolving::last);
    });
    // The two members left out lie between first and last, so the reader must step over a list of
    // records and a number to reach last.
    const qxtypedescriptor<evolving> narrow(qxht("evolving"), [](auto& r) {
        r.variable(qxht("first"), &evolving::first);
        r.variable(qxht("last"), &evolving::last);
    });
    const qxtypedescriptor<evolving> changed(qxht("evolving"), [](auto& r) {
        r.variable(qxht("first"), &evolving::first);
        r.variable(qxht("extravalue"), &evolving::first);  // was uint64, now uint32
    });
    evolving written;
    written.first = 5;
    // One element makes the skipped list block non-empty.
    written.extras.add().id = 9;
    written.extravalue = 11;
    written.last = qxstring("end");
    for (uint32_t mode : {0u, 1u}) {
        const qxslist<uint8_t> file = fileof(qxtyped_pointer{&wide, &written}, mode, qxstring());
        evolving back;
        ASSERT_EQ(qxparseproperties(file, qxtyped_pointer{&narrow, &back}, qxstring()), qxreadstatus::ok);
        EXPECT_EQ(back.first, 5u);
        EXPECT_EQ(back.last, qxstring("end"));
        // The written 9 and 11 are dropped without an error, and these two members keep their
        // defaults.
        EXPECT_EQ(back.extras.count, 0u);
        EXPECT_EQ(back.extravalue, 0u);
        evolving other;
        EXPECT_EQ(qxparseproperties(file, qxtyped_pointer{&changed, &other}, qxstring()), qxreadstatus::typemismatch);
    }
}

TEST(ReadRoundTrip, NestingIsBounded) {
    // One chain stays two levels under the limit and the other goes ten over it.
    for (uint32_t levels : {qxreadmaxdepth - 2, qxreadmaxdepth + 10}) {
        chain top;
        chain* at = &top;
        // Starts at 1 because top is the first level. Each node stores its position, so the read
        // chain can be checked for order.
        for (uint32_t i = 1; i < levels; ++i) {
            at->next = qxnewobject<chain>("test");
            at = at->next;
            at->depth = i;
        }
        chain back;
        // The writer has to succeed for both lengths, as fileof expects; the limit belongs to the
        // reader.
        const qxreadstatus status = qxparseproperties(fileof(typed(top), 0, qxstring()), typed(back), qxstring());
        if (levels < qxreadmaxdepth) {
            EXPECT_EQ(status, qxreadstatus::ok);
            // Counts top as the first. With four levels the loop sees depths 1, 2 and 3 and ends
            // with n at 4, so a chain cut short fails the check after it.
            uint32_t n = 1;
            for (chain* c = back.next; c; c = c->next) EXPECT_EQ(c->depth, n++);
            EXPECT_EQ(n, levels);
        } else {
            EXPECT_EQ(status, qxreadstatus::toodeep);
        }
    }
}

}  // namespace
