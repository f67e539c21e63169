#include <gtest/gtest.h>

#include "foundation/qxhash.h"
#include "foundation/qxstring.h"

namespace {

static_assert(qxhash("\n", 1) == 0x8548407b5084f87ull);
static_assert(qxht("qxmodule").length == 8);
static_assert(qxht("qxmodule").hash == qxhash("qxmodule", 8));

TEST(qxhash, IsFnv1aOverTheBytesAndATrailingZero) {
    EXPECT_EQ(qxhash("", 0), 0xcbf29ce484222325ull * 0x100000001b3ull);
    EXPECT_EQ(qxhash("\n", 1), 0x8548407b5084f87ull);
    // The trailing zero is a step of its own: "a" differs from "a\0".
    EXPECT_NE(qxhash("a", 1), qxhash("a\0", 2));
}

TEST(qxhash, BytesEnterSignExtended) {
    const uint64_t basis = 0xcbf29ce484222325ull, prime = 0x100000001b3ull;
    const uint64_t expect = ((basis ^ 0xFFFFFFFFFFFFFFE9ull) * prime) * prime;
    EXPECT_EQ(qxhash("\xE9", 1), expect);
}

TEST(qxhash, StringHashMatchesTheCompileTimeHashOfTheSameText) {
    constexpr qxhashedtext source = qxht("gurdo_mqo_to_zmd");
    EXPECT_EQ(qxstring("gurdo_mqo_to_zmd").hash(), source.hash);
    EXPECT_EQ(qxstring("\n").hash(), 0x8548407b5084f87ull);
    // Only the low 8 bits of each unit count.
    qxstring wide;
    wide.appendunit(0x01E9);
    EXPECT_EQ(wide.hash(), qxhash("\xE9", 1));
    EXPECT_EQ(qxstring().hash(), qxhash("", 0));
}

}  // namespace
