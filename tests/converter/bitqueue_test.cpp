// bitqueue against an ordered set: bounds on both sides of each level's
// word boundary, and adds mixed with takes.
#include "converter/bitqueue.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

TEST(bitqueue, TakesTheSmallestFirstAtEveryLevelBoundary) {
    std::mt19937 random(5);
    for (uint64_t bound : {1ull, 2ull, 63ull, 64ull, 65ull, 4095ull, 4096ull, 4097ull, 262145ull, 300000ull}) {
        bitqueue queue;
        bitqueuereset(queue, bound);
        std::set<uint32_t> expected;
        EXPECT_TRUE(bitqueueempty(queue));
        for (int step = 0; step < 5000; ++step) {
            if (random() % 3 != 0 || expected.empty()) {
                // the ends of the range and random values between
                const uint64_t v = step % 7 == 0 ? bound - 1 : step % 11 == 0 ? 0 : random() % bound;
                if (expected.insert(static_cast<uint32_t>(v)).second) bitqueueadd(queue, static_cast<uint32_t>(v));
            } else {
                ASSERT_FALSE(bitqueueempty(queue));
                ASSERT_EQ(bitqueuetake(queue), *expected.begin()) << "bound " << bound;
                expected.erase(expected.begin());
            }
        }
        while (!expected.empty()) {
            ASSERT_EQ(bitqueuetake(queue), *expected.begin()) << "bound " << bound;
            expected.erase(expected.begin());
        }
        EXPECT_TRUE(bitqueueempty(queue)) << "bound " << bound;
        bitqueuereset(queue, bound);  // reuse after a reset
        EXPECT_TRUE(bitqueueempty(queue));
    }
}

}  // namespace
