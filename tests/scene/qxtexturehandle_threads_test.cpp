// Handles created, copied, assigned and released from several threads at
// once. Meant to run under ThreadSanitizer (and LeakSanitizer in the
// address-sanitizer build); without them it still checks the counts.
#include "scene/qxtexturehandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int threadcount = 8;

qxtexturehandle share(uint32_t tag) {
    qxtexturevalue v(0, tag & 1, tag & 2, 1.0f, 1, 1.0f, qxstring("thread"), qxstring("texture"));
    v.width = static_cast<int32_t>(tag);
    return qxtexturehandle::create(std::move(v));
}

bool registrycontains(const qxtexturevalue* value) {
    for (const qxtexturevalue* v : qxtextureregistry::instance().snapshot())
        if (v == value) return true;
    return false;
}

// Each thread copies from a few long-lived shared handles, makes its own
// values, shuffles handles among its slots by assignment and swap, and
// releases them in a different order than it took them.
TEST(qxtexturehandlethreads, MixedTrafficKeepsCountsAndRegistry) {
    const uint64_t before = qxtextureregistry::instance().size();
    std::vector<qxtexturehandle> shared;
    for (uint32_t i = 0; i < 4; ++i) shared.push_back(share(100 + i));

    std::vector<std::thread> threads;
    for (int t = 0; t < threadcount; ++t) {
        threads.emplace_back([&shared, t] {
            qxtexturehandle slots[6];
            for (uint32_t round = 0; round < 2000; ++round) {
                const uint32_t k = (round * 7 + static_cast<uint32_t>(t)) % 6;
                switch ((round + static_cast<uint32_t>(t)) % 5) {
                    case 0:
                        slots[k] = shared[round % shared.size()];
                        break;
                    case 1:
                        slots[k] = share(round);
                        break;
                    case 2:
                        slots[k] = slots[(k + 1) % 6];
                        break;
                    case 3:
                        slots[k].swap(slots[(k + 3) % 6]);
                        break;
                    case 4:
                        slots[k].release();
                        break;
                }
                if (!slots[k].empty()) {
                    EXPECT_GE(slots[k].strongcount(), 1u);
                }
            }
        });
    }
    for (std::thread& th : threads) th.join();

    for (const qxtexturehandle& h : shared) {
        EXPECT_EQ(h.strongcount(), 1u);
        EXPECT_EQ(h.weakcount(), 2u);
        EXPECT_TRUE(registrycontains(h.get()));
    }
    shared.clear();
    EXPECT_EQ(qxtextureregistry::instance().size(), before);
}

// The last owners of one value release together, round after round: exactly
// one of them must take the value out of the registry. The threads spin on
// a round counter instead of sleeping, so their releases really overlap.
TEST(qxtexturehandlethreads, SimultaneousLastReleasesRemoveTheEntryOnce) {
    constexpr int owners = 4;
    constexpr int rounds = 3000;
    const uint64_t before = qxtextureregistry::instance().size();
    std::vector<qxtexturehandle> handles(owners);
    std::atomic<int> go{-1};
    std::atomic<int> done{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < owners; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                while (go.load(std::memory_order_acquire) != round) std::this_thread::yield();
                handles[t].release();
                done.fetch_add(1, std::memory_order_acq_rel);
            }
        });
    }
    for (int round = 0; round < rounds; ++round) {
        qxtexturehandle h = share(static_cast<uint32_t>(round));
        for (qxtexturehandle& o : handles) o = h;
        h.release();
        ASSERT_EQ(handles[0].strongcount(), static_cast<uint32_t>(owners));
        done.store(0, std::memory_order_relaxed);
        go.store(round, std::memory_order_release);
        while (done.load(std::memory_order_acquire) != owners) std::this_thread::yield();
        ASSERT_EQ(qxtextureregistry::instance().size(), before) << "round " << round;
    }
    for (std::thread& th : threads) th.join();
}

// Creating from many threads at once enters every value exactly once.
TEST(qxtexturehandlethreads, ConcurrentCreatesAreAllRegistered) {
    const uint64_t before = qxtextureregistry::instance().size();
    constexpr int perthread = 64;
    std::vector<std::vector<qxtexturehandle>> made(threadcount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadcount; ++t) {
        threads.emplace_back([&made, t] {
            for (int i = 0; i < perthread; ++i) made[t].push_back(share(static_cast<uint32_t>(i)));
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(qxtextureregistry::instance().size(), before + threadcount * perthread);
    for (const auto& list : made)
        for (const qxtexturehandle& h : list) EXPECT_TRUE(registrycontains(h.get()));

    threads.clear();
    for (int t = 0; t < threadcount; ++t) threads.emplace_back([&made, t] { made[t].clear(); });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(qxtextureregistry::instance().size(), before);
}

}  // namespace
