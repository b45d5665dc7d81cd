/*
 * Runs one set of checks over a table of filter layers: their descriptors, equal results on
 * different thread counts, untouched alpha, tiny pictures and a missing picture. Each LayerCase
 * carries a factory, so a test makes its own layer and no parameters leak between tests. Where
 * pixels are processed, the fixture's run() supplies depth data and works on a copy, which leaves
 * the source picture for comparison. A second suite takes just the cases with identity parameters,
 * and plain tests at the end cover behaviour shared by the layers.
 */
#include "FilterTestSupport.h"

#include "layers/filters/LayerBloom.h"
#include "layers/filters/LayerBlur.h"
#include "layers/filters/LayerBrightnessContrast.h"
#include "layers/filters/LayerColor.h"
#include "layers/filters/LayerColorTemperatureTint.h"
#include "layers/filters/LayerDOF.h"
#include "layers/filters/LayerFog.h"
#include "layers/filters/LayerGammaExposure.h"
#include "layers/filters/LayerHSV.h"
#include "layers/filters/LayerInvert.h"
#include "layers/filters/LayerPaint.h"
#include "layers/filters/LayerRadialBlur.h"
#include "layers/filters/LayerSharpen.h"
#include "layers/filters/LayerVignette.h"
#include "params/MathTypes.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

namespace limnex {
namespace {

using test::makePicture;

// One row of the table. ownBinds leaves out the three shared parameters and must follow the order
// of the layer's descriptors, since the lists are compared in order.
struct LayerCase {
    const char* name;
    int type;
    std::function<boost::shared_ptr<LayerFilter>(int)> make;
    std::vector<std::string> ownBinds;
    // Parameters under which the layer leaves every picture unchanged; empty when it has none.
    std::vector<std::pair<const char*, boost::any>> identity;
};

// Test names and failure messages show the layer's name, not the bytes of the case.
void PrintTo(const LayerCase& c, std::ostream* os) {
    *os << c.name;
}

// Hides the concrete layer class behind one function type, so that a single table can hold all the
// layers. Each call creates a new layer.
template <typename L> std::function<boost::shared_ptr<LayerFilter>(int)> maker() {
    return [](int id) { return boost::make_shared<L>(id); };
}

const std::vector<LayerCase>& layerCases() {
    // A layer added here gets the whole FilterLayers suite, and the FilterIdentity suite as well
    // if its last field is filled. The binds are those of a newly made layer: "Sharpen" lists only
    // "algorithm" and "size", though choosing the shock filter brings further ones.
    static const std::vector<LayerCase> cases = {
        {"HSV", 1, maker<LayerHSV>(), {"h", "s", "v"}, {{"h", 0}, {"s", 0}, {"v", 0}}},
        {"BrightnessContrast",
         2,
         maker<LayerBrightnessContrast>(),
         {"brightness", "contrast"},
         {{"brightness", 0.0f}, {"contrast", 1.0f}}},
        {"GammaExposure",
         3,
         maker<LayerGammaExposure>(),
         {"gamma", "exposure"},
         {{"gamma", 1.0f}, {"exposure", 1.0f}}},
        {"DOF", 4, maker<LayerDOF>(), {"algorithm", "f_z", "autofocus", "power"}, {{"power", 0.0f}}},
        {"Blur", 5, maker<LayerBlur>(), {"size"}, {}},
        {"RadialBlur",
         6,
         maker<LayerRadialBlur>(),
         {"size", "center_x", "center_y", "start_radius", "aspect_ratio", "steps"},
         {{"start_radius", 2.0f}, {"steps", 8}}},
        {"Bloom", 7, maker<LayerBloom>(), {"size", "brightness"}, {{"brightness", 0.0f}}},
        {"Vignette", 8, maker<LayerVignette>(), {"r", "p"}, {}},
        {"Paint", 9, maker<LayerPaint>(), {"radius", "intensity"}, {}},
        {"Fog",
         10,
         maker<LayerFog>(),
         {"start", "end", "normalize", "opacity", "type", "color"},
         {{"opacity", 0.0f}}},
        {"ColorTemperatureTint",
         21,
         maker<LayerColorTemperatureTint>(),
         {"temperature", "tint"},
         {{"temperature", 0.0f}, {"tint", 0.0f}}},
        {"Invert", 24, maker<LayerInvert>(), {}, {}},
        {"Color", 26, maker<LayerColor>(), {"color"}, {}},
        {"Sharpen", 27, maker<LayerSharpen>(), {"algorithm", "size"}, {}},
    };
    return cases;
}

class FilterLayers : public ::testing::TestWithParam<LayerCase> {
protected:
    // Runs the layer on a copy of the picture with a depth buffer, as the processor would.
    boost::shared_ptr<Image> run(LayerFilter& layer, const boost::shared_ptr<Image>& picture) {
        // The layer is given a raw pointer, so the buffer is a member that outlives this call. The
        // next run() replaces it; a layer used again has to go through run() to get the new
        // pointer.
        m_depth = test::depthRamp(picture->width, picture->height, 0.2f, 0.999f);
        layer.setViewportDepth(nullptr, m_depth.data(), 1.0f, 100.0f);
        // Filtering the copy keeps the caller's picture intact, which the alpha and identity tests
        // rely on when they compare against it.
        auto image = test::copyOf(picture);
        test::runSteps(layer, image);
        return image;
    }

    std::vector<float> m_depth;
};

TEST_P(FilterLayers, StoresItsTypeAndTheDefaultOfEveryDescriptor) {
    auto layer = GetParam().make(3);
    EXPECT_EQ(layer->m_type, GetParam().type);
    const auto& descriptors = layer->getParameterDescriptors();
    // The 3 stands for the shared parameters: "HSV" must have 3 + 3 = 6 descriptors and "Invert" 3
    // + 0 = 3.
    ASSERT_EQ(descriptors.size(), 3 + GetParam().ownBinds.size());
    std::vector<std::string> binds;
    for (const auto& d : descriptors) {
        std::string bind;
        ASSERT_TRUE(kt::get_param("bind", d, bind));
        binds.push_back(bind);
        ASSERT_TRUE(kt::has_param(bind.c_str(), layer->getParameters())) << bind;
    }
    std::vector<std::string> expected = {"name", "visible", "affect_previous_only"};
    expected.insert(expected.end(), GetParam().ownBinds.begin(), GetParam().ownBinds.end());
    EXPECT_EQ(binds, expected);
    // Starts as true, the opposite of the expected value, so a read that leaves it untouched
    // cannot pass.
    bool affect = true;
    EXPECT_TRUE(kt::get_param("affect_previous_only", layer->getParameters(), affect));
    EXPECT_FALSE(affect);
    // A second call must return the very same list object, not an equal copy, so references taken
    // from the first call remain usable.
    EXPECT_EQ(&layer->getParameterDescriptors(), &descriptors);
}

// The single-threaded result is the reference, and the runs on 2 and 8 threads must match it byte
// for byte. A filter whose output depends on how the work is divided, or on pixels another thread
// has already changed, would fail here.
TEST_P(FilterLayers, GivesTheSameImageOnOneTwoAndManyThreads) {
    for (int channels : {3, 4}) {
        const auto picture = makePicture(400, 300, channels);
        boost::shared_ptr<Image> reference;
        for (int threads : {1, 2, 8}) {
            // Declared inside the loop so that it is alive during the run below and gone before
            // the next count is set.
            test::ThreadCount count(threads);
            auto layer = GetParam().make(1);
            auto image = run(*layer, picture);
            if (!reference)
                reference = image;
            else
                EXPECT_TRUE(test::sameBytes(*reference, *image))
                    << channels << " channels, " << threads << " threads";
        }
    }
}

TEST_P(FilterLayers, KeepsTheAlphaChannel) {
    const auto picture = makePicture(120, 90, 4, 7);
    auto layer = GetParam().make(1);
    auto image = run(*layer, picture);
    // Alpha is the fourth value of a pixel, so pixel 2 has it at index 2 * 4 + 3 = 11. ASSERT
    // stops at the first difference instead of reporting up to 120 * 90 = 10800 of them.
    for (size_t i = 0; i < picture->pixelCount(); ++i)
        ASSERT_EQ(image->data[i * 4 + 3], picture->data[i * 4 + 3]) << "pixel " << i;
}

// At these sizes width - 1 or height - 1 is 0 and pixels lack neighbours on some sides, which
// strains divisions and edge handling. The test only needs the run to finish; it does not look at
// the returned pixels.
TEST_P(FilterLayers, WorksOnOnePixelAndOneRow) {
    for (const auto& size : std::vector<std::pair<int, int>>{{1, 1}, {37, 1}, {1, 23}}) {
        auto layer = GetParam().make(1);
        run(*layer, makePicture(size.first, size.second, 3));
    }
}

// Accepts two outcomes for a null picture: result 1 with a valid image put into the pointer, or
// result 2 with an error message. Both must report one step, and steps starts at 0 so that the
// layer has to write it.
TEST_P(FilterLayers, AStepWithoutAPictureFailsWithAMessageOrCapturesTheView) {
    auto layer = GetParam().make(1);
    boost::shared_ptr<Image> image;
    int steps = 0;
    const int result = layer->process(image, 0, steps);
    if (result == 1) {
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->isOk());
    } else {
        EXPECT_EQ(result, 2);
        EXPECT_FALSE(layer->m_errorMessage.empty());
    }
    EXPECT_EQ(steps, 1);
}

// The layer's name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, FilterLayers, ::testing::ValuesIn(layerCases()),
                         [](const ::testing::TestParamInfo<LayerCase>& info) { return info.param.name; });

// The layers that some parameters turn into the identity.
class FilterIdentity : public FilterLayers {};

// Demands equal bytes, with no tolerance for rounding. The identity values are laid over the
// layer's current parameters, so the others keep their defaults: "Bloom" runs with brightness 0
// and its usual size of 10.
TEST_P(FilterIdentity, LeavesThePictureUnchanged) {
    for (int channels : {3, 4}) {
        const auto picture = makePicture(150, 100, channels, 3);
        auto layer = GetParam().make(1);
        kt::parameter_map_t parameters = layer->getParameters();
        for (const auto& entry : GetParam().identity)
            parameters[entry.first] = entry.second;
        layer->setParameters(parameters);
        EXPECT_TRUE(test::sameBytes(*picture, *run(*layer, picture))) << channels << " channels";
    }
}

// Cases without identity parameters must be left out: "Blur" would otherwise run with its defaults
// and be expected to change nothing.
std::vector<LayerCase> identityCases() {
    std::vector<LayerCase> cases;
    for (const auto& c : layerCases())
        if (!c.identity.empty()) cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(All, FilterIdentity, ::testing::ValuesIn(identityCases()),
                         [](const ::testing::TestParamInfo<LayerCase>& info) { return info.param.name; });

// Descriptors are built with these widths, and the slider test below expects the same 60 and 160
// inside a descriptor.
TEST(LayerFilter, SharedWidths) {
    EXPECT_EQ(getParamDescriptorsWidth(), 60);
    EXPECT_EQ(getParamDescriptorsSliderWidth(), 160);
}

TEST(LayerFilter, AffectPreviousOnlyReadsANumberAndIsFalseOtherwise) {
    LayerInvert layer(1);
    struct Case {
        boost::any value;
        bool expected;
    };
    // One layer goes through the cases in order, so a value left over from the case before would
    // show: "yes" follows 2.5, which gave true, and must still give false. An empty value counts
    // as false as well.
    const std::vector<Case> cases = {{true, true},         {false, false}, {1, true},
                                     {0, false},           {2.5, true},    {std::string("yes"), false},
                                     {boost::any(), false}};
    for (const auto& c : cases) {
        kt::parameter_map_t parameters = layer.getParameters();
        parameters["affect_previous_only"] = c.value;
        layer.setParameters(parameters);
        EXPECT_EQ(layer.affectPreviousOnly(), c.expected);
    }
    kt::parameter_map_t parameters = layer.getParameters();
    // A missing key is a separate case from the empty value above, and must also read as false.
    parameters.erase("affect_previous_only");
    layer.setParameters(parameters);
    EXPECT_FALSE(layer.affectPreviousOnly());
}

TEST(LayerFilter, NumericSlidersCarryTheSharedShape) {
    LayerBloom layer(1);
    // Indexes 0 to 2 are the shared parameters, so 3 is the first one of the layer itself.
    const kt::parameter_map_t& size = layer.getParameterDescriptors()[3];
    std::string text;
    ASSERT_TRUE(kt::get_param("name", size, text));
    EXPECT_EQ(text, "Size");
    ASSERT_TRUE(kt::get_param("type", size, text));
    EXPECT_EQ(text, "float");
    ASSERT_TRUE(kt::get_param("control_type", size, text));
    EXPECT_EQ(text, "slider");
    const kt::math::vec2<int>* field = nullptr;
    ASSERT_TRUE(kt::get_param("size", size, field));
    EXPECT_EQ(*field, kt::math::vec2<int>(60, -1));
    EXPECT_EQ(boost::any_cast<int>(size.at("slider_size")), 160);
    // These casts throw when the held type differs, so a default of 10 stored as an int would fail
    // although the number is equal.
    EXPECT_EQ(boost::any_cast<float>(size.at("default")), 10.0f);
    EXPECT_EQ(boost::any_cast<float>(size.at("min")), 3.0f);
    EXPECT_EQ(boost::any_cast<float>(size.at("max")), 60.0f);
}

} // namespace
} // namespace limnex
