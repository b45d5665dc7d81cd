/*
 * Checks the paint and radial blur layers against slow references that work out each pixel on its
 * own, and against small cases whose results can be followed by hand. A test sets parameters on a
 * layer, runs it in place on a copy of a generated picture through test::runSteps, and compares
 * the bytes with the reference or with another run. The paint layer is also driven step by step,
 * because it spreads one evaluation over several process calls and keeps state between them: step
 * 0 has to come first, and the image must keep its size until the run is done.
 */
#include "FilterTestSupport.h"

#include "layers/filters/LayerPaint.h"
#include "layers/filters/LayerRadialBlur.h"

#include <gtest/gtest.h>

#include <cmath>

namespace limnex {
namespace {

using Pixel = std::vector<int>;

// Starts from the layer's current parameters, so those not listed keep their values, including
// ones set by an earlier call on the same layer. boost::any stores the exact type of each literal,
// so 10.0f and 10 are different entries to whoever reads them.
void setParameters(Layer& layer, const std::vector<std::pair<const char*, boost::any>>& values) {
    kt::parameter_map_t parameters = layer.getParameters();
    for (const auto& v : values)
        parameters[v.first] = v.second;
    layer.setParameters(parameters);
}

// The painted picture computed pixel by pixel: a fresh histogram over the whole window of every pixel.
boost::shared_ptr<Image> paintReference(const Image& source, int radius, int levels) {
    // Starting from a copy carries the alpha channel over, since only the first three channels are
    // written below.
    auto out = boost::make_shared<Image>(source);
    const int w = source.width, h = source.height, n = source.channels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int count[256] = {}, sum[3][256] = {};
            int best = 0, highest = 0;
            // The window is cropped at the picture's edges and not padded, so pixels near a border
            // average fewer neighbours.
            for (int v = std::max(y - radius, 0); v <= std::min(y + radius, h - 1); ++v)
                for (int u = std::max(x - radius, 0); u <= std::min(x + radius, w - 1); ++u) {
                    const unsigned char* p = source.data + (size_t(v) * size_t(w) + size_t(u)) * size_t(n);
                    // Maps the mean of the three colours to a level, truncating: with 20 levels a
                    // mean of 128 gives 10.04, so level 10, and only pure white reaches level 20.
                    // With 0 levels everything falls into level 0.
                    int level = int(double(levels) * ((double(p[0]) + p[1] + p[2]) / 3.0) / 255.0);
                    level = std::min(level, 255);
                    ++count[level];
                    for (int c = 0; c < 3; ++c)
                        sum[c][level] += p[c];
                    // The strict comparison keeps the level that reached the highest count first,
                    // so ties depend on the scan order, row by row and left to right. The layer
                    // has to settle ties the same way to match.
                    if (count[level] > highest) {
                        highest = count[level];
                        best = level;
                    }
                }
            unsigned char* q = out->data + (size_t(y) * size_t(w) + size_t(x)) * size_t(n);
            for (int c = 0; c < 3; ++c)
                q[c] = static_cast<unsigned char>(sum[c][best] / count[best]);
        }
    return out;
}

TEST(LayerPaint, MatchesAFreshHistogramPerPixel) {
    struct Case {
        int width, height, channels;
        float radius;
        int intensity;
        // The expected window radius, worked out by hand: thousandths of the larger side, rounded.
        // A 3 x 200 picture with radius 10 gives 2, and 250 x 80 with radius 10 gives 2.5, which
        // rounds up to 3.
        int radiusPixels;
    };
    // Few levels and a checkered picture give many ties between levels of equal count.
    const std::vector<Case> cases = {{400, 120, 3, 3.0f, 20, 1},  {400, 120, 4, 10.0f, 20, 4},
                                     {300, 90, 3, 10.0f, 1, 3},   {300, 90, 4, 7.0f, 2, 2},
                                     {250, 80, 3, 10.0f, 250, 3}, {250, 80, 3, 4.0f, 0, 1},
                                     {1, 1, 3, 10.0f, 20, 0},     {3, 200, 3, 10.0f, 5, 2}};
    for (const auto& c : cases) {
        const auto picture = test::makePicture(c.width, c.height, c.channels, uint32_t(c.intensity + 1));
        for (int threads : {1, 3}) {
            test::ThreadCount count(threads);
            LayerPaint layer(1);
            setParameters(layer, {{"radius", c.radius}, {"intensity", c.intensity}});
            auto image = test::copyOf(picture);
            test::runSteps(layer, image);
            EXPECT_TRUE(test::sameBytes(*paintReference(*picture, c.radiusPixels, c.intensity), *image))
                << c.width << "x" << c.height << " radius " << c.radius << " intensity " << c.intensity;
        }
    }
}

TEST(LayerPaint, WorkedCases) {
    // Intensity 0: one level, so every pixel is the truncated mean of its window.
    LayerPaint layer(1);
    setParameters(layer, {{"radius", 10.0f}, {"intensity", 0}});
    auto wide = test::solid(100, 1, 3, 0, 0, 0);
    test::setPixel(*wide, 0, 0, {10, 0, 0});
    test::setPixel(*wide, 1, 0, {20, 0, 0});
    test::setPixel(*wide, 2, 0, {31, 0, 0});
    test::runSteps(layer, wide);
    // 100 pixels wide, radius 10 thousandths is one pixel: (10 + 20) / 2, (10 + 20 + 31) / 3.
    EXPECT_EQ(test::pixelAt(*wide, 0, 0), (Pixel{15, 0, 0}));
    // The sum 61 is not a multiple of 3, so 20.33 also shows that the mean is truncated.
    EXPECT_EQ(test::pixelAt(*wide, 1, 0), (Pixel{20, 0, 0}));

    // Two levels of equal count: the one that got there first in scan order wins.
    auto tie = test::solid(100, 1, 3, 0, 0, 0);
    test::setPixel(*tie, 0, 0, {255, 255, 255});
    test::setPixel(*tie, 1, 0, {0, 0, 0});
    LayerPaint two(1);
    setParameters(two, {{"radius", 10.0f}, {"intensity", 1}});
    test::runSteps(two, tie);
    // The window of pixel 0 holds only pixels 0 and 1, one white at level 1 and one black at level
    // 0. White is scanned first and black only equals its count, so white stays.
    EXPECT_EQ(test::pixelAt(*tie, 0, 0), (Pixel{255, 255, 255}));

    // The default radius rounds to 0 pixels on a picture of at most 166 pixels: unchanged.
    const auto small = test::makePicture(166, 100, 4);
    auto painted = test::copyOf(small);
    LayerPaint defaults(1);
    test::runSteps(defaults, painted);
    // A window of one pixel has a single level of count 1, whose mean is the pixel's own colour.
    EXPECT_TRUE(test::sameBytes(*small, *painted));
}

TEST(LayerPaint, BandsOfRowsGiveTheSamePicture) {
    struct Case {
        int width, height, channels;
        float radius;
        int intensity;
    };
    const std::vector<Case> cases = {{300, 90, 3, 10.0f, 20}, {250, 77, 4, 7.0f, 2}, {3, 200, 3, 10.0f, 5}};
    for (const auto& c : cases) {
        const auto picture = test::makePicture(c.width, c.height, c.channels, uint32_t(c.intensity + 7));
        LayerPaint whole(1);
        setParameters(whole, {{"radius", c.radius}, {"intensity", c.intensity}});
        auto expected = test::copyOf(picture);
        // Made with the default amount of work per step, as the yardstick for the runs cut into
        // smaller bands.
        test::runSteps(whole, expected);
        // One row per step, a few rows, and rows that do not divide the height.
        for (size_t work : {size_t(1), size_t(c.width) * 3 * 90, size_t(c.width) * 7 * 90}) {
            for (int threads : {1, 3}) {
                test::ThreadCount count(threads);
                LayerPaint layer(1);
                setParameters(layer, {{"radius", c.radius}, {"intensity", c.intensity}});
                layer.setStepWork(work);
                auto image = test::copyOf(picture);
                const int steps = test::runSteps(layer, image);
                EXPECT_GT(steps, 1);
                if (work == 1) {
                    // A work amount smaller than a row still advances by one whole row, so the
                    // number of steps equals the height.
                    EXPECT_EQ(steps, c.height);
                }
                EXPECT_TRUE(test::sameBytes(*expected, *image))
                    << c.width << "x" << c.height << " work " << work << " threads " << threads;
            }
        }
    }
}

TEST(LayerPaint, AFullHdImageTakesSeveralSteps) {
    test::ThreadCount count(8);
    auto image = test::makePicture(1920, 1080, 3);
    LayerPaint layer(1);
    const int steps = test::runSteps(layer, image);
    // Bounded on both sides: too few steps would make a single call long, too many would cut the
    // picture into needlessly thin bands.
    EXPECT_GE(steps, 4);
    EXPECT_LE(steps, 12);
}

TEST(LayerPaint, AStartOverOrAResizedImageMidwayIsHandled) {
    const auto picture = test::makePicture(120, 60, 3, 5);
    LayerPaint whole(1);
    auto expected = test::copyOf(picture);
    setParameters(whole, {{"radius", 10.0f}});
    test::runSteps(whole, expected);

    LayerPaint layer(1);
    setParameters(layer, {{"radius", 10.0f}});
    // One row per step, so the 60 rows give 60 steps and the run can be interrupted at a known
    // place.
    layer.setStepWork(1);
    int steps = 0;
    auto image = test::copyOf(picture);
    // A run can only begin at step 0; a later step with nothing started must fail and leave a
    // message.
    EXPECT_EQ(layer.process(image, 3, steps), LayerFailed);
    EXPECT_FALSE(layer.m_errorMessage.empty());
    ASSERT_EQ(layer.process(image, 0, steps), LayerAgain);
    ASSERT_EQ(layer.process(image, 1, steps), LayerAgain);
    // A new evaluation starts again from the picture it is given, which is the original here.
    image = test::copyOf(picture);
    // The full 60 steps show that the two rows done before are not counted as finished.
    EXPECT_EQ(test::runSteps(layer, image), 60);
    EXPECT_TRUE(test::sameBytes(*expected, *image));

    ASSERT_EQ(layer.process(image, 0, steps), LayerAgain);
    auto other = test::makePicture(121, 60, 3);
    // The picture is one column wider than the one the run started with, so what was kept for that
    // run no longer fits it.
    EXPECT_EQ(layer.process(other, 1, steps), LayerFailed);
    EXPECT_FALSE(layer.m_errorMessage.empty());
    // Nothing is left of the abandoned run: a later step without a start fails too.
    EXPECT_EQ(layer.process(image, 2, steps), LayerFailed);
}

TEST(LayerPaint, OutOfRangeValuesFromAFileAreClamped) {
    const auto picture = test::makePicture(200, 60, 3);
    auto clamped = test::copyOf(picture), expected = test::copyOf(picture);
    LayerPaint layer(1), reference(1);
    // Below the range, the radius is held to 1 and the intensity to 0.
    setParameters(layer, {{"radius", -5.0f}, {"intensity", -3}});
    setParameters(reference, {{"radius", 1.0f}, {"intensity", 0}});
    test::runSteps(layer, clamped);
    test::runSteps(reference, expected);
    EXPECT_TRUE(test::sameBytes(*expected, *clamped));
    // Above the range, the limits are 10 and 250; on 200 pixels a radius of 10 thousandths is 2
    // pixels.
    setParameters(layer, {{"radius", 1e9f}, {"intensity", 100000}});
    setParameters(reference, {{"radius", 10.0f}, {"intensity", 250}});
    // Both images were painted in place above, so the second comparison needs fresh copies.
    clamped = test::copyOf(picture), expected = test::copyOf(picture);
    test::runSteps(layer, clamped);
    test::runSteps(reference, expected);
    EXPECT_TRUE(test::sameBytes(*expected, *clamped));
}

// The radial blur computed pixel by pixel from its definition, with every quantity derived in place.
boost::shared_ptr<Image> radialReference(const Image& source, float size, float cx, float cy, float start,
                                         float aspect, int steps) {
    auto out = boost::make_shared<Image>(source);
    const int w = source.width, h = source.height, n = source.channels;
    const float larger = float(std::max(w, h));
    // The centre is given as fractions of width and height, the start radius as a fraction of the
    // larger side. For a larger side of 1920 and a size of 5, k is 5 / 192, the smear length
    // gained per pixel of distance beyond the start radius.
    const float centerX = cx * float(w), centerY = cy * float(h), r0 = start * larger,
                k = size / (larger / 10.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = float(x) - centerX, dy = float(y) - centerY;
            const float d = std::sqrt(dx * dx + dy * dy);
            // At the centre itself there is no direction and dx / d would divide zero by zero, so
            // the copied pixel stays.
            if (d < 1.1920929e-7f) continue;
            // The aspect ratio scales the axes in opposite ways, so equal distances form an
            // ellipse: with aspect 2, a point 20 pixels to the side counts as 40 away, and one 80
            // pixels below also as 40.
            const float e = std::sqrt((dy / aspect) * (dy / aspect) + (dx * aspect) * (dx * aspect));
            // Within the start radius the length is 0, so the samples all fall on the pixel
            // itself.
            const float length = std::max(e - r0, 0.0f) * k;
            const float ux = dx / d * length, uy = dy / d * length, weight = 1.0f / float(steps);
            for (int c = 0; c < std::min(n, 3); ++c) {
                float sum = 0.0f;
                // Counting from 1 leaves out the pixel's own position and puts the last sample at
                // the full length, away from the centre.
                for (int i = 1; i <= steps; ++i) {
                    const float t = float(i) / float(steps);
                    const float sx = std::max(std::min(float(x) + ux * t, float(w - 1)), 0.0f);
                    const float sy = std::max(std::min(float(y) + uy * t, float(h - 1)), 0.0f);
                    // On the last column or row the neighbour would lie outside the picture; its
                    // weight is 0 there, but it is still read.
                    const int ix = int(sx), iy = int(sy), ix1 = std::min(ix + 1, w - 1),
                              iy1 = std::min(iy + 1, h - 1);
                    const float fx = sx - float(ix), fy = sy - float(iy);
                    auto at = [&](int u, int v) {
                        return float(source.data[size_t(v * w + u) * size_t(n) + size_t(c)]);
                    };
                    // Each sample is weighted before it is added. The byte is truncated
                    // afterwards, so another order of float operations could round differently and
                    // change it by one.
                    sum += ((at(ix, iy) * (1.0f - fx) + at(ix1, iy) * fx) * (1.0f - fy) +
                            (at(ix, iy1) * (1.0f - fx) + at(ix1, iy1) * fx) * fy) *
                           weight;
                }
                // A weight such as 1 / 5 is not exact in a float, so a sum over white samples may
                // end slightly above 255 and is held before the conversion.
                out->data[size_t(y * w + x) * size_t(n) + size_t(c)] =
                    static_cast<unsigned char>(std::min(sum, 255.0f));
            }
        }
    return out;
}

TEST(LayerRadialBlur, MatchesItsDefinition) {
    for (int channels : {3, 4}) {
        const auto picture = test::makePicture(180, 120, channels, 4);
        LayerRadialBlur layer(1);
        // The centre is off the middle, at (54, 72), and the aspect is not 1, so mixing up the two
        // axes would change the picture.
        setParameters(layer, {{"size", 7.0f},
                              {"center_x", 0.3f},
                              {"center_y", 0.6f},
                              {"start_radius", 0.05f},
                              {"aspect_ratio", 1.5f},
                              {"steps", 5}});
        auto image = test::copyOf(picture);
        test::runSteps(layer, image);
        EXPECT_TRUE(test::sameBytes(*radialReference(*picture, 7.0f, 0.3f, 0.6f, 0.05f, 1.5f, 5), *image))
            << channels;
    }
}

TEST(LayerRadialBlur, SmearsAlongTheLineFromTheCentre) {
    // Red rises by one a column (modulo 256), so a bilinear sample on a row is its own x position.
    auto image = test::solid(1920, 1080, 3, 0, 0, 0);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            test::setPixel(*image, x, y, {x % 256, 60, 200});
    // The samples for column 480 reach out to 472.5, which stays between 256 and 511, so none of
    // them mixes values across the jump from 255 back to 0.
    LayerRadialBlur layer(1);
    test::runSteps(layer, image);
    // Defaults: centre (960, 540), start radius 192, strength 50 / 1920: the pixel (480, 540) gets a length
    // of 7.5 and the mean of x = 480 - 0.9375 i for i = 1..8, that is 480 - 4.21875 - 256.
    EXPECT_EQ(test::pixelAt(*image, 480, 540), (Pixel{219, 60, 200}));
    // The corner's samples all lie beyond the image and are clamped back onto it.
    EXPECT_EQ(test::pixelAt(*image, 0, 0), (Pixel{0, 60, 200}));
    // Inside the start radius every sample is the pixel itself.
    EXPECT_EQ(test::pixelAt(*image, 1000, 560), (Pixel{1000 % 256, 60, 200}));
}

TEST(LayerRadialBlur, AspectRatioStretchesTheClearEllipse) {
    // Aspect 2: the clear region reaches R0 / 2 along the row through the centre and 2 R0 along the column.
    const int size = 400;
    auto picture = test::makePicture(size, size, 3);
    LayerRadialBlur layer(1);
    setParameters(layer, {{"aspect_ratio", 2.0f}, {"start_radius", 0.1f}, {"size", 10.0f}});
    auto image = test::copyOf(picture);
    test::runSteps(layer, image);
    // R0 = 40: (200 + 15, 200) lies inside R0 / 2 = 20, (200 + 30, 200) outside; (200, 200 + 70) inside 2 R0.
    EXPECT_EQ(test::pixelAt(*image, 215, 200), test::pixelAt(*picture, 215, 200));
    // Here the stretched distance is 30 x 2 = 60, which is 20 beyond R0; with k = 10 / 40 that
    // gives a smear of 5 pixels.
    EXPECT_NE(test::pixelAt(*image, 230, 200), test::pixelAt(*picture, 230, 200));
    // The stretched distance is 70 / 2 = 35, below 40, so the length is 0.
    EXPECT_EQ(test::pixelAt(*image, 200, 270), test::pixelAt(*picture, 200, 270));
}

TEST(LayerRadialBlur, CentreOnTheFirstPixelCopiesIt) {
    auto picture = test::makePicture(64, 64, 4);
    LayerRadialBlur layer(1);
    setParameters(layer, {{"center_x", 0.0f}, {"center_y", 0.0f}, {"start_radius", 0.0f}});
    auto image = test::copyOf(picture);
    test::runSteps(layer, image);
    // The distance is exactly 0 here, the case without a direction; the start radius of 0 alone
    // would not exempt the pixel from the blur.
    EXPECT_EQ(test::pixelAt(*image, 0, 0), test::pixelAt(*picture, 0, 0));
    EXPECT_NE(test::pixelAt(*image, 60, 60), test::pixelAt(*picture, 60, 60));
}

} // namespace
} // namespace limnex
