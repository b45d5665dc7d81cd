/*
 * Runs the depth of field and fog layers on pictures with made-up window depths and checks pixels,
 * result codes and messages. Most tests set parameters and then call runWithDepth, which hands
 * over the depth and planes and does a single step; tests of longer runs or of depth sizes call
 * setViewportDepth themselves. Depth 0 lies on the near plane and depth 1 on the far plane, where
 * the background is. The Gaussian blur is also held to a plain reference written here, and a
 * refused run must leave the image's bytes as they were.
 */
#include "FilterTestSupport.h"

#include "layers/common/FilterFunctorGetRange.h"
#include "layers/filters/LayerDOF.h"
#include "layers/filters/LayerFog.h"
#include "params/MathTypes.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>

#include <cmath>
#include <limits>

namespace limnex {
namespace {

using Pixel = std::vector<int>;

// With these planes depth 0 is distance 1, depth 1 is distance 100, and depth 0.5 is only 200 /
// 101 = 1.98, since perspective depth crowds towards the near plane.
constexpr float kNear = 1.0f, kFar = 100.0f;

// Starts from the layer's present values, so entries not listed keep theirs. The values keep their
// exact types: write 10.0f, not 10, for a float parameter.
void setParameters(Layer& layer, const std::vector<std::pair<const char*, boost::any>>& values) {
    kt::parameter_map_t parameters = layer.getParameters();
    for (const auto& v : values)
        parameters[v.first] = v.second;
    layer.setParameters(parameters);
}

// Runs one step with the depth buffer; returns the result code.
int runWithDepth(Layer& layer, boost::shared_ptr<Image>& image, std::vector<float>& depth,
                 float nearPlane = kNear, float farPlane = kFar) {
    // An empty vector is passed as a null pointer, which is how the tests run a layer without
    // depth. Otherwise the layer gets the vector's own storage, so the vector must stay alive and
    // unresized while it runs.
    layer.setViewportDepth(nullptr, depth.empty() ? nullptr : depth.data(), nearPlane, farPlane);
    int steps = 0;
    const int result = layer.process(image, 0, steps);
    // Steps start at 0, so this shows that the layer itself reported a single step; it is expected
    // of failing runs too.
    EXPECT_EQ(steps, 1);
    return result;
}

// Black and white alternate, so averaging over a wide window tends to 127.5 and blurred areas are
// easy to tell from kept ones. The pixels are set with three values, which leaves the alpha of 99
// to be checked later.
boost::shared_ptr<Image> checker(int width, int height, int channels) {
    auto image = test::solid(width, height, channels, 0, 0, 0, 99);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x + y) % 2) test::setPixel(*image, x, y, {255, 255, 255});
    return image;
}

TEST(FilterFunctorDepth, SceneDistanceInvertsThePerspectiveDepth) {
    // No depth buffer is needed, as only the conversion from depth to distance is used.
    const FilterFunctorDepth planes(nullptr, kNear, kFar);
    EXPECT_FLOAT_EQ(planes.sceneDistance(0.0f), kNear);
    EXPECT_FLOAT_EQ(planes.sceneDistance(1.0f), kFar);
    EXPECT_NEAR(planes.sceneDistance(0.5f), 2.0f * kNear * kFar / (kNear + kFar), 1e-5f);
    // A parallel projection hands over planes that give no distance; the result stays finite.
    EXPECT_TRUE(std::isfinite(FilterFunctorDepth(nullptr, 0.0f, 0.0f).sceneDistance(0.5f)));
}

// Weights are stored row by row: in the 3 x 3 kernel entry 4 is the centre, 1 the top middle and 0
// a corner. A neighbour one pixel away weighs exp(-1 / 98) of the centre, since 2 x 7 x 7 = 98:
// 0.112631 x 0.98985 = 0.111487.
TEST(LayerDOF, KernelsAreNormalisedGaussiansOfSigmaSeven) {
    std::pair<int, std::vector<float>> kernel;
    FilterFunctorGaussianBlurBase::calculateKernel(3, 7.0, kernel);
    ASSERT_EQ(kernel.first, 3);
    ASSERT_EQ(kernel.second.size(), 9u);
    EXPECT_NEAR(kernel.second[4], 0.112631f, 1e-6f);
    EXPECT_NEAR(kernel.second[1], 0.111487f, 1e-6f);
    EXPECT_NEAR(kernel.second[0], 0.110355f, 1e-6f);
    // The same pair is filled again, so the nine old weights have to be replaced rather than added
    // to. In this kernel the top middle is seven pixels from the centre: exp(-49 / 98) x 0.006328
    // = 0.003838.
    FilterFunctorGaussianBlurBase::calculateKernel(15, 7.0, kernel);
    EXPECT_NEAR(kernel.second[7 * 15 + 7], 0.006328f, 1e-6f);
    EXPECT_NEAR(kernel.second[7], 0.003838f, 1e-6f);
    EXPECT_NEAR(kernel.second[0], 0.002328f, 1e-6f);
    double sum = 0.0;
    for (float w : kernel.second)
        sum += w;
    EXPECT_NEAR(sum, 1.0, 1e-5);
}

// Sides are halved with the remainder dropped, 135 to 67 and 33 to 16, and halving ends once
// either side is eight or less. So 15 x 8 is the last level of the first case, and 8 x 500 gets no
// level although its height is large.
TEST(LayerDOF, PyramidHalvesDownToASideOfEightOrLess) {
    struct Case {
        int width, height;
        std::vector<std::pair<int, int>> levels;
    };
    const std::vector<Case> cases = {
        {1920, 1080, {{960, 540}, {480, 270}, {240, 135}, {120, 67}, {60, 33}, {30, 16}, {15, 8}}},
        {17, 17, {{8, 8}}},
        {8, 500, {}},
        {1, 1, {}}};
    for (const auto& c : cases) {
        auto image = test::makePicture(c.width, c.height, 4);
        std::vector<float> depth(image->pixelCount(), 0.5f);
        Filter<FilterFunctorDOF> filter(
            c.width, c.height, FilterFunctorDOF(image->data, 4, depth.data(), kNear, kFar, 1.0f, 3.0f));
        std::vector<std::pair<int, int>> levels;
        // The levels are read without calling doWork, so the pyramid has to exist once the filter
        // is constructed.
        for (const auto& level : filter.m_functor.m_pyramid) {
            levels.emplace_back(level->width, level->height);
            EXPECT_EQ(level->channels, 4);
        }
        EXPECT_EQ(levels, c.levels) << c.width << "x" << c.height;
    }
}

TEST(LayerDOF, BoxLevelsAreTwoByTwoMeansWithAlphaZero) {
    auto image = test::solid(4, 2, 4, 0, 0, 0, 255);
    test::setPixel(*image, 0, 0, {10, 20, 31, 255});
    test::setPixel(*image, 1, 0, {10, 20, 30, 255});
    test::setPixel(*image, 0, 1, {11, 20, 30, 255});
    test::setPixel(*image, 1, 1, {10, 21, 30, 255});
    // Filled with 7 so that the fourth byte shows whether the box writes to it.
    Image out(2, 1, 4, 7);
    Filter<FilterFunctorBox> box(2, 1, FilterFunctorBox(image->data, 4, out.data, 4, 4, 2, 3));
    box.doWork();
    // 41 / 4 = 10.25 and so on, truncated; the fourth byte keeps what the level was made with.
    EXPECT_EQ(test::pixelAt(out, 0, 0), (Pixel{10, 20, 30, 7}));
}

TEST(LayerDOF, FarBackgroundIsBlurredAndTheFocusPlaneKeptByBothAlgorithms) {
    for (const char* algorithm : {"gaussian", "box"}) {
        // Left half at the focus distance, right half at the far plane.
        auto image = checker(128, 128, 4);
        const auto before = test::copyOf(image);
        std::vector<float> depth(128 * 128, 1.0f);
        // Depth 0 is distance 1, equal to the "f_z" set below, so this half has no defocus.
        // Autofocus has to be off, as the middle pixel lies in the far half and would move the
        // focus there.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 64; ++x)
                depth[size_t(y) * 128 + size_t(x)] = 0.0f;
        LayerDOF layer(1);
        setParameters(
            layer,
            {{"algorithm", std::string(algorithm)}, {"autofocus", false}, {"f_z", kNear}, {"power", 10.0f}});
        ASSERT_EQ(runWithDepth(layer, image, depth), 1) << layer.m_errorMessage;
        // Columns 62 to 79 around the border are not checked. From column 80 on, a window reaching
        // seven pixels to each side stays clear of the focus half, so only the far checker is
        // averaged.
        for (int y = 0; y < 127; ++y) {
            // Gaussian: the focus half keeps its bytes exactly (box reads a 2x2 depth mean, so stay off the
            // edge).
            for (int x = 0; x < 62; ++x)
                ASSERT_EQ(test::pixelAt(*image, x, y), test::pixelAt(*before, x, y))
                    << algorithm << x << "," << y;
            // The far half is averaged towards 127.5 and its alpha kept.
            for (int x = 80; x < 128; ++x) {
                // An odd window over a checker holds one more pixel of one colour than of the
                // other, so the mean is near 127.5 but not on it; hence the tolerance.
                const Pixel p = test::pixelAt(*image, x, y);
                ASSERT_NEAR(p[0], 127, 3) << algorithm << x << "," << y;
                ASSERT_EQ(p[3], 99);
            }
        }
    }
}

// The Gaussian path computed pixel by pixel and channel by channel, straight from its definition.
boost::shared_ptr<Image> gaussianReference(const Image& source, const std::vector<float>& depth, float focus,
                                           float power) {
    const FilterFunctorDOFBase lens(depth.data(), kNear, kFar, focus, power);
    std::vector<float> defocus(depth.size());
    // Worked out for the whole picture first, because a neighbour is weighted by its own defocus,
    // not by that of the pixel being blurred. A sharp neighbour therefore adds little or nothing
    // to a blurred background.
    for (size_t i = 0; i < depth.size(); ++i)
        defocus[i] = lens.defocus(depth[i]);
    std::vector<std::pair<int, std::vector<float>>> kernels(7);
    // The sides are 3, 5 and on to 15, so the kernel for radius r, of side 2r + 1, sits at index r
    // - 1.
    for (int j = 0; j < 7; ++j)
        FilterFunctorGaussianBlurBase::calculateKernel(2 * j + 3, 7.0, kernels[size_t(j)]);
    auto out = boost::make_shared<Image>(source);
    const int w = source.width, h = source.height, n = source.channels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The factor is slightly above 7 so that a defocus of 1 reaches radius 7 even with
            // rounding errors; 0.5 gives 3.505, cut to 3. A defocus below about 0.143 gives radius
            // 0.
            const int r = std::min(int(7.01f * lens.defocus(depth[size_t(y * w + x)])), 7);
            // The output began as a copy of the source, so a pixel in focus keeps its bytes.
            if (r == 0) continue;
            const auto& kernel = kernels[size_t(r - 1)];
            for (int c = 0; c < std::min(n, 3); ++c) {
                float weights = 0.0f, sum = 0.0f;
                for (int v = y - r; v <= y + r; ++v)
                    for (int u = x - r; u <= x + r; ++u) {
                        // Neighbours outside the picture are left out, and the division by the
                        // weights actually used keeps the borders from turning dark.
                        if (u < 0 || v < 0 || u >= w || v >= h) continue;
                        // The kernel is addressed from the window's top left corner: for r = 1 the
                        // pixel itself is row 1, column 1, entry 4.
                        const float weight =
                            defocus[size_t(v * w + u)] *
                            kernel.second[size_t((v - (y - r)) * kernel.first + (u - (x - r)))];
                        weights += weight;
                        sum += weight * float(source.data[size_t(v * w + u) * size_t(n) + size_t(c)]);
                    }
                // The weights cannot sum to zero: a radius of at least 1 means that the pixel's
                // own defocus is above zero, and it is in its own window. The mean is cut to a
                // byte, not rounded.
                out->data[size_t(y * w + x) * size_t(n) + size_t(c)] =
                    static_cast<unsigned char>(sum / weights);
            }
        }
    return out;
}

TEST(LayerDOF, GaussianPathMatchesItsDefinition) {
    for (int channels : {3, 4}) {
        const auto picture = test::makePicture(150, 97, channels, 11);
        // A ramp above, an even depth below (runs of pixels with one window size), background sprinkled in.
        std::vector<float> depth = test::depthRamp(150, 97, 0.0f, 1.0f);
        // Starts at the first pixel of row 50. Depth 0.99 is a distance of about 50, well behind
        // the focus at 5.
        for (size_t i = 150 * 50; i < depth.size(); ++i)
            depth[i] = 0.99f;
        for (size_t i = 0; i < depth.size(); i += 13)
            depth[i] = 1.0f;
        auto image = test::copyOf(picture);
        LayerDOF layer(1);
        // No algorithm is given, so the comparison with the reference holds only while the default
        // is "gaussian".
        setParameters(layer, {{"autofocus", false}, {"f_z", 5.0f}, {"power", 8.0f}});
        ASSERT_EQ(runWithDepth(layer, image, depth), 1);
        EXPECT_TRUE(test::sameBytes(*gaussianReference(*picture, depth, 5.0f, 8.0f), *image)) << channels;
    }
}

// The gather in bands of rows over several steps gives the bytes of one step: one row a step, a few rows,
// bands that do not divide the height; on one and on several threads.
TEST(LayerDOF, GaussianBandsOfRowsGiveTheSamePicture) {
    const auto picture = test::makePicture(150, 97, 3, 21);
    std::vector<float> depth = test::depthRamp(150, 97, 0.0f, 1.0f);
    const std::vector<std::pair<const char*, boost::any>> settings = {
        {"algorithm", std::string("gaussian")}, {"autofocus", false}, {"f_z", 5.0f}, {"power", 8.0f}};
    auto expected = test::copyOf(picture);
    LayerDOF whole(1);
    setParameters(whole, settings);
    ASSERT_EQ(runWithDepth(whole, expected, depth), 1);
    // Guards against an empty comparison: if the settings blurred nothing, any split into bands
    // would match.
    ASSERT_FALSE(test::sameBytes(*picture, *expected));
    // Step work (neighbours gathered) and the fewest steps it must take.
    const std::vector<std::pair<size_t, int>> cuts = {{1, 97}, {500, 20}, {3000, 5}};
    for (int threads : {1, 3}) {
        test::ThreadCount scope(threads);
        for (const auto& [work, atLeastSteps] : cuts) {
            LayerDOF layer(1);
            setParameters(layer, settings);
            layer.setStepWork(work);
            layer.setViewportDepth(nullptr, depth.data(), kNear, kFar);
            auto image = test::copyOf(picture);
            EXPECT_GE(test::runSteps(layer, image), atLeastSteps) << work;
            EXPECT_TRUE(test::sameBytes(*expected, *image)) << "work " << work << ", threads " << threads;
        }
    }
}

// A later step without its first, or on an image of another size, fails with a message and drops the run.
TEST(LayerDOF, GaussianStepsWithoutAStartOrOnAnotherSizeFail) {
    const auto picture = test::makePicture(60, 40, 3, 22);
    std::vector<float> depth = test::depthRamp(60, 40, 0.0f, 1.0f);
    LayerDOF layer(1);
    setParameters(layer, {{"algorithm", std::string("gaussian")}, {"autofocus", false}, {"f_z", 5.0f}});
    // The smallest step work makes the first step stop after a part of the 40 rows, so there is an
    // unfinished run to disturb.
    layer.setStepWork(1);
    layer.setViewportDepth(nullptr, depth.data(), kNear, kFar);
    int steps = 0;
    auto image = test::copyOf(picture);
    EXPECT_EQ(layer.process(image, 2, steps), LayerFailed);
    EXPECT_FALSE(layer.m_errorMessage.empty());
    // A proper start works after the failed call, and steps is put back to 0 while the run is
    // unfinished.
    ASSERT_EQ(layer.process(image, 0, steps), LayerAgain);
    EXPECT_EQ(steps, 0);
    auto other = test::makePicture(61, 40, 3);
    EXPECT_EQ(layer.process(other, 1, steps), LayerFailed);
    EXPECT_EQ(steps, 1);
    // The image has its first size again, so this fails because the mismatch ended the run, not
    // because of the size.
    EXPECT_EQ(layer.process(image, 2, steps), LayerFailed) << "nothing is left of the abandoned run";
}

TEST(LayerDOF, AutofocusFocusesOnTheMiddlePixel) {
    for (bool autofocus : {true, false}) {
        // Everything on the background, whose distance is the far plane.
        auto image = checker(64, 64, 3);
        const auto before = test::copyOf(image);
        std::vector<float> depth(64 * 64, 1.0f);
        LayerDOF layer(1);
        setParameters(layer, {{"autofocus", autofocus}, {"f_z", 0.5f}, {"power", 10.0f}});
        ASSERT_EQ(runWithDepth(layer, image, depth), 1);
        // With autofocus the focus is on the middle pixel at distance 100, where all the others
        // are too, so nothing is blurred. Without it the focus is at 0.5 and the whole checker
        // changes.
        EXPECT_EQ(test::sameBytes(*before, *image), autofocus);
        // The distance found by autofocus is used for the run only and must not be written over
        // the user's own value.
        EXPECT_FLOAT_EQ(boost::any_cast<float>(layer.getParameters().at("f_z")), 0.5f);
    }
}

TEST(LayerDOF, LeavesTheImageAloneWhereNothingCanBeBlurred) {
    struct Case {
        const char* algorithm;
        int size;
        boost::any power;
    };
    // Power 0; a power below the range from an edited file, treated as 0; a box pyramid without levels.
    const std::vector<Case> cases = {
        {"box", 64, 0.0f}, {"gaussian", 64, -4.0f}, {"box", 64, -4.0f}, {"box", 8, 10.0f}};
    for (const auto& c : cases) {
        auto image = test::makePicture(c.size, c.size, 3);
        const auto before = test::copyOf(image);
        // The ramp runs from the near to the far plane, so a positive power with a usable pyramid
        // would have something to blur.
        std::vector<float> depth = test::depthRamp(c.size, c.size, 0.0f, 1.0f);
        LayerDOF layer(1);
        setParameters(layer,
                      {{"algorithm", std::string(c.algorithm)}, {"autofocus", false}, {"power", c.power}});
        ASSERT_EQ(runWithDepth(layer, image, depth), 1);
        EXPECT_TRUE(test::sameBytes(*before, *image)) << c.algorithm << " " << c.size;
    }
}

TEST(LayerDOF, Failures) {
    struct Case {
        std::string algorithm;
        bool depth;
        const char* message;
    };
    // The names are matched with their case, and an unknown one has its own message even when
    // depth is there. The last two cases have a good name and no depth.
    const std::vector<Case> cases = {{"Box", true, "Unknown algorithm"},
                                     {"Gaussian", true, "Unknown algorithm"},
                                     {"gaussian", false, "Unable to apply DOF filter"},
                                     {"box", false, "Unable to apply DOF filter"}};
    for (const auto& c : cases) {
        auto image = test::makePicture(32, 32, 3);
        const auto before = test::copyOf(image);
        std::vector<float> depth;
        if (c.depth) depth.assign(32 * 32, 0.5f);
        LayerDOF layer(1);
        setParameters(layer, {{"algorithm", c.algorithm}});
        EXPECT_EQ(runWithDepth(layer, image, depth), 2);
        EXPECT_EQ(layer.m_errorMessage, c.message);
        EXPECT_TRUE(test::sameBytes(*before, *image));
    }
}

// With both planes at 0 a depth gives no real distance. The run has to end normally; the bytes are
// not compared, since no particular picture is expected.
TEST(LayerDOF, ParallelProjectionPlanesDoNotBreakIt) {
    for (const char* algorithm : {"gaussian", "box"}) {
        auto image = test::makePicture(40, 40, 3);
        std::vector<float> depth = test::depthRamp(40, 40, 0.0f, 1.0f);
        LayerDOF layer(1);
        setParameters(layer, {{"algorithm", std::string(algorithm)}});
        EXPECT_EQ(runWithDepth(layer, image, depth, 0.0f, 0.0f), 1);
    }
}

struct FogCase {
    std::vector<std::pair<const char*, boost::any>> parameters;
    float depth;
    int out;
};

// A grey (100) image on one window depth, with normalisation off unless the case says otherwise.
void checkFog(const std::vector<FogCase>& cases) {
    for (const auto& c : cases) {
        auto image = test::solid(8, 50, 4, 100, 100, 100, 42);
        std::vector<float> depth(8 * 50, c.depth);
        LayerFog layer(1);
        // Set before the case's own parameters, so that a case can override the start and end.
        setParameters(layer, {{"normalize", false}, {"start", 0.0f}, {"end", 1.0f}});
        setParameters(layer, c.parameters);
        ASSERT_EQ(runWithDepth(layer, image, depth), 1) << layer.m_errorMessage;
        // An alpha of 42 must come through, whatever the fog does to the colour.
        EXPECT_EQ(test::pixelAt(*image, 3, 20), (Pixel{c.out, c.out, c.out, 42}));
    }
}

TEST(LayerFog, BlendsTowardsTheColourAlongTheCurve) {
    // Depth 1 is distance 100 and depth 0 is distance 1. With the default amount of 0.5 the
    // quadratic case is 255 x 0.25 + 100 x 0.75 = 138.75, cut to 138. With start 0 and end 200,
    // distance 100 is halfway. In the last two cases the start at 50 lies between the two
    // distances, so one pixel is all fog and the other has none.
    checkFog({
        // Beyond the end distance the amount alone decides: 0.5, 0.25, 0.125 of white.
        {{{"type", std::string("linear")}}, 1.0f, 177},
        {{{"type", std::string("quadratic")}}, 1.0f, 138},
        {{{"type", std::string("cubic")}}, 1.0f, 119},
        // An amount above 1 pushes past the colour: 2 x 127 - 100.
        {{{"opacity", 2.0f}, {"color", kt::math::vec4<float>(0.5f, 0.5f, 0.5f, 1.0f)}}, 1.0f, 154},
        // Nearer than the start: unchanged.
        {{{"start", 200.0f}, {"end", 300.0f}}, 1.0f, 100},
        // Halfway from start to end at full amount: 0.5 of black.
        {{{"start", 0.0f}, {"end", 200.0f}, {"opacity", 1.0f}, {"color", kt::math::vec4<float>(0, 0, 0, 1)}},
         1.0f,
         50},
        // End at or below start: a step at the start distance.
        {{{"start", 50.0f}, {"end", 10.0f}, {"opacity", 1.0f}}, 1.0f, 255},
        {{{"start", 50.0f}, {"end", 10.0f}, {"opacity", 1.0f}}, 0.0f, 100},
    });
}

TEST(LayerFog, DefaultsFogTheBackgroundHalfwayToWhite) {
    auto image = test::solid(40, 60, 3, 100, 100, 100);
    std::vector<float> depth(40 * 60, 1.0f);
    // The upper 30 rows are drawn, with depth rising from 0.5 to just under 0.9; the lower 30 stay
    // at 1, the background.
    for (size_t i = 0; i < 40 * 30; ++i)
        depth[i] = 0.5f + 0.4f * float(i) / 1200.0f;
    LayerFog layer(1);
    ASSERT_EQ(runWithDepth(layer, image, depth), 1);
    // Background and the farthest drawn pixel: 255 x 0.5 + 100 x 0.5; the nearest drawn pixel is clear.
    EXPECT_EQ(test::pixelAt(*image, 20, 50), (Pixel{177, 177, 177}));
    // The range has to come from the drawn pixels alone. This pixel is at distance 9.1 and the
    // nearest at 1.98; were the background at 100 counted, it would lie only about 7 percent into
    // the range and stay nearly clear.
    EXPECT_EQ(test::pixelAt(*image, 39, 29), (Pixel{177, 177, 177}));
    EXPECT_EQ(test::pixelAt(*image, 0, 0), (Pixel{100, 100, 100}));

    // With nothing drawn the whole background gets the full amount.
    auto empty = test::solid(40, 60, 3, 100, 100, 100);
    std::vector<float> background(40 * 60, 1.0f);
    // The same layer runs again, so the range found in the first picture must not carry over into
    // this one, which has no drawn pixel to take a range from.
    ASSERT_EQ(runWithDepth(layer, empty, background), 1);
    EXPECT_EQ(test::pixelAt(*empty, 5, 5), (Pixel{177, 177, 177}));
}

TEST(LayerFog, Failures) {
    for (const auto& c :
         std::vector<std::pair<std::string, bool>>{{"Linear", true}, {"", true}, {"linear", false}}) {
        auto image = test::makePicture(16, 16, 3);
        const auto before = test::copyOf(image);
        std::vector<float> depth;
        // Without this the depth stays empty and is passed as null. A wrong type name and a lack
        // of depth end in the same message.
        if (c.second) depth.assign(16 * 16, 0.5f);
        LayerFog layer(1);
        setParameters(layer, {{"type", c.first}});
        EXPECT_EQ(runWithDepth(layer, image, depth), 2);
        EXPECT_EQ(layer.m_errorMessage, "Unable to apply fog filter");
        EXPECT_TRUE(test::sameBytes(*before, *image));
    }
}

// A depth buffer of another size than the image (a quarter of it here) is refused before it is read.
TEST(DepthLayers, ADepthOfAnotherSizeIsRefused) {
    // Autofocus reads the middle pixel and normalised fog searches the buffer for its range, both
    // ahead of the actual filtering, so these cases need the size check to come before that early
    // reading.
    const struct {
        const char* what;
        std::function<boost::shared_ptr<Layer>()> make;
    } cases[] = {
        {"box depth of field",
         [] {
             auto layer = boost::make_shared<LayerDOF>(1);
             setParameters(*layer, {{"algorithm", std::string("box")}, {"autofocus", true}});
             return layer;
         }},
        {"gaussian depth of field",
         [] {
             auto layer = boost::make_shared<LayerDOF>(1);
             setParameters(*layer, {{"algorithm", std::string("gaussian")}, {"autofocus", true}});
             return layer;
         }},
        {"fog", [] { return boost::make_shared<LayerFog>(1); }},
        {"normalised fog",
         [] {
             auto layer = boost::make_shared<LayerFog>(1);
             setParameters(*layer, {{"normalize", true}});
             return layer;
         }},
    };
    for (const auto& c : cases) {
        auto image = test::makePicture(32, 32, 3);
        const auto before = test::copyOf(image);
        // 256 values for an image of 1024 pixels: reading one depth per pixel would run past the
        // end.
        std::vector<float> depth(16 * 16, 0.5f);
        auto layer = c.make();
        // The last two arguments give the depth's own size, which runWithDepth does not pass on;
        // that is why the layer is driven directly here.
        layer->setViewportDepth(nullptr, depth.data(), kNear, kFar, 16, 16);
        int steps = 0;
        EXPECT_EQ(layer->process(image, 0, steps), 2) << c.what;
        EXPECT_NE(layer->m_errorMessage.find("the depth is of another size"), std::string::npos) << c.what;
        EXPECT_TRUE(test::sameBytes(*before, *image)) << c.what;
        // The same layer runs once its depth matches the image.
        std::vector<float> matching(32 * 32, 0.5f);
        layer->setViewportDepth(nullptr, matching.data(), kNear, kFar, 32, 32);
        // A refusal must not leave the layer stuck: with 32 x 32 depths the same object completes
        // in one step.
        EXPECT_EQ(layer->process(image, 0, steps), 1) << c.what << ": " << layer->m_errorMessage;
    }
}

} // namespace
} // namespace limnex
