#include "engine/Filter.h"
#include "layers/filters/FilterFunctorGetRange.h"
#include "layers/filters/RecursiveBlur.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#define cimg_display 0
#include <CImg.h>

namespace limnex {
namespace {

using cimg_library::CImg;

class ThreadCount {
public:
    explicit ThreadCount(int count) { setWorkerThreadCount(count); }
    ~ThreadCount() { setWorkerThreadCount(0); }
};

TEST(RecursiveBlur, MatchesCImgBlurOnEveryShape) {
    const std::vector<std::array<int, 3>> shapes = {{300, 200, 3}, {1, 90, 3},   {77, 1, 1},
                                                    {2, 2, 3},     {513, 47, 1}, {1001, 333, 3}};
    for (const auto& shape : shapes) {
        for (float sigma : {0.05f, 0.5f, 2.0f, 9.7f, 40.0f}) {
            // Blocks with noise: large steps and small ones, so rounding is exercised everywhere.
            CImg<unsigned char> planes(shape[0], shape[1], 1, shape[2]);
            uint32_t state = 99;
            cimg_forXYC(planes, x, y, c) {
                state = state * 1664525u + 1013904223u;
                planes(x, y, 0, c) = static_cast<unsigned char>(((x / 9 + y / 7) % 2) * 180 + (state >> 27));
            }
            CImg<unsigned char> expected(planes);
            expected.blur(sigma, 1, false);
            for (int threads : {1, 4}) {
                ThreadCount count(threads);
                CImg<unsigned char> actual(planes);
                recursiveBlur(actual, sigma);
                ASSERT_TRUE(actual == expected) << shape[0] << "x" << shape[1] << " sigma " << sigma;
            }
        }
    }
}

// A depth ramp with a background pixel and a NaN in it.
std::vector<float> rampWithBackground(int width, int height) {
    std::vector<float> depth(size_t(width) * size_t(height));
    for (size_t i = 0; i < depth.size(); ++i)
        depth[i] = 0.25f + 0.5f * float(i % 977) / 977.0f;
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
    EXPECT_EQ(maximum, -std::numeric_limits<float>::max());
}

TEST(FilterFunctorGetRange, SeveralValuesPerPixel) {
    const std::vector<float> values = {3.0f, -1.0f, 0.0f, 9.0f, 5.0f, 2.0f};
    Filter<FilterFunctorGetRange<float>> range(3, 1,
                                               FilterFunctorGetRange<float>(values.data(), 2, 0.0f, 9.0f));
    ASSERT_TRUE(range.doWork());
    EXPECT_EQ(range.m_functor.m_minimum, (std::vector<float>{3.0f, -1.0f}));
    EXPECT_EQ(range.m_functor.m_maximum, (std::vector<float>{5.0f, 2.0f}));
}

} // namespace
} // namespace limnex
