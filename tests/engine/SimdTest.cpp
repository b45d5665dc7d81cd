#include "engine/simd/Dispatch.h"
#include "engine/simd/Level.h"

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

namespace {
int plainForm() {
    return 0;
}
int avx2Form() {
    return 1;
}
int avx512Form() {
    return 2;
}
int vbmiForm() {
    return 3;
}
} // namespace

TEST(Simd, PickTakesTheWidestFormAtOrBelowTheLevel) {
    typedef int (*Form)();
    struct Case {
        Form avx2, avx512, vbmi;
        int expected[4]; // by level: baseline, avx2, avx512, avx512vbmi
    };
    const Case cases[] = {
        {avx2Form, avx512Form, vbmiForm, {0, 1, 2, 3}},
        {avx2Form, avx512Form, nullptr, {0, 1, 2, 2}},
        // A kernel without a sixteen-lane form keeps its AVX2 form up to the byte-permute level.
        {avx2Form, nullptr, vbmiForm, {0, 1, 1, 3}},
        {nullptr, nullptr, vbmiForm, {0, 0, 0, 3}},
        {nullptr, nullptr, nullptr, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        for (int l = 0; l < 4; ++l)
            EXPECT_EQ(pick(static_cast<Level>(l), plainForm, c.avx2, c.avx512, c.vbmi)(), c.expected[l])
                << name(static_cast<Level>(l));
    // Without a level, the running one decides, a ScopedLevel holding it down.
    ScopedLevel cap(Level::Baseline);
    EXPECT_EQ(pick(plainForm, avx2Form, avx512Form, vbmiForm)(), 0);
}

} // namespace limnex::simd
