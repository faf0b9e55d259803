// RandomTest.cpp - the program's generator and the depth chosen for the computer's moves.
#include "GameSession.h"
#include "Random.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(RandomTest, FirstDrawsFromTheFixedStart) {
    RandomSource random;
    EXPECT_EQ(random.State(), 0u);
    // state: 1, 134775814, ... ; a draw below n is the upper half of n * state.
    const int expected[] = {0, 3, 86, 20, 27, 67};
    for (int value : expected) EXPECT_EQ(random.Next(100), value);
    EXPECT_EQ(random.State(), 2884733762u);
}

TEST(RandomTest, DrawsStayBelowTheirBound) {
    RandomSource random;
    random.SetState(0xFFFFFFFFu);
    for (int n : {1, 2, 3, 5, 4000, 1 << 30}) {
        for (int i = 0; i < 50; ++i) {
            const int v = random.Next(n);
            EXPECT_GE(v, 0);
            EXPECT_LT(v, n);
        }
    }
    EXPECT_EQ(random.Next(0), 0);
}

TEST(RandomTest, DepthRuleFromTheFixedGenerator) {
    // One run of calls from the fixed start, in order. The draws below 3 come in pairs
    // (0 0) (2 0) (0 2) (0 0), then one draw below 5 for the online assist, then (1 0) (1 0) (2 0).
    struct Case {
        bool online, assist;
        int level, listLines, depth;
    };
    // clang-format off
    const Case cases[] = {
        {false, false, 3, 10, 2},  // level - 1 + 0
        {false, false, 3, 6, 3},   // would be 4, but the first seven half-moves use the level
        {false, false, 1, 10, 1},  // 0 is raised to 1
        {false, false, 6, 7, 5},   // seven lines: the random rule applies
        {true, true, 4, 10, 1},    // online with the assist: a draw from 0 to 4, whatever the level
        {true, false, 4, 10, 4},   // online without the assist: the usual rule
        {false, false, 6, 20, 6},
        {false, false, 0, 20, 1},  // no level chosen
    };
    // clang-format on
    RandomSource random;
    for (const Case& c : cases)
        EXPECT_EQ(ChooseSearchDepth(random, c.online, c.assist, c.level, c.listLines), c.depth)
            << "level " << c.level << ", " << c.listLines << " lines";
}

}  // namespace
}  // namespace velmora
