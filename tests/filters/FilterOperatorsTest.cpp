/*
 * Checks the recursive blur and the depth range search against results obtained another way:
 * CImg's own blur, a plain loop, or the functor called one value at a time. Inputs come from fixed
 * seeds or formulas, so a failure repeats. The blur tests and the bit comparison of ranges run the
 * same input under the supported vector levels and several thread counts, set by guards that live
 * for one pass of a loop. Results must agree exactly, with no tolerance.
 */
#include "engine/Filter.h"
#include "engine/simd/Level.h"
#include "layers/common/FilterFunctorGetRange.h"
#include "layers/common/RecursiveBlur.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

// CImg reads this macro while its header is parsed, so it has to stand before the include; 0
// leaves out the display code and with it the need for a windowing library.
#define cimg_display 0
#include <CImg.h>

namespace limnex {
namespace {

using cimg_library::CImg;

// The destructor sets 0, not the count that was in force before, so these guards must not be
// nested: the end of an inner one would also drop the outer one's count.
class ThreadCount {
public:
    explicit ThreadCount(int count) { setWorkerThreadCount(count); }
    ~ThreadCount() { setWorkerThreadCount(0); }
};

// Blocks with noise: large steps and small ones, so rounding is exercised everywhere. Planar when
// interleaved is false, otherwise the planes' bytes of a pixel side by side (image(c, x, y)).
CImg<unsigned char> blocksWithNoise(int width, int height, int planes, bool interleaved = false) {
    // CImg keeps neighbours along its first dimension adjacent in memory, so making the channel
    // that dimension puts a pixel's bytes side by side.
    CImg<unsigned char> image = interleaved ? CImg<unsigned char>(planes, width, height, 1)
                                            : CImg<unsigned char>(width, height, 1, planes);
    // The generator runs through the loops in the same order for both layouts, so a given c, x and
    // y holds the same byte in either.
    uint32_t state = 99;
    for (int c = 0; c < planes; ++c)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                state = state * 1664525u + 1013904223u;
                // The top five bits add 0 to 31, so the sum is at most 180 + 31 = 211 and fits a
                // byte. On row 0, columns 0 to 8 hold 0 to 31 and columns 9 to 17 hold 180 to 211.
                const auto value = static_cast<unsigned char>(((x / 9 + y / 7) % 2) * 180 + (state >> 27));
                if (interleaved)
                    image(c, x, y) = value;
                else
                    image(x, y, 0, c) = value;
            }
    return image;
}

// Every size left over by 16-line groups on both axes, single lines, and images large enough for bands.
std::vector<std::array<int, 3>> blurShapes() {
    std::vector<std::array<int, 3>> shapes = {{300, 200, 3}, {1, 90, 3},   {77, 1, 1},     {2, 2, 3},
                                              {1, 1, 2},     {513, 47, 1}, {1001, 333, 3}, {16, 16, 4},
                                              {64, 48, 2},   {700, 150, 1}};
    // Widths run from 17 to 32 and heights from 33 down to 18, so each axis meets all sixteen
    // remainders of 16.
    for (int r = 0; r < 16; ++r)
        shapes.push_back({17 + r, 33 - r, 1 + r % 4});
    return shapes;
}

TEST(RecursiveBlur, MatchesCImgBlurOnEveryShapeInEveryForm) {
    for (const auto& shape : blurShapes()) {
        const CImg<unsigned char> planes = blocksWithNoise(shape[0], shape[1], shape[2]);
        for (float sigma : {0.05f, 0.5f, 2.0f, 9.7f, 40.0f}) {
            CImg<unsigned char> expected(planes);
            // The 1 repeats the border values beyond the edges, and false picks CImg's recursive
            // Deriche filter over its Gaussian one; the bytes depend on both.
            expected.blur(sigma, 1, false);
            for (simd::Level level : simd::supportedLevels()) {
                simd::ScopedLevel cap(level);
                for (int threads : {1, 4}) {
                    ThreadCount count(threads);
                    // The blur works in place, so each pass needs its own copy; a reused one would
                    // be blurred twice.
                    CImg<unsigned char> actual(planes);
                    recursiveBlur(actual, sigma);
                    ASSERT_TRUE(actual == expected)
                        << shape[0] << "x" << shape[1] << "x" << shape[2] << " sigma " << sigma << " "
                        << simd::name(level) << " " << threads;
                }
            }
        }
    }
}

// The interleaved forms: the channels blurred as planes would be, the other channels untouched, and the
// planes taken from an image as plane c = channel min(c, channels - 1).
TEST(RecursiveBlur, InterleavedChannelsGiveTheBytesOfThePlanes) {
    for (const auto& shape : {std::array<int, 2>{1, 1}, {1, 37}, {41, 1}, {33, 18}, {300, 200}}) {
        const int width = shape[0], height = shape[1];
        for (int channels = 1; channels <= 4; ++channels) {
            const CImg<unsigned char> source = blocksWithNoise(width, height, channels, true);
            for (int planeCount = 1; planeCount <= 4; ++planeCount)
                for (float sigma : {0.05f, 1.5f, 30.0f}) {
                    CImg<unsigned char> planes(width, height, 1, planeCount);
                    // With 2 channels and 4 planes, planes 0 to 3 are filled from channels 0, 1, 1
                    // and 1.
                    cimg_forXYC(planes, x, y, c) planes(x, y, 0, c) = source(std::min(c, channels - 1), x, y);
                    planes.blur(sigma, 1, false);
                    CImg<unsigned char> expected(source);
                    // Channels without a plane keep the source bytes copied above, such as
                    // channels 2 and 3 of 4 with 2 planes. The condition drops surplus planes,
                    // which have no channel to go to.
                    cimg_forXYC(planes, x, y, c) if (c < channels) expected(c, x, y) = planes(x, y, 0, c);
                    for (simd::Level level : simd::supportedLevels()) {
                        simd::ScopedLevel cap(level);
                        for (int threads : {1, 4}) {
                            ThreadCount count(threads);
                            const std::string where = std::to_string(width) + "x" + std::to_string(height) +
                                                      " " + std::to_string(channels) + "/" +
                                                      std::to_string(planeCount) + " sigma " +
                                                      std::to_string(sigma) + " " + simd::name(level);
                            CImg<unsigned char> actual(source);
                            recursiveBlurChannels(actual.data(), width, height, channels, planeCount, sigma);
                            ASSERT_TRUE(actual == expected) << where;
                            // The 7 is a filler unrelated to the source, so that bytes left
                            // unwritten show up as a mismatch.
                            CImg<unsigned char> apart(width, height, 1, planeCount, 7);
                            recursiveBlurToPlanes(source.data(), channels, apart.data(), width, height,
                                                  planeCount, sigma);
                            ASSERT_TRUE(apart == planes) << where;
                        }
                    }
                }
        }
    }
}

// A depth ramp with a background pixel and a NaN in it.
std::vector<float> rampWithBackground(int width, int height) {
    std::vector<float> depth(size_t(width) * size_t(height));
    // The ramp runs from 0.25 to just below 0.75 and starts over after 977 values.
    for (size_t i = 0; i < depth.size(); ++i)
        depth[i] = 0.25f + 0.5f * float(i % 977) / 977.0f;
    // The two fixed positions need a buffer of at least 18 values.
    depth[5] = 1.0f;
    depth[17] = std::numeric_limits<float>::quiet_NaN();
    return depth;
}

TEST(FilterFunctorGetRange, SmallestDepthAndFarthestDrawnPixel) {
    for (int rows : {30, 300}) {
        const std::vector<float> depth = rampWithBackground(64, rows);
        float expectedMin = 1.0f, expectedMax = -1.0f;
        for (float d : depth)
            if (!std::isnan(d)) {
                // A depth of 1 takes part in the minimum but not in the maximum, which looks at
                // drawn pixels only.
                expectedMin = std::min(expectedMin, d);
                if (d != 1.0f) expectedMax = std::max(expectedMax, d);
            }
        for (int threads : {1, 2, 8}) {
            ThreadCount count(threads);
            float minimum = 0.0f, maximum = 0.0f;
            ASSERT_TRUE(getDepthRange(depth.data(), 64, rows, minimum, maximum));
            EXPECT_EQ(minimum, expectedMin);
            EXPECT_EQ(maximum, expectedMax);
        }
    }
    const std::vector<float> empty(50 * 50, 1.0f);
    float minimum = 0.0f, maximum = 0.0f;
    ASSERT_TRUE(getDepthRange(empty.data(), 50, 50, minimum, maximum));
    EXPECT_EQ(minimum, 1.0f);
    // With nothing drawn the call still succeeds and the maximum stays at the lowest float, below
    // the minimum.
    EXPECT_EQ(maximum, -std::numeric_limits<float>::max());
}

TEST(FilterFunctorGetRange, RowsGiveTheBitsOfTheOneValueLoop) {
    // Random values with NaNs, infinities, the skipped values and zeros of both signs, so that every lane
    // meets each.
    std::mt19937 random(23);
    const float special[] = {std::nanf(""), INFINITY, -INFINITY, -1.0f, 1.0f, 0.0f, -0.0f};
    for (int width : {1, 3, 15, 16, 17, 31, 33, 64, 100, 1001})
        for (int pattern = 0; pattern < 4; ++pattern) {
            const int rows = 41;
            std::vector<float> values(size_t(width) * rows);
            for (float& v : values)
                v = std::uniform_real_distribution<float>(-0.5f, 1.5f)(random);
            // Patterns 0 and 1 keep this mixture and differ only because the generator runs on
            // between them.
            for (size_t i = 0; i < values.size(); i += 5)
                values[i] = special[random() % 7];
            // Rows of zeros after a first value above them (pattern 2) or below (3): the first zero, -0 or +0
            // at column 1, is the minimum or the maximum, though the first vector lane meets the other sign.
            if (pattern >= 2)
                for (size_t i = 0; i < values.size(); ++i) {
                    const size_t x = i % size_t(width);
                    // In pattern 2 the odd columns hold -0 and the even ones from 2 on hold +0; in
                    // pattern 3 the signs are swapped.
                    values[i] = x == 0                      ? (pattern == 2 ? 0.5f : -0.5f)
                                : (x % 2 == (pattern == 2)) ? -0.0f
                                                            : 0.0f;
                }
            for (int threads : {1, 3})
                for (simd::Level level : simd::supportedLevels()) {
                    simd::ScopedLevel cap(level);
                    ThreadCount count(threads);
                    Filter<FilterFunctorGetRange<float>> byRow(
                        width, rows, FilterFunctorGetRange<float>(values.data(), 1, -1.0f, 1.0f));
                    byRow.doWork();
                    FilterFunctorGetRange<float> byValue(values.data(), 1, -1.0f, 1.0f);
                    for (size_t i = 0; i < values.size(); ++i)
                        byValue(0, 0, i);
                    // Compared as bits because -0 and +0 are equal as floats, which would hide a
                    // wrong choice between them.
                    uint32_t bits[4];
                    std::memcpy(bits, &byRow.m_functor.m_minimum[0], 4);
                    std::memcpy(bits + 1, &byValue.m_minimum[0], 4);
                    std::memcpy(bits + 2, &byRow.m_functor.m_maximum[0], 4);
                    std::memcpy(bits + 3, &byValue.m_maximum[0], 4);
                    ASSERT_EQ(bits[0], bits[1]) << width << " " << pattern << " " << simd::name(level);
                    ASSERT_EQ(bits[2], bits[3]) << width << " " << pattern << " " << simd::name(level);
                }
        }
}

TEST(FilterFunctorGetRange, SeveralValuesPerPixel) {
    const std::vector<float> values = {3.0f, -1.0f, 0.0f, 9.0f, 5.0f, 2.0f};
    Filter<FilterFunctorGetRange<float>> range(3, 1,
                                               FilterFunctorGetRange<float>(values.data(), 2, 0.0f, 9.0f));
    ASSERT_TRUE(range.doWork());
    // The pixels are (3, -1), (0, 9) and (5, 2). Were 0 and 9 not skipped, the first minimum would
    // be 0 and the second maximum 9.
    EXPECT_EQ(range.m_functor.m_minimum, (std::vector<float>{3.0f, -1.0f}));
    EXPECT_EQ(range.m_functor.m_maximum, (std::vector<float>{5.0f, 2.0f}));
}

} // namespace
} // namespace limnex
