/*
 * Synthetic depth buffers and flat or two-tone pictures go through the depth and gradient masks,
 * and the alpha they leave is compared with values worked out by hand. A View turns a list of
 * distances into vertical bands of window depth, runDepth and runGradient hand the input to a
 * layer and check its step count, and the tests then read single pixels from the middle of a band
 * or beside an edge. The fixture sets the shared screen size before a test and clears it
 * afterwards. Failures are checked by message and by what they leave of the image or the
 * parameters.
 */
#include "MaskTestSupport.h"

#include "layers/masks/LayerMaskDepth.h"
#include "layers/masks/LayerMaskGradient.h"
#include "params/MathTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace limnex;
using masktest::alphaAt;
using masktest::patternImage;

namespace {

// The same two planes build the depth values and are handed to the layers, so the layers can turn
// a depth back into the distance it came from.
const float kNear = 1.0f, kFar = 100.0f;

// The window depth at which a perspective projection with the test's planes draws a point at distance z.
float windowDepth(double z) {
    // Depth is linear in 1/z, not in z: distance 1 gives 0, 100 gives 1, and 10 already gives 0.9
    // / 0.99, about 0.909.
    return float((1.0 / kNear - 1.0 / z) / (1.0 / kNear - 1.0 / kFar));
}

// A 1024 x 64 view whose columns lie at the given distances, band after band; 0 is the background.
struct View {
    int width = 1024, height = 64;
    std::vector<float> depth;
    std::vector<unsigned char> depth8;
    explicit View(const std::vector<double>& distances) {
        depth.resize(size_t(width) * size_t(height));
        depth8.resize(depth.size());
        // The number of distances must divide 1024. With three, a band would be 341 columns wide
        // and column 1023 would index a fourth distance.
        const size_t band = size_t(width) / distances.size();
        for (size_t i = 0; i < depth.size(); ++i) {
            const double z = distances[(i % size_t(width)) / band];
            depth[i] = z == 0.0 ? 1.0f : windowDepth(z);
            // The byte copy is cut off, not rounded, and is coarse far away: distances 50 and 60
            // become 252 and 253.
            depth8[i] = static_cast<unsigned char>(depth[i] * 255.0f);
        }
    }
    // A column in the middle of band b.
    int column(int b, int bands) const { return b * (width / bands) + width / bands / 2; }
};

// The view's size is the processing size; every test hands it over as the processor does.
class DepthGradient : public ::testing::TestWithParam<int> {
protected:
    // Set while the fixture is constructed, so the thread count already holds when SetUp and the
    // test body run.
    masktest::ThreadCount m_threads{GetParam()};
    void SetUp() override { Layer::setScreenSizeGL(1024, 64); }
    // The size is static state of Layer and would otherwise carry over into later tests.
    void TearDown() override { Layer::setScreenSizeGL(0, 0); }
};

int runDepth(LayerMaskDepth& layer, View& view, boost::shared_ptr<Image>& image) {
    layer.setViewportDepth(view.depth8.data(), view.depth.data(), kNear, kFar);
    int steps = 0;
    const int result = layer.process(image, 0, steps);
    // Tests of failing masks come through here too, so a failure must also count as exactly one
    // step.
    EXPECT_EQ(steps, 1);
    return result;
}

TEST_P(DepthGradient, NormalisedDepthRampRunsOverTheVisibleRange) {
    // Geometry from 10 to 60 model units: the defaults 0.2 and 1.0 become 20 and 60.
    View view({10, 20, 30, 40, 50, 60, 0, 0});
    LayerMaskDepth layer(1);
    // A copy, taken before the run, so that nothing the layer does to its own map can change it.
    const kt::parameter_map_t before = layer.getParameters();
    boost::shared_ptr<Image> image = patternImage(1024, 64, 3, 255);
    ASSERT_EQ(runDepth(layer, view, image), LayerDone) << layer.m_errorMessage;
    ASSERT_EQ(image->channels, 4);
    EXPECT_TRUE(masktest::colourUnchanged(*image));
    // The farthest geometry lies at the end of the ramp itself, where rounding decides; it is left out.
    const int expected[] = {0, 0, 63, 127, 191, -1, 255, 255};
    // The ramp is (z - 20) / 40, scaled to 255 and cut off: 30 gives 63.75 and so 63, 40 gives
    // 127.5 and so 127, 50 gives 191.25 and so 191. The background counts as beyond the end.
    for (int b = 0; b < 8; ++b)
        for (int y : {0, 40, 63})
            if (expected[b] >= 0) {
                EXPECT_EQ(alphaAt(*image, view.column(b, 8), y), expected[b]) << "band " << b;
            }
    // The buffer and the distances were only lent to the shape.
    const kt::parameter_map_t& after = layer.getParameters();
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.count("depth_buffer") + after.count("near") + after.count("far"), 0u);
    EXPECT_EQ(boost::any_cast<float>(after.at("start")), 0.2f);
    EXPECT_EQ(boost::any_cast<float>(after.at("end")), 1.0f);
}

TEST_P(DepthGradient, AbsoluteDistancesAndAHardStep) {
    View view({5, 15, 25, 0});
    LayerMaskDepth layer(1);
    kt::parameter_map_t p = layer.getParameters();
    p["normalize"] = false;
    p["start"] = 10.0f;
    p["end"] = 20.0f;
    layer.setParameters(p);
    boost::shared_ptr<Image> image = patternImage(1024, 64, 4, 255);
    ASSERT_EQ(runDepth(layer, view, image), LayerDone);
    // Without normalising, start and end are distances as they stand: 15 lies halfway between 10
    // and 20 and gives 127.5, cut to 127.
    const int ramp[] = {0, 127, 255, 255};
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(alphaAt(*image, view.column(b, 4), 10), ramp[b]) << "band " << b;

    // start after end: a hard step at start.
    p["start"] = 12.0f;
    p["end"] = 3.0f;
    p["invert_mask"] = true;
    layer.setParameters(p);
    image = patternImage(1024, 64, 4, 255);
    ASSERT_EQ(runDepth(layer, view, image), LayerDone);
    // Only 5 lies before the step at 12; inverting turns its 0 into 255 and the 255 of the others,
    // background included, into 0.
    const int step[] = {255, 0, 0, 0};
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(alphaAt(*image, view.column(b, 4), 10), step[b]) << "band " << b;
}

TEST_P(DepthGradient, DepthMaskFailuresHaveMessagesAndKeepTheParameters) {
    LayerMaskDepth layer(1);
    const kt::parameter_map_t before = layer.getParameters();
    boost::shared_ptr<Image> image = patternImage(1024, 64, 3, 255);
    int steps = 0;
    // No depth has been handed over yet, so this calls process directly instead of runDepth, which
    // would supply one.
    EXPECT_EQ(layer.process(image, 0, steps), LayerFailed);
    EXPECT_EQ(layer.m_errorMessage, "Unable to get depth");
    EXPECT_EQ(image->channels, 3);

    View view({10, 0});
    boost::shared_ptr<Image> smaller = patternImage(512, 64, 3, 255);
    EXPECT_EQ(runDepth(layer, view, smaller), LayerFailed);
    EXPECT_EQ(layer.m_errorMessage, "The depth does not match the image size");

    kt::parameter_map_t p = layer.getParameters();
    // An unknown operation fails after the depth was accepted; the equal parameter count below
    // shows that nothing lent to the run stays behind on this path either.
    p["operation"] = std::string("xor");
    layer.setParameters(p);
    EXPECT_EQ(runDepth(layer, view, image), LayerFailed);
    EXPECT_EQ(layer.m_errorMessage, "Unable to apply mask");
    EXPECT_EQ(layer.getParameters().size(), before.size());
}

TEST(DepthMask, DescriptorsAndType) {
    LayerMaskDepth layer(1);
    const std::vector<kt::parameter_map_t>& list = layer.getParameterDescriptors();
    ASSERT_EQ(list.size(), 7u);
    const char* binds[] = {"start", "end", "normalize"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(boost::any_cast<std::string>(list[size_t(4 + i)].at("bind")), binds[i]);
    // The slider's limit is far above 1 because start also holds plain distances when normalize is
    // off.
    EXPECT_EQ(boost::any_cast<float>(list[4].at("max")), 10000000.0f);
    EXPECT_EQ(boost::any_cast<float>(list[5].at("default")), 1.0f);
    EXPECT_EQ(boost::any_cast<bool>(list[6].at("default")), true);
    EXPECT_EQ(layer.getType(), 19);
}

// Runs the gradient mask as a parent image layer does: the image below, then the parent's own image.
int runGradient(LayerMaskGradient& layer, boost::shared_ptr<Image>& below, boost::shared_ptr<Image>& image) {
    int steps = 0;
    const int result = layer.process(below, image, 0, steps);
    EXPECT_EQ(steps, 1);
    return result;
}

TEST_P(DepthGradient, GradientOfAFlatPictureRemovesEverything) {
    LayerMaskGradient layer(1);
    boost::shared_ptr<Image> below(new Image(1024, 64, 3, 90));
    boost::shared_ptr<Image> image = patternImage(1024, 64, 3, 255);
    ASSERT_EQ(runGradient(layer, below, image), LayerDone) << layer.m_errorMessage;
    EXPECT_EQ(alphaAt(*image, 0, 0), 0);
    EXPECT_EQ(alphaAt(*image, 700, 40), 0);
    EXPECT_TRUE(masktest::colourUnchanged(*image));

    kt::parameter_map_t p = layer.getParameters();
    // A flat picture has no gradient, so the inverted mask is full everywhere and intersecting
    // must return the alpha of 201 unchanged.
    p["invert_mask"] = true;
    layer.setParameters(p);
    image = patternImage(1024, 64, 4, 201);
    ASSERT_EQ(runGradient(layer, below, image), LayerDone);
    EXPECT_EQ(alphaAt(*image, 700, 40), 201);
}

TEST_P(DepthGradient, StrongestEdgeKeepsItsAlpha) {
    // Black left half, white right half, in every channel.
    LayerMaskGradient layer(1);
    boost::shared_ptr<Image> below(new Image(1024, 64, 3, 0));
    for (size_t i = 0; i < below->pixelCount(); ++i)
        if (i % 1024 >= 512) below->data[i * 3] = below->data[i * 3 + 1] = below->data[i * 3 + 2] = 255;
    boost::shared_ptr<Image> image = patternImage(1024, 64, 4, 255);
    ASSERT_EQ(runGradient(layer, below, image), LayerDone);
    // Either column beside the edge may hold the peak, so the larger of the two is taken.
    const int atEdge = std::max(alphaAt(*image, 511, 32), alphaAt(*image, 512, 32));
    EXPECT_EQ(atEdge, 255);
    EXPECT_EQ(alphaAt(*image, 100, 32), 0);
    EXPECT_EQ(alphaAt(*image, 900, 32), 0);
}

TEST_P(DepthGradient, DepthModeFollowsTheDepthStepsWhereColoursAreFlat) {
    View view({10, 40});
    LayerMaskGradient layer(1);
    kt::parameter_map_t p = layer.getParameters();
    p["mode"] = std::string("depth");
    layer.setParameters(p);
    // The layer gets raw pointers into the view, which stays alive until after process has run.
    layer.setViewportDepth(view.depth8.data(), view.depth.data(), kNear, kFar);
    boost::shared_ptr<Image> below(new Image(1024, 64, 3, 90));
    boost::shared_ptr<Image> image = patternImage(1024, 64, 4, 255);
    ASSERT_EQ(runGradient(layer, below, image), LayerDone) << layer.m_errorMessage;
    // The colours are flat, so only the jump from distance 10 to 40 at column 512 can produce this
    // edge.
    EXPECT_EQ(std::max(alphaAt(*image, 511, 20), alphaAt(*image, 512, 20)), 255);
    EXPECT_EQ(alphaAt(*image, 200, 20), 0);
}

TEST_P(DepthGradient, GradientFailuresHaveMessages) {
    LayerMaskGradient layer(1);
    boost::shared_ptr<Image> below(new Image(1024, 64, 3, 90));
    boost::shared_ptr<Image> other = patternImage(512, 64, 3, 255);
    EXPECT_EQ(runGradient(layer, below, other), LayerFailed);
    EXPECT_EQ(layer.m_errorMessage, "The image below does not match the image size");
    EXPECT_EQ(other->channels, 3);

    kt::parameter_map_t p = layer.getParameters();
    p["mode"] = std::string("edges");
    layer.setParameters(p);
    boost::shared_ptr<Image> image = patternImage(1024, 64, 3, 255);
    EXPECT_EQ(runGradient(layer, below, image), LayerFailed);
    EXPECT_EQ(layer.m_errorMessage, "Unable to compute the gradient");
    EXPECT_EQ(image->channels, 3);

    // Depth mode without a depth of the image's size.
    p["mode"] = std::string("depth");
    // setViewportDepth was never called on this layer, so the mode is valid but has nothing to
    // work on.
    layer.setParameters(p);
    EXPECT_EQ(runGradient(layer, below, image), LayerFailed);
    EXPECT_EQ(layer.m_errorMessage, "Unable to compute the gradient");

    boost::shared_ptr<Image> none;
    EXPECT_EQ(runGradient(layer, none, image), LayerFailed);
    EXPECT_EQ(layer.m_errorMessage, "No image to process");
}

// Both thread counts are held to the same expected values, so splitting the work must not change a
// pixel.
INSTANTIATE_TEST_SUITE_P(Threads, DepthGradient, ::testing::Values(1, 4));

TEST(GradientMask, DescriptorsLeaveOutGrayscale) {
    LayerMaskGradient layer(1);
    const std::vector<kt::parameter_map_t>& list = layer.getParameterDescriptors();
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(boost::any_cast<std::string>(list[4].at("bind")), "power");
    EXPECT_EQ(boost::any_cast<std::string>(list[5].at("bind")), "mode");
    EXPECT_EQ(layer.getParameters().count("grayscale"), 0u);
    // The cast needs the exact stored type: a default kept as a character pointer would throw
    // here.
    EXPECT_EQ(boost::any_cast<std::string>(layer.getParameters().at("mode")), "color");
    EXPECT_EQ(layer.getType(), 23);
    EXPECT_TRUE(layer.isMask());
}

} // namespace
