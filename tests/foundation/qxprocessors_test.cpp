// The processors a process may use: a cgroup's quota read as whole
// processors, and the affinity mask bounding the count.
#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <cstdlib>
#include <string>

#include "foundation/qxplatform.h"

TEST(Processors, CpuQuotaTextsAsWholeProcessors) {
    const struct {
        const char* text;
        uint32_t processors;
    } cases[] = {
        {"max 100000\n", 0},
        {"100000 100000\n", 1},
        {"150000 100000", 2},
        {"250000 100000\n", 3},
        {"50000 100000\n", 1},
        {"1 100000", 1},
        {"", 0},
        {"max", 0},
        {"-5 100000", 0},
        {"100000 0", 0},
        {"100000", 0},
        {"100000 100000 x", 0},
        {"9000000000000 1", 65536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qxplatform::quotaprocessors(c.text), c.processors);
    }
}

#ifdef __linux__
// Affinity is per thread on Linux, and the count is taken for the calling
// one; the mask is put back afterwards.
TEST(Processors, AffinityMaskBoundsTheCount) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    const uint32_t all = qxplatform::usableprocessors();
    EXPECT_GE(all, 1u);
    EXPECT_LE(all, static_cast<uint32_t>(CPU_COUNT(&before)));
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(qxplatform::usableprocessors(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(qxplatform::usableprocessors(), all);
}
#endif

TEST(Processors, EnvironmentCounts) {
    const char* name = "QX_TEST_PROCESSORS_COUNT";
    const struct {
        const char* value;
        int32_t count;
    } cases[] = {{"0", 0}, {"7", 7}, {"4096", 4096}, {"4097", -1}, {"", -1}, {"-1", -1}, {"3x", -1}, {" 3", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(qxplatform::setenvironment(name, c.value));
        EXPECT_EQ(qxplatform::environmentcount(name), c.count);
    }
}
