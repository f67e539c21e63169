/*
 * Checks how the list grows, what it does with its elements when its block moves, and what
 * clear(), destroy() and copying leave behind. Elements of several sizes pin the capacities,
 * strings and a counting type show that owned memory survives a move, and the last tests cover the
 * fixed array, the block allocator and the aborts on bad access. Capacities are compared as exact
 * numbers, so a change to the growth rule breaks several tests together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/qxslist.h"
#include "foundation/qxstring.h"

namespace {

// Notes the capacity after the first add and then whenever it changes, so the result is the series
// of block sizes in elements.
template <typename T>
std::vector<uint64_t> capacitiesafter(int adds) {
    qxslist<T> list;
    std::vector<uint64_t> seen;
    for (int i = 0; i < adds; ++i) {
        list.add();
        if (seen.empty() || seen.back() != list.capacity) seen.push_back(list.capacity);
    }
    return seen;
}

struct twelve {
    uint32_t v[3];
};
struct record {
    double v[4];
};
struct thirteen {
    char v[13];
};

TEST(qxslist, GrowthFollowsOneRuleForEveryElementSize) {
    // The numbers follow capacity + capacity / 2 + step, where step is 64 / sizeof(T) rounded
    // down, but at least 4. For 8-byte pointers the step is 8: 8, 8 + 4 + 8 = 20, 20 + 10 + 8 =
    // 38, 38 + 19 + 8 = 65. Twelve bytes give step 5, hence 5 and 5 + 2 + 5 = 12; the 32-byte
    // record would get 2 and is raised to 4.
    EXPECT_EQ(capacitiesafter<void*>(40), (std::vector<uint64_t>{8, 20, 38, 65}));
    EXPECT_EQ(capacitiesafter<record>(20), (std::vector<uint64_t>{4, 10, 19, 32}));
    EXPECT_EQ(capacitiesafter<uint8_t>(100), (std::vector<uint64_t>{64, 160}));
    EXPECT_EQ(capacitiesafter<uint16_t>(40), (std::vector<uint64_t>{32, 80}));
    EXPECT_EQ(capacitiesafter<uint32_t>(20), (std::vector<uint64_t>{16, 40}));
    EXPECT_EQ(capacitiesafter<twelve>(6), (std::vector<uint64_t>{5, 12}));
    EXPECT_EQ(capacitiesafter<thirteen>(5), (std::vector<uint64_t>{4, 10}));
}

TEST(qxslist, NinthPointerGrowsToTwenty) {
    qxslist<void*> list;
    for (int i = 0; i < 8; ++i) list.push(nullptr);
    EXPECT_EQ(list.capacity, 8u);
    list.push(nullptr);
    EXPECT_EQ(list.capacity, 20u);
    EXPECT_EQ(list.count, 9u);
}

TEST(qxslist, ClearKeepsTheBlockAndDestroyFreesIt) {
    qxslist<uint32_t> list;
    for (uint32_t i = 0; i < 10; ++i) list.push(i);
    uint32_t* block = list.data;
    list.clear();
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.capacity, 16u);
    // Sixteen elements fill the kept block exactly; a seventeenth would grow it to 40 and might
    // move it.
    for (uint32_t i = 0; i < 16; ++i) list.push(i);
    EXPECT_EQ(list.data, block) << "no allocation until the old capacity is used up";
    list.destroy();
    EXPECT_EQ(list.data, nullptr);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.capacity, 0u);

    // Destroying a list that never allocated must be harmless.
    qxslist<uint32_t> empty;
    empty.destroy();
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.capacity, 0u);
}

TEST(qxslist, GrowingStringsKeepTheirTextAndOwnTheirUnits) {
    qxslist<qxstring> list;
    std::vector<const uint16_t*> heapunits;
    for (int i = 0; i < 25; ++i) {
        qxstring s = qxstring::fromint(i, 3);
        if (i % 5 == 0) s.resize(40);  // every fifth on the heap
        list.push(std::move(s));
    }
    ASSERT_EQ(list.capacity, 32u);  // 4, 10, 19, 32: moved three times
    for (int i = 0; i < 25; ++i) {
        qxstring expect = qxstring::fromint(i, 3);
        // left(3) drops what resize(40) put behind the digits, so heap and inline strings compare
        // alike.
        EXPECT_EQ(list[i].left(3), expect) << i;
        if (i % 5 == 0) {
            EXPECT_TRUE(list[i].onheap());
            EXPECT_EQ(list[i].length(), 40u);
        } else {
            EXPECT_FALSE(list[i].onheap());
            // Inline units live inside the element, not in a former element.
            const char* element = reinterpret_cast<const char*>(&list[i]);
            const char* units = reinterpret_cast<const char*>(list[i].units());
            EXPECT_TRUE(units >= element && units < element + sizeof(qxstring)) << i;
        }
    }
}

// Elements that own memory are moved one by one into a new block: each
// old element is destroyed after its move, none is copied.
struct tracked {
    // Shared by all elements, so a test must zero them right before the step it measures.
    static inline int moves = 0, copies = 0, destroyed = 0;
    int value = 0;
    char payload[28] = {};  // a record: growth step 4
    tracked() = default;
    explicit tracked(int v) : value(v) {}
    tracked(const tracked& o) : value(o.value) { ++copies; }
    tracked(tracked&& o) noexcept : value(o.value) {
        // Marks the source as moved from, so an element read from the wrong side shows up as -1.
        o.value = -1;
        ++moves;
    }
    ~tracked() { ++destroyed; }
};

TEST(qxslist, NonPlainElementsAreMoveConstructedOnGrowth) {
    {
        qxslist<tracked> list;
        for (int i = 0; i < 4; ++i) list.add().value = i;
        // The first four elements fill the block; zeroing here leaves only the growth in the
        // counts. The fifth is built in place by add() and adds no move.
        tracked::moves = tracked::copies = tracked::destroyed = 0;
        list.add().value = 4;  // 4 -> 10
        EXPECT_EQ(tracked::moves, 4);
        EXPECT_EQ(tracked::copies, 0);
        EXPECT_EQ(tracked::destroyed, 4);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i].value, i);
        tracked::destroyed = 0;
    }
    // One for each element in use, none for the five spare places of the ten.
    EXPECT_EQ(tracked::destroyed, 5);
}

TEST(qxslist, PushOfAnOwnElementSurvivesGrowth) {
    qxslist<qxstring> list;
    for (int i = 0; i < 4; ++i) list.push(qxstring("an element long enough to live on the heap, surely"));
    // Four strings fill the first block, so this push must grow, and the value has to be taken
    // before the old block goes.
    list.push(list[0]);  // the argument lives in the block that moves
    EXPECT_EQ(list.count, 5u);
    EXPECT_TRUE(list[4] == list[0]);
}

TEST(qxslist, CopyHasExactCapacityAndAppendFollowsGrowth) {
    qxslist<uint8_t> bytes;
    const char text[] = "0123456789";
    for (int i = 0; i < 10; ++i) bytes.append(reinterpret_cast<const uint8_t*>(text), 10);
    EXPECT_EQ(bytes.count, 100u);
    // The seventh append needs 70 places where 64 exist, and 64 + 32 + 64 gives 160.
    EXPECT_EQ(bytes.capacity, 160u);
    qxslist<uint8_t> copy(bytes);
    EXPECT_EQ(copy.capacity, 100u);
    EXPECT_EQ(std::memcmp(copy.data, bytes.data, 100), 0);
}

TEST(qxarray, IsAFixedBlockInsideItsRecord) {
    struct face {
        qxarray<uint32_t, 3> index;
    };
    // Three 4-byte values and nothing else: no count or pointer is stored beside them.
    static_assert(sizeof(face) == 12);
    face f{{{1, 2, 3}}};
    uint32_t sum = 0;
    for (uint32_t v : f.index) sum += v;
    EXPECT_EQ(sum, 6u);
    EXPECT_EQ(f.index.size(), 3u);
}

TEST(qxallocator, AllocatesAndResetsItsBlockRecord) {
    qxallocblock block{nullptr, nullptr, 0};
    ASSERT_TRUE(qxallocator::allocate(block, 100, true, "lz_allocator"));
    EXPECT_EQ(block.base, block.data);
    EXPECT_EQ(block.size, 100u);
    EXPECT_EQ(static_cast<uint8_t*>(block.data)[99], 0);
    qxallocator::deallocate(block);
    EXPECT_EQ(block.base, nullptr);
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.size, 0u);
    // data points at a local variable here, so releasing it would be an error; the untouched 7
    // shows that the call did nothing.
    qxallocblock unset{nullptr, &block, 7};
    qxallocator::deallocate(unset);  // a record without base is left alone
    EXPECT_EQ(unset.size, 7u);
}

#if defined(QX_ASSERTS)
// Element access is checked in every build but Release; a read one past the
// end is the usual off-by-one.
TEST(qxslistDeathTest, ElementAccessOutsideTheElementsAborts) {
    qxslist<int> list;
    list.push(1);
    list.reserve(8);  // room behind the last element must not count
    EXPECT_EQ(list[0], 1);
    // The death check runs the access in a child process, so the list stays usable here
    // afterwards.
    EXPECT_DEATH(list[1], "check failed: i < count");
    // The const overload of the element access needs its own check.
    const qxslist<int>& view = list;
    EXPECT_DEATH(view[1], "check failed: i < count");
    qxslist<int> empty;
    EXPECT_DEATH(empty.back(), "check failed: count > 0");
    qxarray<int, 3> fixed{};
    EXPECT_DEATH(fixed[3], "check failed: i < N");
}
#endif

}  // namespace
