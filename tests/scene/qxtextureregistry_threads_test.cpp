// The texture registry read while other threads enter and take out values,
// meant for the ThreadSanitizer build (ctest -L tsan). Snapshots and counts
// take the registry lock; what they list must be consistent at every moment.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "scene/qxtexturehandle.h"

namespace {

qxtexturehandle make(uint32_t tag) {
    qxtexturevalue v(0, 0, 0, 1.0f, 1, 1.0f, qxstring("registry"), qxstring("texture"));
    v.width = static_cast<int32_t>(tag);
    return qxtexturehandle::create(std::move(v));
}

// Where each of the kept values stands in a snapshot; -1 when missing.
std::vector<int> positions(const qxslist<const qxtexturevalue*>& live, const std::vector<qxtexturehandle>& kept) {
    std::vector<int> at(kept.size(), -1);
    for (uint64_t i = 0; i < live.size(); ++i)
        for (size_t k = 0; k < kept.size(); ++k)
            if (live[i] == kept[k].get()) at[k] = static_cast<int>(i);
    return at;
}

// Values held by the reader throughout are in every snapshot, in the order
// they were created, however much the writers add and remove around them.
TEST(qxtextureregistrythreads, SnapshotsDuringChurnKeepTheHeldValuesInOrder) {
    const uint64_t before = qxtextureregistry::instance().size();
    std::vector<qxtexturehandle> kept;
    for (uint32_t i = 0; i < 5; ++i) kept.push_back(make(i));

    constexpr int writers = 4;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < writers; ++t) {
        threads.emplace_back([&finished, t] {
            std::vector<qxtexturehandle> mine;
            for (uint32_t round = 0; round < 1500; ++round) {
                mine.push_back(make(round));
                // Releases from the middle as well, so entries move up.
                if (mine.size() > 6)
                    mine.erase(mine.begin() + static_cast<long>((round + static_cast<uint32_t>(t)) % 6));
            }
            finished.fetch_add(1);
        });
    }
    // The checks may not leave the loop early: the writers must be joined.
    int snapshots = 0, wrong = 0;
    while (finished.load() < writers) {
        const std::vector<int> at = positions(qxtextureregistry::instance().snapshot(), kept);
        bool ordered = at[0] >= 0;
        for (size_t k = 1; k < at.size(); ++k) ordered = ordered && at[k - 1] < at[k];
        if (!ordered || qxtextureregistry::instance().size() < before + kept.size()) ++wrong;
        ++snapshots;
    }
    for (std::thread& th : threads) th.join();
    EXPECT_GT(snapshots, 0);
    EXPECT_EQ(wrong, 0) << "of " << snapshots << " snapshots, some lost a held value or its place";
    EXPECT_EQ(qxtextureregistry::instance().size(), before + kept.size());
    kept.clear();
    EXPECT_EQ(qxtextureregistry::instance().size(), before);
}

}  // namespace
