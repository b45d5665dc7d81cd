/*
 * Checks that a stack of filter layers survives saving and loading, in its parameters and in the
 * picture it produces. One test builds a stack, writes it to an in-memory stream, loads it into a
 * second stack and compares the two layer by layer, with values turned into text. It then runs
 * both stacks over copies of one picture and compares the bytes. The other test creates layers by
 * type number and checks their class.
 */
#include "FilterTestSupport.h"

#include "engine/LayerStack.h"
#include "layers/common/LayerFilter.h"
#include "layers/filters/FilterLayers.h"
#include "params/MathTypes.h"

#include <gtest/gtest.h>

#include <sstream>

namespace limnex {
namespace {

// A value as text, so that values of every stored type compare the same way after a round trip.
std::string describe(const boost::any& value) {
    double number = 0.0;
    std::string text;
    kt::math::vec4<float> colour;
    kt::parameter_map_t holder;
    holder["v"] = value;
    if (kt::get_param("v", holder, colour))
        return "colour " + std::to_string(colour.x) + " " + std::to_string(colour.y) + " " +
               std::to_string(colour.z) + " " + std::to_string(colour.w);
    if (kt::get_param("v", holder, text)) return "text " + text;
    // Numbers are compared as std::to_string prints them, with six decimals: 12.5f gives "number
    // 12.500000", and a difference beyond the sixth decimal goes unnoticed.
    if (kt::get_param(value, number, boost::integral_constant<bool, true>()))
        return "number " + std::to_string(number);
    // Two values of unhandled types both give "other", so they compare equal whatever they hold.
    return "other";
}

TEST(FilterProject, AStackOfFiltersComesBackWithTheSameParametersAndPicture) {
    registerFilterLayers();
    LayerStack stack;
    const std::vector<std::pair<int, std::vector<std::pair<const char*, boost::any>>>> layers = {
        {2, {{"brightness", 12.5f}, {"contrast", 1.25f}}},
        {1, {{"h", 20}, {"s", -30}, {"v", 5}}},
        {10,
         {{"type", std::string("quadratic")},
          {"color", kt::math::vec4<float>(0.2f, 0.4f, 0.9f, 1.0f)},
          {"opacity", 0.7f}}},
        {4, {{"algorithm", std::string("box")}, {"autofocus", false}, {"f_z", 10.0f}, {"power", 6.0f}}},
        {27, {{"algorithm", std::string("shock_filter")}, {"edge", 2.0f}, {"sigma", 1.5f}}},
        {8, {{"r", 1.5f}, {"p", 1.2f}}},
        {9, {{"radius", 4.0f}, {"intensity", 12}}},
        {26, {{"color", kt::math::vec4<float>(1.0f, 0.5f, 0.0f, 1.0f)}, {"affect_previous_only", false}}},
    };
    for (const auto& entry : layers) {
        const auto layer = stack.appendLayer(entry.first);
        ASSERT_TRUE(layer) << entry.first;
        // Starts from the layer's own parameters, so those not listed above keep their values and
        // take part in the comparison too.
        kt::parameter_map_t parameters = layer->getParameters();
        for (const auto& value : entry.second)
            parameters[value.first] = value.second;
        parameters["name"] = std::string("layer ") + std::to_string(entry.first);
        stack.setLayerParameters(layer->getId(), parameters);
    }
    // The colour fill last would hide everything; keep it but switch it off.
    kt::parameter_map_t fill = stack.getLayer(7)->getParameters();
    // Index 7 is the eighth entry above, type 26.
    fill["visible"] = false;
    stack.setLayerParameters(stack.getLayer(7)->getId(), fill);

    std::stringstream project;
    stack.save(project);
    LayerStack loaded;
    ASSERT_TRUE(loaded.load(project)) << loaded.getLoadError();
    // Must hold before the loop, which indexes both stacks by the first one's count.
    ASSERT_EQ(loaded.getLayerCount(), stack.getLayerCount());
    for (int i = 0; i < stack.getLayerCount(); ++i) {
        const auto before = stack.getLayer(i), after = loaded.getLayer(i);
        EXPECT_EQ(after->getType(), before->getType());
        // Equal sizes, together with every key being found below, mean that neither side has an
        // extra parameter.
        ASSERT_EQ(after->getParameters().size(), before->getParameters().size()) << "layer " << i;
        for (const auto& value : before->getParameters()) {
            ASSERT_TRUE(after->getParameters().count(value.first)) << value.first;
            EXPECT_EQ(describe(after->getParameters().at(value.first)), describe(value.second))
                << "layer " << i << " " << value.first;
        }
    }

    const auto picture = test::makePicture(160, 120, 3);
    auto run = [&](const LayerStack& s) {
        boost::shared_ptr<Image> image = test::copyOf(picture);
        std::vector<float> depth = test::depthRamp(160, 120, 0.3f, 1.0f);
        for (int i = 0; i < s.getLayerCount(); ++i) {
            const auto layer = s.getLayer(i);
            // The switched-off fill is skipped here, so losing its "visible" value on reload would
            // change the second picture.
            if (!layer->visible()) continue;
            layer->setViewportDepth(nullptr, depth.data(), 1.0f, 50.0f);
            int steps = 0;
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // this lambda returns the image.
            EXPECT_EQ(layer->process(image, 0, steps), 1) << layer->m_errorMessage;
        }
        return image;
    };
    const auto original = run(stack), reloaded = run(loaded);
    // Without this, filters that did nothing would still pass the next check.
    EXPECT_FALSE(test::sameBytes(*picture, *original));
    EXPECT_TRUE(test::sameBytes(*original, *reloaded));
}

TEST(FilterProject, EveryFilterTypeIsRegistered) {
    registerFilterLayers();
    LayerStack stack;
    for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 21, 24, 26, 27}) {
        const auto layer = stack.createLayer(type, 5);
        ASSERT_TRUE(layer) << type;
        EXPECT_EQ(layer->getType(), type);
        // The cast gives null, and the check fails, when a layer isn't a LayerFilter.
        EXPECT_TRUE(boost::dynamic_pointer_cast<LayerFilter>(layer));
    }
}

} // namespace
} // namespace limnex
