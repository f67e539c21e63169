#include <gtest/gtest.h>

#include "foundation/qxhash.h"
#include "foundation/qxstring.h"

namespace {

static_assert(qxhash("\n", 1) == 0x8548407b5084f87ull);
static_assert(qxht("qxmodule").length == 8);
static_assert(qxht("qxmodule").hash == qxhash("qxmodule", 8));

TEST(qxhash, IsFnv1aOverTheBytesAndATrailingZero) {
    EXPECT_EQ(qxhash("", 0), 0xaf63bd4c8601b7dfull);
    EXPECT_EQ(qxhash("\n", 1), 0x8548407b5084f87ull);
    // The trailing zero is a step of its own: "a" differs from "a\0".
    EXPECT_NE(qxhash("a", 1), qxhash("a\0", 2));
}

TEST(qxhash, BytesEnterSignExtended) {
    EXPECT_EQ(qxhash("\xE9", 1), 0xf79a7df84ae940acull);  // 0xE9 enters as 0xFFFFFFFFFFFFFFE9
}

TEST(qxhash, StringHashMatchesTheCompileTimeHashOfTheSameText) {
    constexpr qxhashedtext source = qxht("gurdo_mqo_to_zmd");
    EXPECT_EQ(source.hash, 0x52f377c3ecc64fbcull);
    EXPECT_EQ(qxstring("gurdo_mqo_to_zmd").hash(), source.hash);
    EXPECT_EQ(qxstring("\n").hash(), 0x8548407b5084f87ull);
    // Only the low 8 bits of each unit count.
    qxstring wide;
    wide.appendunit(0x01E9);
    EXPECT_EQ(wide.hash(), 0xf79a7df84ae940acull);
    EXPECT_EQ(qxstring().hash(), 0xaf63bd4c8601b7dfull);
}

}  // namespace
