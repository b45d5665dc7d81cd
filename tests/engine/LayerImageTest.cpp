/*
 * Runs an image layer through parameter checks, stepwise processing and blending, and checks the
 * depth masks it can use. Children run their passes first, and the blend over the base image
 * follows in the same call that finishes the last child. A failure comes back as a result code
 * plus a text in m_errorMessage, with the base pixels left as they were. The mask tests set the
 * static function, which takes depth and size as arguments, against the member that uses the
 * layer's own depth and processing size.
 */
#include "TestLayers.h"

#include "engine/DepthMask.h"
#include "engine/Layer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using testlayers::ImageLayer;
using testlayers::MaskLayer;

TEST(LayerImage, DescriptorsAndDefaults) {
    auto layer = boost::make_shared<ImageLayer>(1);
    const kt::parameter_map_t& p = layer->getParameters();
    // boost::any_cast throws unless the stored type matches exactly, so these lines fix the types
    // as well as the values: opacity must be a float, not a double.
    EXPECT_EQ(boost::any_cast<std::string>(p.at("blend_mode")), "normal");
    EXPECT_EQ(boost::any_cast<float>(p.at("opacity")), 0.5f);
    EXPECT_EQ(boost::any_cast<bool>(p.at("depth_as_mask")), false);
    EXPECT_TRUE(layer->canHaveChildren());

    const kt::parameter_map_t blend = limnex::getBlendModeDescriptor();
    const auto& choices =
        boost::any_cast<const std::vector<std::pair<std::string, std::string>>&>(blend.at("choices"));
    ASSERT_EQ(choices.size(), 9u);
    // Each choice pairs a title with the value that gets stored, and the default below has to be
    // one of the values, not a title.
    EXPECT_EQ(choices.front(), (std::pair<std::string, std::string>("Normal", "normal")));
    EXPECT_EQ(choices.back(), (std::pair<std::string, std::string>("Color burn", "color_burn")));
    EXPECT_EQ(boost::any_cast<std::string>(blend.at("default")), "normal");
    EXPECT_EQ(boost::any_cast<std::string>(blend.at("bind")), "blend_mode");
}

// fullProcess compares a candidate map with the parameters the layer holds now. Differences in
// opacity and blend_mode alone give false, while a changed name, a changed colour or a key the
// layer does not have gives true.
TEST(LayerImage, FullProcessOnlyForChangesBeyondBlending) {
    auto layer = boost::make_shared<ImageLayer>(1);
    kt::parameter_map_t p = layer->getParameters();
    EXPECT_FALSE(layer->fullProcess(p));
    kt::set_param("opacity", p, 0.9f);
    kt::set_param("blend_mode", p, std::string("screen"));
    EXPECT_FALSE(layer->fullProcess(p));
    kt::set_param("name", p, std::wstring(L"Other"));
    EXPECT_TRUE(layer->fullProcess(p));
    kt::parameter_map_t unknown = layer->getParameters();
    kt::set_param("no_such_parameter", unknown, 1);
    EXPECT_TRUE(layer->fullProcess(unknown));
    kt::parameter_map_t colour = layer->getParameters();
    kt::set_param("color", colour, kt::math::vec4<float>(0, 1, 0, 1));
    EXPECT_TRUE(layer->fullProcess(colour));
}

// Keeps the image and the step count between calls, since a run can span several calls of process
// that share both. The image starts out null, so the layer has to supply the base itself.
struct LayerRun {
    boost::shared_ptr<ImageLayer> layer = boost::make_shared<ImageLayer>(1);
    boost::shared_ptr<limnex::Image> image;
    int steps = 0;
    int step(int s) { return layer->process(image, s, steps); }
};

TEST(LayerImage, ChildrenSpreadOverStepsThenTheBlend) {
    LayerRun run;
    auto first = boost::make_shared<MaskLayer>(2), second = boost::make_shared<MaskLayer>(3);
    kt::parameter_map_t p = first->getParameters();
    kt::set_param("passes", p, 3);
    first->setParameters(p);
    run.layer->addChild(first);
    run.layer->addChild(second);
    // 3 passes of the first child + 1 of the second + 1 for the layer itself = 5.
    EXPECT_EQ(run.layer->getRequiredSteps(), 5);
    EXPECT_EQ(run.step(0), limnex::LayerAgain);
    EXPECT_EQ(run.step(1), limnex::LayerAgain);
    // The third call runs the last pass of the first child, the only pass of the second and the
    // blend, so three calls cover all five steps.
    EXPECT_EQ(run.step(2), limnex::LayerDone);
    EXPECT_EQ(first->seenSteps, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(second->seenSteps, (std::vector<int>{0}));
    // Counts the child passes alone: 3 + 1 = 4.
    EXPECT_EQ(run.steps, 4);
    // Red at alpha 128 and opacity 0.5 over grey 100.
    EXPECT_EQ(run.image->data[0], 138);
    // The weight is 128 / 255 * 0.5 = 0.251. Red gives 100 + 155 * 0.251 = 138.9 and green 100 -
    // 100 * 0.251 = 74.9, both cut down to whole numbers.
    EXPECT_EQ(run.image->data[1], 74);
    // A finished run goes back to state 0 and lets go of its working image, so nothing of it leaks
    // into the next run.
    EXPECT_EQ(run.layer->m_processState, 0);
    EXPECT_FALSE(run.layer->m_layerImage);
}

TEST(LayerImage, HiddenChildIsSkippedAndNotCounted) {
    LayerRun run;
    auto hidden = boost::make_shared<MaskLayer>(2);
    kt::parameter_map_t p = hidden->getParameters();
    kt::set_param("visible", p, false);
    hidden->setParameters(p);
    run.layer->addChild(hidden);
    EXPECT_EQ(run.layer->getRequiredSteps(), 1);
    EXPECT_EQ(run.step(0), limnex::LayerDone);
    EXPECT_TRUE(hidden->seenSteps.empty());
}

TEST(LayerImage, FailingChildGivesItsMessageAndAClearedState) {
    LayerRun run;
    auto child = boost::make_shared<MaskLayer>(2);
    child->fail = true;
    run.layer->addChild(child);
    EXPECT_EQ(run.step(0), limnex::LayerFailed);
    EXPECT_EQ(run.layer->m_errorMessage, "mask failed");
    EXPECT_EQ(run.layer->m_processState, 0);
    // The base exists by now, but nothing was blended onto it: the first byte is still the grey
    // 100.
    EXPECT_EQ(run.image->data[0], 100);
}

TEST(LayerImage, UnknownBlendModeFailsWithAMessage) {
    // Values are matched by exact case: "Normal" is the title of a choice, not its value, and
    // fails just like an empty or unknown mode.
    for (const char* mode : {"Normal", "", "glow"}) {
        LayerRun run;
        kt::parameter_map_t p = run.layer->getParameters();
        kt::set_param("blend_mode", p, std::string(mode));
        run.layer->setParameters(p);
        EXPECT_EQ(run.step(0), limnex::LayerFailed);
        EXPECT_NE(run.layer->m_errorMessage.find("blend mode"), std::string::npos)
            << run.layer->m_errorMessage;
        EXPECT_EQ(run.image->data[0], 100);
    }
}

TEST(LayerImage, DifferentSizesFailWithAMessage) {
    auto layer = boost::make_shared<ImageLayer>(1);
    boost::shared_ptr<limnex::Image> base(new limnex::Image(8, 8, 3, 1)), top(new limnex::Image(9, 8, 3, 2));
    EXPECT_EQ(layer->combineImageNoChildren(base, top, "normal", 1.0f), limnex::LayerFailed);
    EXPECT_FALSE(layer->m_errorMessage.empty());
    boost::shared_ptr<limnex::Image> none;
    int steps = 0;
    EXPECT_EQ(layer->combineImage(base, none, "normal", 1.0f, 0, steps), limnex::LayerFailed);
    EXPECT_EQ(layer->m_errorMessage, "Invalid image");
}

// The mark is dropped between startProcess and clearProcess, so a run that has begun is not turned
// into a mere recombine. Once the state is cleared the same call takes effect.
TEST(LayerImage, RecombineMarkIgnoredWhileStarting) {
    auto layer = boost::make_shared<ImageLayer>(1);
    layer->startProcess();
    layer->setMustRecombineOnly();
    EXPECT_FALSE(layer->m_mustRecombineOnly);
    layer->clearProcess();
    layer->setMustRecombineOnly();
    EXPECT_TRUE(layer->m_mustRecombineOnly);
}

TEST(DepthMask, FourOperatorsAndTheEdges) {
    // 2 x 2 depth with one background value.
    const float depth[4] = {0.5f, 1.0f, 0.5f, 0.5f};
    // Pixel 0 is the only one with neighbours both to the right and below, so its 2 x 2 block is
    // the whole image: three foreground values and one background value. Smooth gives the matching
    // share, 255 * 3 / 4 = 191 or, inverted, 255 / 4 = 63. Without smooth one match is enough for
    // 255, which is why the corner is 255 in both plain cases. The edge pixels follow their own
    // depth value.
    const struct {
        bool invert, smooth;
        int corner, edges[3];
    } cases[] = {{false, false, 255, {0, 255, 255}},
                 {false, true, 191, {0, 255, 255}},
                 {true, false, 255, {255, 0, 0}},
                 {true, true, 63, {255, 0, 0}}};
    for (const auto& c : cases) {
        unsigned char* mask = limnex::Layer::getMaskViewportDepth(c.invert, c.smooth, depth, 2, 2);
        EXPECT_EQ(mask[0], c.corner) << c.invert << c.smooth;
        EXPECT_EQ(mask[1], c.edges[0]);
        EXPECT_EQ(mask[2], c.edges[1]);
        EXPECT_EQ(mask[3], c.edges[2]);
        // The mask comes from new[] and belongs to the caller.
        delete[] mask;
    }
}

TEST(DepthMask, TheLayersMaskIsOverItsDepthAtItsProcessingSize) {
    // 3 x 2, background in the right column: the plain mask keeps the two left columns.
    std::vector<float> depth = {0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f};
    auto layer = boost::make_shared<ImageLayer>(1);
    EXPECT_EQ(layer->getMaskViewportDepth(false, false), nullptr) << "no depth handed in";
    layer->setCustomViewportSize(3, 2);
    layer->setViewportDepth(nullptr, depth.data(), 1.0f, 10.0f, 3, 2);
    for (bool invert : {false, true}) {
        std::unique_ptr<unsigned char[]> mask(layer->getMaskViewportDepth(invert, false));
        ASSERT_TRUE(mask);
        std::unique_ptr<unsigned char[]> same(
            limnex::Layer::getMaskViewportDepth(invert, false, depth.data(), 3, 2));
        // The mask has one byte per pixel, so the number of depth values is also its length in
        // bytes.
        EXPECT_EQ(0, std::memcmp(mask.get(), same.get(), depth.size()));
        EXPECT_EQ(mask[0], invert ? 0 : 255);
        EXPECT_EQ(mask[2], invert ? 255 : 0);
    }
    // A depth of another size than the processing size is never read.
    layer->setCustomViewportSize(4, 2);
    // A 4 x 2 mask would need 8 depth values and the vector holds 6, so the result is null.
    EXPECT_EQ(layer->getMaskViewportDepth(false, false), nullptr);
    // "depth_as_mask" chooses whether the image layer's mask is made at all.
    layer->setCustomViewportSize(3, 2);
    EXPECT_EQ(layer->getDepthMask(), nullptr);
    kt::parameter_map_t p = layer->getParameters();
    kt::set_param("depth_as_mask", p, true);
    kt::set_param("invert_mask", p, true);
    layer->setParameters(p);
    std::unique_ptr<unsigned char[]> inverted(layer->getDepthMask());
    ASSERT_TRUE(inverted);
    EXPECT_EQ(inverted[0], 0);
    EXPECT_EQ(inverted[5], 255);
}

TEST(DepthMask, SameMaskOnOneTwoAndManyThreads) {
    std::vector<float> depth(size_t(400) * 300);
    // With a 64-bit size_t this makes each seventh value background. As 400 = 57 * 7 + 1, the
    // pattern shifts by one column per row, which puts background values at varying places along
    // any split between threads.
    for (size_t i = 0; i < depth.size(); ++i)
        depth[i] = (i * 2654435761u) % 7 == 0 ? 1.0f : 0.25f;
    for (bool invert : {false, true}) {
        for (bool smooth : {false, true}) {
            limnex::setWorkerThreadCount(1);
            std::unique_ptr<unsigned char[]> reference(
                limnex::Layer::getMaskViewportDepth(invert, smooth, depth.data(), 400, 300));
            for (int threads : {2, 9}) {
                limnex::setWorkerThreadCount(threads);
                std::unique_ptr<unsigned char[]> mask(
                    limnex::Layer::getMaskViewportDepth(invert, smooth, depth.data(), 400, 300));
                ASSERT_EQ(0, std::memcmp(mask.get(), reference.get(), depth.size())) << threads;
            }
        }
    }
    // The thread count is shared by the whole process, so it must not stay at 9 for the tests that
    // follow.
    limnex::setWorkerThreadCount(0);
}

} // namespace
