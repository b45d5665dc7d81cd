#include "engine/Simd.h"

#include <gtest/gtest.h>

namespace limnex::simd {

TEST(Simd, AScopedLevelHoldsKernelsDownAndGivesTheLevelBack) {
    const Level top = supported();
    EXPECT_EQ(level(), top);
    {
        ScopedLevel outer(Level::Avx2);
        EXPECT_LE(static_cast<int>(level()), static_cast<int>(Level::Avx2));
        {
            ScopedLevel inner(Level::Baseline);
            EXPECT_EQ(level(), Level::Baseline);
            EXPECT_FALSE(atLeast(Level::Avx2));
        }
        EXPECT_EQ(level(), static_cast<int>(top) < 1 ? top : Level::Avx2);
    }
    EXPECT_EQ(level(), top);
    // A cap above what the processor runs never raises the level.
    ScopedLevel high(Level::Avx512Vbmi);
    EXPECT_EQ(level(), top);
    const std::vector<Level> levels = supportedLevels();
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), Level::Baseline);
    EXPECT_EQ(levels.back(), top);
}

} // namespace limnex::simd
