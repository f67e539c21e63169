/*
 * Pins the generator to known numbers, so a change to the seeding or to the step shows at once.
 * seeded() builds a whole state from a seed and step() advances the state it is given, while
 * seed(), state() and next() work on the one generator the process shares.
 */
#include <gtest/gtest.h>

#include "foundation/qxrandom.h"

namespace {

TEST(qxrandom, SeedZeroGivesTheKnownState) {
    qxrandom::generator g = qxrandom::seeded(0);
    EXPECT_EQ(g.seed, 0u);
    EXPECT_EQ(g.x0, 2513651531u);
    EXPECT_EQ(g.x1, 56422903u);
    EXPECT_EQ(g.x2, 4249065823u);
    EXPECT_EQ(g.x3, 1576818171u);
    EXPECT_EQ(g.c, 860525097u);
    EXPECT_EQ(qxrandom::step(g), 1445749771u);
    EXPECT_EQ(g.x1, 2513651531u) << "the outputs shift down";
}

TEST(qxrandom, StartValuesComeFromTheSeedBeforeTheDiscardedSteps) {
    // The five start values of seed 0, stepped 19 times by hand, must land
    // on the state seeded(0) reports.
    qxrandom::generator g{0, 4294967295u, 4265023466u, 1627457073u, 3925469700u, 2226377299u};
    for (int i = 0; i < 19; ++i) qxrandom::step(g);
    const qxrandom::generator s = qxrandom::seeded(0);
    EXPECT_EQ(g.x0, s.x0);
    EXPECT_EQ(g.x3, s.x3);
    EXPECT_EQ(g.c, s.c);
}

TEST(qxrandom, TheSameSeedGivesTheSameSequence) {
    qxrandom::generator a = qxrandom::seeded(123456789u), b = qxrandom::seeded(123456789u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(qxrandom::step(a), qxrandom::step(b));
    qxrandom::generator c = qxrandom::seeded(123456790u);
    EXPECT_NE(qxrandom::step(c), qxrandom::step(a));
}

TEST(qxrandom, TheProcessGeneratorIsSeededFromTheCounter) {
    qxrandom::seed();
    const qxrandom::generator g = qxrandom::state();
    // The seed is not known beforehand, so the expected state is rebuilt from the seed that
    // state() reports.
    const qxrandom::generator expect = qxrandom::seeded(g.seed);
    EXPECT_EQ(g.x0, expect.x0);
    EXPECT_EQ(g.c, expect.c);
    // Stepping a copy predicts the number next() must return without touching the shared
    // generator.
    qxrandom::generator copy = g;
    EXPECT_EQ(qxrandom::next(), qxrandom::step(copy));
}

}  // namespace
