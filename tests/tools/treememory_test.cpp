// The tree-memory estimate, pinned to the figure for each kind of block: an
// object (or list) block costs its record and half of it again for list
// growth plus the 16 bytes of a heap block; a value block costs twice its
// data, a string block one string record per 8 bytes of data plus half of
// them again, and twice its bytes. Each expectation below is worked out
// from those rules by hand, so dropping or changing any term, or stepping
// over a block by the wrong extent, changes a figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/qxstring.h"
#include "reflection/qxbasictypes.h"
#include "reflection/qxblocklayout.h"
#include "reflection/qxtypeinfo.h"
#include "scene/qxxglexport.h"
#include "tools/zmd_knowntypes.h"
#include "tools/zmd_treememory.h"

namespace {

// A block walk as the reader would have checked it, built head by head.
struct blocks {
    std::vector<uint8_t> bytes;

    // A container head; its members follow it.
    blocks& object(uint64_t type, uint64_t length) {
        head(type, qxcontainerextents(length));
        return *this;
    }
    // A value head with datasize bytes of data, then its padding.
    blocks& value(uint64_t type, uint64_t datasize) {
        const qxblockextents extents = qxvalueextents(datasize);
        head(type, extents);
        bytes.resize(bytes.size() + (extents.b - qxblockheadsize), 0xab);
        return *this;
    }
    void head(uint64_t type, qxblockextents extents) {
        uint8_t h[qxblockheadsize];
        qxstoreblockhead(h, qxblockhead{type, 0x1234, extents.a, extents.b});
        bytes.insert(bytes.end(), h, h + qxblockheadsize);
    }
    uint64_t estimate() const { return zmd_treememory(bytes.data(), bytes.size()); }
};

template <typename T>
uint64_t idof() {
    return qxtypeof<T>()->id;
}

// An object of sizeof n: n, half of n (rounded down) and the heap block's 16.
constexpr uint64_t objectof(uint64_t n) { return n + n / 2 + 16; }

constexpr uint64_t stringrecord = sizeof(qxstring);

TEST(treememory, EachKindOfBlockCostsItsOwnFigure) {
    constexpr uint64_t material = sizeof(qxxglmaterial_impexp);
    constexpr uint64_t geometry = sizeof(qxxglgeometry_impexp);
    static_assert(material >= 2 && geometry >= 2, "half a record must be something");
    const uint64_t unknown = 0x0123456789abcdefull;  // no type of the scene model
    ASSERT_EQ(zmd_findtype(unknown).type, nullptr);
    // Unknown types are priced as the largest known record; the scene is
    // among them, so that is at least its size.
    const uint64_t largest = zmd_largesttypesize();
    ASSERT_GE(largest, sizeof(qxxglscene_impexp));
    ASSERT_GE(largest, geometry);

    struct row {
        std::string what;
        blocks walk;
        uint64_t expected;
    };
    const row rows[] = {
        {"an empty material", blocks().object(idof<qxxglmaterial_impexp>(), 32), objectof(material)},
        {"an object of an unknown type", blocks().object(unknown, 32), objectof(largest)},
        // 24 bytes of data: 48, whatever the padding.
        {"three doubles", blocks().value(qxtypeid_float64, 24), 48},
        // 5 bytes padded to 8: the data counts (10), not the padding (16).
        {"five bytes", blocks().value(qxtypeid_uint8, 5), 10},
        // 20 bytes hold at most 2 strings of 8 bytes: 2 records, 1 more for
        // growth, 40 for the units.
        {"a string block", blocks().value(qxtypeid_string8, 20), 2 * stringrecord + stringrecord + 40},
        // 7 bytes hold no whole string: only the units, 14.
        {"a short string block", blocks().value(qxtypeid_string8, 7), 14},
    };
    for (const row& r : rows) EXPECT_EQ(r.walk.estimate(), r.expected) << r.what;
}

// A scene with a list of two geometries, each with a name and a value, laid
// out as the writer lays them: every object and the list block count as
// records, each value by its data. The padded five-byte value must be
// stepped over by extent B for the blocks after it to be read.
TEST(treememory, ASceneIsTheSumOfItsBlocks) {
    constexpr uint64_t scene = sizeof(qxxglscene_impexp), geometry = sizeof(qxxglgeometry_impexp);
    const uint64_t geometryid = idof<qxxglgeometry_impexp>();
    const uint64_t member = 32 + 48 + 40;  // a geometry: head, 16-byte name block, 5-byte value block
    blocks walk;
    walk.object(idof<qxxglscene_impexp>(), 32 + 32 + 2 * member)
        .object(geometryid, 32 + 2 * member)  // the list block, typed by its elements
        .object(geometryid, member)
        .value(qxtypeid_string8, 16)
        .value(qxtypeid_uint8, 5)
        .object(geometryid, member)
        .value(qxtypeid_string8, 16)
        .value(qxtypeid_uint8, 5);
    ASSERT_EQ(walk.bytes.size(), 32 + 32 + 2 * member);
    // Each name: 2 records, 1 for growth, 32 for the units; each value 10.
    const uint64_t name = 3 * stringrecord + 32;
    EXPECT_EQ(walk.estimate(), objectof(scene) + 3 * objectof(geometry) + 2 * (name + 10));

    // The walk stops at a value block the reader would not have passed (its
    // extent B beyond the end): what came before it still counts.
    blocks cut;
    cut.object(idof<qxxglmaterial_impexp>(), 32 + 40).value(qxtypeid_uint8, 5);
    qxstorele64(cut.bytes.data() + 32 + qxblockhead_extentbat, 1000);
    cut.object(geometryid, 32);
    EXPECT_EQ(cut.estimate(), objectof(sizeof(qxxglmaterial_impexp)));
}

}  // namespace
