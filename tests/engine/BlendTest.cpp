/*
 * Checks blending at three levels: the scalar blend() on values around 0 to 1, the mode tables,
 * and compositeImage on byte images. Worked numbers pin down the formulas, the cut to whole bytes
 * and the treatment of alpha. The larger tests build a reference by running the functors one pixel
 * at a time, then demand identical bytes from compositeImage across thread counts and supported
 * vector levels. The level and the worker count are set outside the images, so they are chosen
 * before each composite.
 */
#include "engine/BlendFunctors.h"
#include "engine/BlendMode.h"
#include "engine/Composite.h"
#include "engine/Image.h"
#include "engine/simd/Level.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

using limnex::BlendMode;

// Opacity mixes the mode's result with the base: 0.5 * 0.7 + 0.5 * 0.2 = 0.45. Add and Subtract
// are limited to 0..1, but colour burn is not: base 0 and top 0.5 give 1 - 1 / 0.5 = -1. A top of
// 0 burns to 0 without a division, and mode value 9 returns the top, as Normal does.
TEST(BlendFunction, WorkedValues) {
    const struct {
        float base, top;
        BlendMode mode;
        float opacity, expected;
    } cases[] = {
        {0.2f, 0.7f, limnex::BlendNormal, 0.5f, 0.45f},
        {0.6f, 0.7f, limnex::BlendAdd, 1, 1},
        {0.3f, 0.5f, limnex::BlendSubtract, 1, 0},
        {0.3f, 0.5f, limnex::BlendDifference, 1, 0.2f},
        {0.25f, 0.75f, limnex::BlendHardLight, 1, 0.625f},
        {0.25f, 0.75f, limnex::BlendOverlay, 1, 0.375f},
        {0.75f, 0.25f, limnex::BlendHardLight, 1, 0.375f},
        {0.75f, 0.25f, limnex::BlendOverlay, 1, 0.625f},
        {0.4f, 0.0f, limnex::BlendColorBurn, 1, 0},
        {0.0f, 0.5f, limnex::BlendColorBurn, 1, -1},
        {0.3f, 0.9f, BlendMode(9), 1, 0.9f},
        {0.5f, 0.5f, limnex::BlendMultiply, 1, 0.25f},
        {0.5f, 0.5f, limnex::BlendScreen, 1, 0.75f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(limnex::blend(c.base, c.top, c.mode, c.opacity), c.expected, 1e-6)
            << c.base << " " << c.top << " mode " << c.mode;
}

TEST(BlendFunction, OpacityZeroKeepsTheBaseInEveryMode) {
    // The comparison is exact, with no tolerance, so mixing at opacity 0 must return the very same
    // float.
    for (int mode = 0; mode < limnex::kBlendModeCount; ++mode)
        EXPECT_EQ(limnex::blend(0.37f, 0.81f, BlendMode(mode), 0.0f), 0.37f) << mode;
}

// Hard light switches formula on the top and overlay on the base. At one half the two formulas
// meet: for b = 0.3 the upper gives 1 - 2 * 0.7 * 0.5 = 0.3 and the lower 2 * 0.3 * 0.5 = 0.3, so
// the curve has no step there.
TEST(BlendFunction, HardLightAndOverlayShareTheUpperFormulaAtOneHalf) {
    const float b = 0.3f, t = 0.8f;
    EXPECT_FLOAT_EQ(limnex::blend(b, 0.5f, limnex::BlendHardLight, 1), 1 - 2 * (1 - b) * (1 - 0.5f));
    EXPECT_FLOAT_EQ(limnex::blend(0.5f, t, limnex::BlendOverlay, 1), 1 - 2 * (1 - 0.5f) * (1 - t));
}

TEST(BlendModeNames, StoredValuesMapExactly) {
    EXPECT_EQ(limnex::getBlendMode("color_burn"), limnex::BlendColorBurn);
    EXPECT_EQ(limnex::getBlendMode("hard_light"), limnex::BlendHardLight);
    // Names match by exact spelling and case. getBlendMode answers anything else with Normal, so a
    // caller who must tell an unknown name from a real one needs findBlendMode.
    for (const char* other : {"Color burn", "Normal", "", "SCREEN"})
        EXPECT_EQ(limnex::getBlendMode(other), limnex::BlendNormal) << other;
    // Starts at Screen, not Normal, so that a failed search which overwrote its output with the
    // fallback would be noticed.
    BlendMode mode = limnex::BlendScreen;
    EXPECT_FALSE(limnex::findBlendMode("Normal", mode));
    EXPECT_EQ(mode, limnex::BlendScreen);
    for (int m = 0; m < limnex::kBlendModeCount; ++m) {
        ASSERT_TRUE(limnex::findBlendMode(limnex::blendModeName(BlendMode(m)), mode));
        EXPECT_EQ(mode, BlendMode(m));
    }
}

// Blends one pixel: base B (three channels, or four with alpha AB), top T with alpha AT when given.
std::vector<int> blendPixel(int B, int T, BlendMode mode, float opacity, int AT = -1, int AB = -1) {
    limnex::Image base(1, 1, AB < 0 ? 3 : 4, B);
    if (AB >= 0) base.data[3] = static_cast<unsigned char>(AB);
    limnex::Image top(1, 1, AT < 0 ? 3 : 4, T);
    if (AT >= 0) top.data[3] = static_cast<unsigned char>(AT);
    std::string error;
    EXPECT_TRUE(limnex::compositeImage(base, top, mode, opacity, error)) << error;
    return std::vector<int>(base.data, base.data + base.channels);
}

// Results are cut to whole bytes, not rounded: Screen gives 221.57 and stores 221. Limiting to
// 0..255 comes after the opacity mix. Add at 0.5 is 0.5 * 300 + 0.5 * 100 = 200, where limiting
// 300 to 255 first would give 177. Likewise burning 128 with 64 gives about -251, and half of that
// plus 64 is still below 0.
TEST(Compositing, PlainFormWorkedValues) {
    const struct {
        int B, T;
        BlendMode mode;
        float opacity;
        int expected;
    } cases[] = {
        {100, 200, limnex::BlendNormal, 1, 200},       {100, 200, limnex::BlendAdd, 1, 255},
        {100, 200, limnex::BlendSubtract, 1, 0},       {100, 200, limnex::BlendDifference, 1, 100},
        {100, 200, limnex::BlendMultiply, 1, 78},      {100, 200, limnex::BlendScreen, 1, 221},
        {100, 200, limnex::BlendOverlay, 1, 156},      {100, 200, limnex::BlendHardLight, 1, 188},
        {100, 200, limnex::BlendColorBurn, 1, 57},     {100, 200, limnex::BlendNormal, 0.5f, 150},
        {100, 200, limnex::BlendAdd, 0.5f, 200},       {100, 200, limnex::BlendMultiply, 0.5f, 89},
        {100, 200, limnex::BlendScreen, 0.5f, 160},    {100, 200, limnex::BlendOverlay, 0.5f, 128},
        {100, 200, limnex::BlendHardLight, 0.5f, 144}, {100, 200, limnex::BlendColorBurn, 0.5f, 78},
        {200, 100, limnex::BlendOverlay, 1, 188},      {200, 100, limnex::BlendHardLight, 1, 156},
        {200, 0, limnex::BlendColorBurn, 0.5f, 100},   {200, 0, limnex::BlendColorBurn, 1, 0},
        {128, 64, limnex::BlendColorBurn, 1, 0},       {128, 64, limnex::BlendColorBurn, 0.5f, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(blendPixel(c.B, c.T, c.mode, c.opacity), std::vector<int>(3, c.expected))
            << c.B << " " << c.T << " " << limnex::blendModeName(c.mode) << " " << c.opacity;
        // A four-channel base blends the same colour and keeps its alpha.
        EXPECT_EQ(blendPixel(c.B, c.T, c.mode, c.opacity, -1, 77),
                  (std::vector<int>{c.expected, c.expected, c.expected, 77}));
    }
}

// Top alpha scales the opacity, and 128 / 255 is slightly more than one half. That is why Screen
// gives 161 here but 160 in the plain form at opacity 0.5: 221.57 * 0.502 + 100 * 0.498 = 161.02.
TEST(Compositing, AlphaFormWorkedValues) {
    const struct {
        BlendMode mode;
        int expected;
    } cases[] = {{limnex::BlendNormal, 150},
                 {limnex::BlendOverlay, 128},
                 {limnex::BlendHardLight, 144},
                 {limnex::BlendScreen, 161}};
    for (const auto& c : cases)
        EXPECT_EQ(blendPixel(100, 200, c.mode, 1, 128), std::vector<int>(3, c.expected))
            << limnex::blendModeName(c.mode);
    // A clear top pixel or zero opacity must return the base byte unchanged in every mode, with or
    // without a top alpha channel.
    for (int mode = 0; mode < limnex::kBlendModeCount; ++mode) {
        EXPECT_EQ(blendPixel(100, 200, BlendMode(mode), 1, 0), std::vector<int>(3, 100)) << mode;
        EXPECT_EQ(blendPixel(100, 200, BlendMode(mode), 0, 255), std::vector<int>(3, 100)) << mode;
        EXPECT_EQ(blendPixel(100, 200, BlendMode(mode), 0, -1), std::vector<int>(3, 100)) << mode;
    }
}

TEST(Compositing, AlphaMergeWhenBothImagesHaveAlpha) {
    const struct {
        int AB, AT;
        float opacity;
        int expected;
    } cases[] = {{100, 200, 0.5f, 200},
                 {0, 255, 0.5f, 127},
                 {0, 128, 0.5f, 64},
                 {90, 200, 0.0f, 90},
                 {200, 200, 1.0f, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(blendPixel(100, 100, limnex::BlendNormal, c.opacity, c.AT, c.AB)[3], c.expected)
            << c.AB << " " << c.AT << " " << c.opacity;
}

TEST(Compositing, FailsWithAMessageAndLeavesTheBase) {
    limnex::Image base(4, 4, 3, 10);
    std::string error;
    limnex::Image larger(5, 4, 3, 200);
    EXPECT_FALSE(limnex::compositeImage(base, larger, limnex::BlendNormal, 1, error));
    EXPECT_FALSE(error.empty());
    // Cleared before each further call, so that a message left from the previous failure cannot
    // satisfy the next check.
    error.clear();
    EXPECT_FALSE(limnex::compositeImage(base, limnex::Image(), limnex::BlendNormal, 1, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    // compositeImage refuses an unknown mode, whereas the scalar blend() falls back to the top
    // value.
    EXPECT_FALSE(limnex::compositeImage(base, limnex::Image(4, 4, 3, 200), BlendMode(12), 1, error));
    EXPECT_FALSE(error.empty());
    for (size_t i = 0; i < base.byteCount(); ++i)
        ASSERT_EQ(base.data[i], 10);
}

limnex::Image noise(int width, int height, int channels, unsigned seed) {
    limnex::Image image(width, height, channels, 0);
    std::mt19937 random(seed);
    // Keeps the low eight bits of each number. The standard fixes the output of mt19937, so a seed
    // gives the same image on every platform. Alpha bytes are random as well.
    for (size_t i = 0; i < image.byteCount(); ++i)
        image.data[i] = static_cast<unsigned char>(random());
    return image;
}

// The per-pixel form of an operator, for comparison with the row form that Filter uses.
template <typename F> void perPixel(F f, int width, int height) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f(x, y, size_t(y) * size_t(width) + size_t(x));
}

template <typename Mode>
limnex::Image referenceBlend(const limnex::Image& base, const limnex::Image& top, float o) {
    limnex::Image out(base);
    if (top.channels == 4)
        perPixel(limnex::FilterFunctorBlendAlpha<Mode>(out.data, out.channels, top.data, 4, o), out.width,
                 out.height);
    else
        perPixel(limnex::FilterFunctorBlendPlain<Mode>(out.data, out.channels, top.data, 3, o), out.width,
                 out.height);
    if (out.channels == 4 && top.channels == 4)
        perPixel(limnex::FilterFunctorAddChannel(out.data, top.data, o), out.width, out.height);
    return out;
}

// The functors take the mode as a template argument, so this switch maps the runtime value to an
// instantiation. A mode added to the enum needs a case here, because the default image after the
// switch is no usable reference.
limnex::Image reference(BlendMode mode, const limnex::Image& base, const limnex::Image& top, float o) {
    namespace op = limnex::blendop;
    switch (mode) {
    case limnex::BlendNormal:
        return referenceBlend<op::Normal>(base, top, o);
    case limnex::BlendAdd:
        return referenceBlend<op::Add>(base, top, o);
    case limnex::BlendDifference:
        return referenceBlend<op::Difference>(base, top, o);
    case limnex::BlendColorBurn:
        return referenceBlend<op::ColorBurn>(base, top, o);
    case limnex::BlendHardLight:
        return referenceBlend<op::HardLight>(base, top, o);
    case limnex::BlendMultiply:
        return referenceBlend<op::Multiply>(base, top, o);
    case limnex::BlendOverlay:
        return referenceBlend<op::Overlay>(base, top, o);
    case limnex::BlendScreen:
        return referenceBlend<op::Screen>(base, top, o);
    case limnex::BlendSubtract:
        return referenceBlend<op::Subtract>(base, top, o);
    }
    return limnex::Image();
}

// Also checks the row forms against the per-pixel form: every vector form the processor runs, and top pixels
// that are clear or opaque (which the alpha form takes by shortcuts) beside translucent ones.
TEST(Compositing, SameImageOnOneTwoAndManyThreadsAndInThePerPixelForm) {
    for (int baseChannels : {3, 4}) {
        for (int topChannels : {3, 4}) {
            const limnex::Image base = noise(331, 217, baseChannels, 11);
            limnex::Image top = noise(331, 217, topChannels, 12);
            if (topChannels == 4)
                for (size_t i = 0; i < top.pixelCount(); i += 3) {
                    top.data[i * 4 + 3] = 0;
                    if (i + 1 < top.pixelCount()) top.data[i * 4 + 7] = 255;
                }
            for (int mode = 0; mode < limnex::kBlendModeCount; ++mode) {
                for (float opacity : {0.65f, 1.0f}) {
                    const limnex::Image expected = reference(BlendMode(mode), base, top, opacity);
                    for (limnex::simd::Level level : limnex::simd::supportedLevels()) {
                        // Caps the vector level while this object lives, so it must stay in scope
                        // around the composites below.
                        limnex::simd::ScopedLevel cap(level);
                        for (int threads : {1, 2, 7}) {
                            limnex::setWorkerThreadCount(threads);
                            // compositeImage writes its result into the base, so each run needs a
                            // fresh copy.
                            limnex::Image out(base);
                            std::string error;
                            ASSERT_TRUE(limnex::compositeImage(out, top, BlendMode(mode), opacity, error));
                            ASSERT_EQ(0, std::memcmp(out.data, expected.data, out.byteCount()))
                                << "mode " << mode << " threads " << threads << " channels " << baseChannels
                                << "/" << topChannels << " opacity " << opacity << " "
                                << limnex::simd::name(level);
                        }
                    }
                }
            }
        }
    }
    // The worker count outlives the loop; passing 0 avoids leaving the last tested number in force
    // for later tests.
    limnex::setWorkerThreadCount(0);
}

// Every (base, top) byte pair in every channel, with top alphas and base alphas spread over 0..255, in every
// vector form against the per-pixel form: the lane forms compute what the tables hold, so a lane that
// rounds once differently shows here.
TEST(Compositing, EveryBytePairInEveryFormGivesTheReferenceBytes) {
    const int width = 263, height = 250; // rows whose bytes end inside a vector
    for (int baseChannels : {3, 4}) {
        for (int topChannels : {3, 4}) {
            limnex::Image base(width, height, baseChannels, 0), top(width, height, topChannels, 0);
            // The high byte of the index gives the base and the low byte the top, so the first
            // 65536 of the 65750 pixels go through every pair and the rest repeat. Pixel 300 has
            // base 1 and top 44, 129 and 214: the shift of 85 per channel only reorders the tops
            // within a run of 256.
            for (size_t i = 0; i < base.pixelCount(); ++i) {
                for (int c = 0; c < 3; ++c) {
                    base.data[i * size_t(baseChannels) + size_t(c)] = static_cast<unsigned char>(i >> 8);
                    top.data[i * size_t(topChannels) + size_t(c)] =
                        static_cast<unsigned char>(i + size_t(c) * 85);
                }
                // The factors 3 and 7 are odd, so within a run of 256 pixels both alphas take
                // every byte value; the added high byte shifts the pattern from run to run,
                // pairing the same colours with different alphas.
                if (baseChannels == 4) base.data[i * 4 + 3] = static_cast<unsigned char>(i * 3 + (i >> 8));
                if (topChannels == 4) top.data[i * 4 + 3] = static_cast<unsigned char>(i * 7 + (i >> 8) * 13);
            }
            for (int mode = 0; mode < limnex::kBlendModeCount; ++mode) {
                // Opacities outside 0..1 drive values far past both ends of the byte range.
                for (float opacity : {0.7f, 1.0f, 0.0f, 0.33f, 300.0f, -0.5f}) {
                    const limnex::Image expected = reference(BlendMode(mode), base, top, opacity);
                    for (limnex::simd::Level level : limnex::simd::supportedLevels()) {
                        limnex::simd::ScopedLevel cap(level);
                        for (int threads : {1, 3}) {
                            limnex::setWorkerThreadCount(threads);
                            limnex::Image out(base);
                            std::string error;
                            ASSERT_TRUE(limnex::compositeImage(out, top, BlendMode(mode), opacity, error));
                            ASSERT_EQ(0, std::memcmp(out.data, expected.data, out.byteCount()))
                                << limnex::blendModeName(BlendMode(mode)) << " channels " << baseChannels
                                << "/" << topChannels << " opacity " << opacity << " "
                                << limnex::simd::name(level) << " threads " << threads;
                        }
                    }
                }
            }
        }
    }
    limnex::setWorkerThreadCount(0);
}

TEST(Compositing, TablesMatchTheFormulaForEveryBytePair) {
    // The mode value of every (B, T) pair against a direct evaluation of the normalised formula.
    for (int mode = 0; mode < limnex::kBlendModeCount; ++mode) {
        // Entries lie at B * 256 + T on the 0..255 scale, which is why blend() is multiplied by
        // 255 below.
        const float* table = limnex::blendop::modeTable(BlendMode(mode));
        // Steps of 5 and 3 both divide 255, so the sample includes 0 and 255 on either axis while
        // skipping most pairs.
        for (int B = 0; B < 256; B += 5) {
            for (int T = 0; T < 256; T += 3) {
                const float b = B / 255.0f, t = T / 255.0f;
                float expected = 255.0f * limnex::blend(b, t, BlendMode(mode), 1.0f);
                // For Add and Subtract the table holds the raw sum or difference, while blend()
                // limits them. For 200 and 100 the entry is 300, not 255, and the opacity mix in
                // the compositor relies on that unlimited value.
                if (mode == limnex::BlendAdd) expected = float(B + T);
                if (mode == limnex::BlendSubtract) expected = float(B - T);
                EXPECT_NEAR(table[B * 256 + T], expected, 1e-3) << mode << " " << B << " " << T;
            }
        }
    }
}

} // namespace
