/*
 * Checks the sketch layer from its parameter descriptors to the finished pixels. The descriptor
 * tests compare the full set with a table and the pencil and pen sets with the full one. The
 * worked examples run step 0 only, which turns the parameters into the numbers in sharedData(),
 * and compare those. The picture tests run all steps through evaluate(), since process() does a
 * part of the work per call and answers 3 for more to do, 1 for done and 2 for failed. Step 0 has
 * to come first and the image must keep its size until the last step.
 */
#include "layers/sketch/LayerSketch.h"

#include "engine/Filter.h"
#include "engine/Image.h"
#include "engine/LayerFactory.h"
#include "params/MathTypes.h"
#include "params/Util.h"

#include "SketchReviewPng.h"
#include "SketchTestImages.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace limnex;
using sketchtest::Picture;

namespace {

// The copy takes its length from the picture, so the image is made with the same width, height and
// channel count to have room for it.
boost::shared_ptr<Image> imageOf(const Picture& p) {
    auto image = boost::make_shared<Image>(p.width, p.height, p.channels, 0);
    std::memcpy(image->data, p.bytes.data(), p.bytes.size());
    return image;
}

// Keeps the order of the descriptors, so the comparisons below check the order as well as the
// names. A descriptor without a bind would normally show up as an empty string rather than be
// skipped.
std::vector<std::string> bindsOf(const std::vector<kt::parameter_map_t>& descriptors) {
    std::vector<std::string> binds;
    for (const kt::parameter_map_t& d : descriptors) {
        std::string bind;
        kt::get_param("bind", d, bind);
        binds.push_back(bind);
    }
    return binds;
}

// Puts the four binds that lead the layer's own descriptor list before those of one algorithm. The
// static sub-descriptor sets do not hold these four, which is why they are compared with the bare
// lists.
std::vector<std::string> withHead(std::vector<std::string> tail) {
    std::vector<std::string> binds = {"name", "visible", "affect_previous_only", "algorithm"};
    binds.insert(binds.end(), tail.begin(), tail.end());
    return binds;
}

const std::vector<std::string> kPencilBinds = {
    "radius",         "density",          "variance",     "detail_size",          "direction",
    "max_brightness", "use_custom_color", "custom_color", "use_background_color", "background_color"};
// Unlike the pencil, the pen has max_length in place of detail_size, and greyscale besides.
const std::vector<std::string> kPenBinds = {
    "radius",          "density",          "variance",  "max_length",   "direction",
    "max_brightness",  "use_custom_color", "greyscale", "custom_color", "use_background_color",
    "background_color"};

// Runs every step on image (the single-image form, as the processor calls a layer without a parent image
// of its own) until the layer is done or fails; returns the results of the steps. The steps counted
// towards progress are ten, whatever number of steps the work took.
std::vector<int> evaluate(LayerSketch& layer, boost::shared_ptr<Image>& image) {
    std::vector<int> results;
    int counted = 0;
    // The bound only keeps a layer that never finishes from hanging the test; in that case the
    // last result stays 3, which the callers' checks refuse.
    for (int step = 0; step < 100000; ++step) {
        int steps = -1;
        results.push_back(layer.process(image, step, steps));
        // A call may count for nothing when the work is cut finer than the ten steps of the
        // progress. Starting from -1 shows that process() does set the value.
        EXPECT_TRUE(steps == 0 || steps == 1) << "step " << step;
        counted += steps;
        if (results.back() != 3) break;
    }
    // Only a finished run has to add up to the announced number; a failed one stops partway.
    if (results.back() == 1) {
        EXPECT_EQ(counted, layer.getRequiredSteps());
    }
    return results;
}

// The pointer form of any_cast gives null on another type instead of throwing, so differing types
// count as unequal and sameDescriptor can try one type after the other.
template <typename T> bool sameAs(const boost::any& a, const boost::any& b) {
    const T* x = boost::any_cast<T>(&a);
    const T* y = boost::any_cast<T>(&b);
    return x && y && *x == *y;
}

// Key by key, for the value types a descriptor of this layer holds.
bool sameDescriptor(const kt::parameter_map_t& a, const kt::parameter_map_t& b) {
    // With equal sizes, finding each key of a in b is enough to show that b has no further keys.
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        auto other = b.find(key);
        if (other == b.end()) return false;
        const boost::any& v = other->second;
        // A value of a type not listed here makes the descriptors unequal even if both sides
        // agree, so a descriptor with a new value type needs its type added.
        if (!(sameAs<std::string>(value, v) || sameAs<float>(value, v) || sameAs<int>(value, v) ||
              sameAs<bool>(value, v) || sameAs<kt::math::vec2<int>>(value, v) ||
              sameAs<kt::math::vec4<float>>(value, v) ||
              sameAs<std::vector<std::pair<std::string, std::string>>>(value, v)))
            return false;
    }
    return true;
}

} // namespace

TEST(LayerSketch, NewLayerHoldsThePencilDefaults) {
    LayerSketch layer(7);
    EXPECT_EQ(layer.getType(), 25);
    const kt::parameter_map_t& p = layer.getParameters();
    std::string algorithm;
    ASSERT_TRUE(kt::get_param("algorithm", p, algorithm));
    EXPECT_EQ(algorithm, "pencil1");
    EXPECT_EQ(boost::any_cast<float>(p.at("radius")), 0.5f);
    EXPECT_EQ(boost::any_cast<float>(p.at("density")), 0.8f);
    EXPECT_EQ(boost::any_cast<float>(p.at("variance")), 0.1f);
    EXPECT_EQ(bindsOf(layer.getParameterDescriptors()), withHead(kPencilBinds));
    EXPECT_EQ(layer.getRequiredSteps(), 10);
    EXPECT_TRUE(layer.processRequireParentImage());
}

// The question put to requireNewDescriptors is whether the given parameters name another algorithm
// than the one the present descriptors were made for. So it is true for pen1 before setParameters
// and false after it, with the same map.
TEST(LayerSketch, AlgorithmChoosesTheDescriptorSet) {
    LayerSketch layer(1);
    kt::parameter_map_t p = layer.getParameters();
    p["algorithm"] = std::string("pen1");
    EXPECT_TRUE(layer.requireNewDescriptors(p));
    layer.setParameters(p);
    EXPECT_EQ(bindsOf(layer.getParameterDescriptors()), withHead(kPenBinds));
    EXPECT_FALSE(layer.requireNewDescriptors(p));

    EXPECT_TRUE(layer.requireNewDescriptors(kt::parameter_map_t())); // no algorithm is "", not "pen1"

    p["algorithm"] = std::string("full_parameters");
    layer.setParameters(p);
    // The four leading descriptors and the 25 of the full set.
    EXPECT_EQ(layer.getParameterDescriptors().size(), 4u + 25u);

    // The choice offers the two drawing algorithms only.
    const kt::parameter_map_t& choice = layer.getParameterDescriptors()[3];
    const auto& choices =
        boost::any_cast<const std::vector<std::pair<std::string, std::string>>&>(choice.at("choices"));
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].second, "pencil1");
    EXPECT_EQ(choices[1].second, "pen1");
}

TEST(LayerSketch, FullSetTable) {
    // The three numbers mean what they say for floats only. A bool row is checked against false, a
    // colour row uses def as the grey value of all three channels (0 is black, 1 is white), and
    // the default of the choice is checked after the loop.
    struct Row {
        const char* bind;
        const char* type;
        float def, min, max;
    };
    const std::vector<Row> rows = {
        {"start_radius", "float", 1, 0, 30},
        {"end_radius", "float", 1, 0, 30},
        {"radius_variance", "float", 0, 0, 15},
        {"stroke_weight", "float", 2, 0.5f, 4},
        {"stroke_fill", "float", 1, 0, 1},
        {"stroke_start_opacity", "float", 1, 0, 1},
        {"stroke_end_opacity", "float", 1, 0, 1},
        {"detail_size", "float", 10, 0, 15},
        {"min_distance", "float", 10, 0.5f, 100},
        {"max_distance", "float", 30, 0.5f, 100},
        {"max_length", "float", 100, 0, 500},
        {"max_length_variance", "float", 0.2f, 0, 1},
        {"min_length", "float", 10, 0.5f, 2000},
        {"max_color_variation", "float", 0.2f, 0, 1},
        {"color_mix", "float", 0, 0, 1},
        {"direction", "float", 45, 0, 360},
        {"direction_variance", "float", 2, 0, 360},
        {"max_brightness", "float", 1, 0, 1},
        {"extremities_overlap", "bool", 0, 0, 0},
        {"use_custom_color", "bool", 0, 0, 0},
        {"greyscale", "bool", 0, 0, 0},
        {"custom_color", "color", 0, 0, 0},
        {"use_background_color", "bool", 0, 0, 0},
        {"background_color", "color", 1, 0, 0},
        {"blend_mode", "choice", 0, 0, 0},
    };
    const std::vector<kt::parameter_map_t>& full = LayerSketch::getFullSubDescriptors();
    // The same address twice: the set is built once and shared, not made anew for each call.
    EXPECT_EQ(&full, &LayerSketch::getFullSubDescriptors());
    ASSERT_EQ(full.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const kt::parameter_map_t& d = full[i];
        const Row& r = rows[i];
        EXPECT_EQ(boost::any_cast<std::string>(d.at("bind")), r.bind) << i;
        EXPECT_EQ(boost::any_cast<std::string>(d.at("type")), r.type) << r.bind;
        const std::string type = r.type;
        if (type == "float") {
            EXPECT_EQ(boost::any_cast<float>(d.at("default")), r.def) << r.bind;
            EXPECT_EQ(boost::any_cast<float>(d.at("min")), r.min) << r.bind;
            EXPECT_EQ(boost::any_cast<float>(d.at("max")), r.max) << r.bind;
            EXPECT_EQ(boost::any_cast<std::string>(d.at("control_type")), "slider");
            EXPECT_EQ(boost::any_cast<int>(d.at("slider_size")), 160);
            EXPECT_EQ(boost::any_cast<kt::math::vec2<int>>(d.at("size")), kt::math::vec2<int>(60, -1));
            EXPECT_GE(r.def, r.min);
            EXPECT_LE(r.def, r.max);
        } else if (type == "bool") {
            EXPECT_EQ(boost::any_cast<bool>(d.at("default")), false) << r.bind;
        } else if (type == "color") {
            EXPECT_EQ(boost::any_cast<kt::math::vec4<float>>(d.at("default")),
                      kt::math::vec4<float>(r.def, r.def, r.def, 1))
                << r.bind;
        }
    }
    // The indices below follow the order of the table: 15 is direction, 20 greyscale, 21
    // custom_color, 23 background_color and 24 blend_mode. A row put in before them moves them
    // all.
    EXPECT_EQ(boost::any_cast<std::string>(full[15].at("unit")), "\u00b0");
    EXPECT_EQ(boost::any_cast<std::string>(full[20].at("visible_bool_cond")), "use_custom_color");
    // greyscale and custom_color carry opposite values, false and true, so that they are not
    // offered for the same state of the switch.
    EXPECT_EQ(boost::any_cast<bool>(full[20].at("visible_bool_cond_val")), false);
    EXPECT_EQ(boost::any_cast<bool>(full[21].at("visible_bool_cond_val")), true);
    EXPECT_EQ(boost::any_cast<std::string>(full[23].at("visible_bool_cond")), "use_background_color");
    EXPECT_EQ(boost::any_cast<std::string>(full[24].at("default")), "normal");

    kt::parameter_map_t defaults;
    // The defaults must arrive with the types the layer reads. any_cast converts nothing, so an
    // int or a double stored for start_radius would throw here.
    kt::makeDefault(defaults, kt::ParameterMapVector(full), false, true);
    EXPECT_NO_THROW(boost::any_cast<float>(defaults.at("start_radius")));
    EXPECT_NO_THROW(boost::any_cast<bool>(defaults.at("use_custom_color")));
    EXPECT_NO_THROW(boost::any_cast<kt::math::vec4<float>>(defaults.at("custom_color")));
    // Erasing exactly one entry per bind shows that each key is there and also that no bind occurs
    // twice, since the second erase would return 0. What is left afterwards belongs to no
    // descriptor.
    for (const auto& d : full)
        EXPECT_EQ(defaults.erase(boost::any_cast<std::string>(d.at("bind"))), 1u);
    // The one key besides the binds that may be present; it is removed so that the loop below
    // reports only unexpected ones.
    defaults.erase("__descriptor_name__");
    for (const auto& entry : defaults)
        ADD_FAILURE() << "defaults hold a key that is not in the set: " << entry.first;
}

TEST(LayerSketch, PencilAndPenSetsAreCopiesFromTheFullSet) {
    const auto& pencil = LayerSketch::getPencil1SubDescriptors();
    const auto& pen = LayerSketch::getPen1SubDescriptors();
    EXPECT_EQ(bindsOf(pencil), kPencilBinds);
    EXPECT_EQ(bindsOf(pen), kPenBinds);
    EXPECT_EQ(LayerSketch::getFullSubDescriptors().size(), 25u);
    // radius, density and variance are the simplified controls: they are not in the full set, so
    // they are compared between the two algorithms instead.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sameDescriptor(pencil[size_t(i)], pen[size_t(i)])) << i;
    const auto& full = LayerSketch::getFullSubDescriptors();
    for (const auto* set : {&pencil, &pen})
        for (size_t i = 3; i < set->size(); ++i) {
            // From index 3 on each descriptor must equal the one with the same bind in the full
            // set, key by key. The index is negative when there is no such bind, so it is checked
            // before it is used.
            const int k = kt::getDescriptorByBind(boost::any_cast<std::string>((*set)[i].at("bind")), full);
            ASSERT_GE(k, 0);
            EXPECT_TRUE(sameDescriptor((*set)[i], full[size_t(k)])) << i;
        }
    EXPECT_EQ(boost::any_cast<float>(pencil[0].at("default")), 0.5f);
    EXPECT_EQ(boost::any_cast<float>(pencil[0].at("min")), 0.1f);
    EXPECT_EQ(boost::any_cast<float>(pencil[0].at("max")), 10.0f);
}

TEST(LayerSketch, TenStepsAndAFinishedPicture) {
    LayerSketch layer(1);
    auto image = imageOf(sketchtest::architecture(200, 120));
    const Picture before = sketchtest::architecture(200, 120);
    // Nine times 3 for more to do and then 1 for done: at this size each call makes up one whole
    // step of progress.
    EXPECT_EQ(evaluate(layer, image), (std::vector<int>{3, 3, 3, 3, 3, 3, 3, 3, 3, 1}));
    // The source picture was generated a second time because the layer draws into the image it is
    // given.
    EXPECT_NE(0, std::memcmp(image->data, before.bytes.data(), before.bytes.size()));
    // From the first evaluation on the parameters hold every key of the full set.
    for (const auto& d : LayerSketch::getFullSubDescriptors())
        EXPECT_TRUE(kt::has_param(boost::any_cast<std::string>(d.at("bind")).c_str(), layer.getParameters()));
}

// Algorithm names are compared exactly: a capital letter or a space is enough to fail, and so is
// an empty name. The error comes at step 0, before any drawing, and the failed call still counts
// as one step.
TEST(LayerSketch, UnknownAlgorithmFailsAtTheFirstStep) {
    for (const char* algorithm : {"Pencil1", "pencil 1", ""}) {
        LayerSketch layer(1);
        kt::parameter_map_t p = layer.getParameters();
        p["algorithm"] = std::string(algorithm);
        layer.setParameters(p);
        auto image = imageOf(sketchtest::toneRamp(40, 30));
        int steps = -1;
        EXPECT_EQ(layer.process(image, 0, steps), 2) << algorithm;
        EXPECT_EQ(steps, 1);
        EXPECT_EQ(layer.m_errorMessage, "Unknown algorithm");
    }
}

// Three ways to break the order or the sizes: a later step without step 0, a later step on an
// image one pixel wider than the prepared one, and a parent image half as wide as the target. Each
// has to end in 2 with a message instead of reading past a buffer.
TEST(LayerSketch, StepsWithoutPreparationOrOnAResizedImageFail) {
    LayerSketch layer(1);
    auto image = imageOf(sketchtest::toneRamp(40, 30));
    int steps = 0;
    EXPECT_EQ(layer.process(image, 3, steps), 2);
    EXPECT_FALSE(layer.m_errorMessage.empty());
    // The failed call before does not spoil the layer: step 0 prepares it afresh for the 40 x 30
    // image.
    EXPECT_EQ(layer.process(image, 0, steps), 3);
    auto other = imageOf(sketchtest::toneRamp(41, 30));
    EXPECT_EQ(layer.process(other, 1, steps), 2);
    EXPECT_FALSE(layer.m_errorMessage.empty());

    auto parent = imageOf(sketchtest::toneRamp(20, 30));
    auto target = imageOf(sketchtest::toneRamp(40, 30));
    EXPECT_EQ(layer.process(target, parent, target, 0, steps), 2);
    EXPECT_FALSE(layer.m_errorMessage.empty());
}

// Step 0 alone derives these numbers, so no picture has to be drawn. The image is 1000 pixels
// wide, so that a thousandth is one pixel and the relative values keep their figures.
TEST(LayerSketch, PencilWorkedExample) {
    LayerSketch layer(1);
    kt::parameter_map_t p = layer.getParameters();
    p["radius"] = 0.5f;
    p["density"] = 0.8f;
    p["variance"] = 0.1f;
    p["max_brightness"] = 1.0f;
    layer.setParameters(p);
    auto image = boost::make_shared<Image>(1000, 600, 3, 128);
    int steps = 0;
    ASSERT_EQ(layer.process(image, 0, steps), 3);
    const LayerSketchSharedData& s = *layer.sharedData();
    // Half a pixel stays half a pixel here, whereas the full parameter set below raises a start
    // radius under one pixel to 1.
    EXPECT_FLOAT_EQ(s.m_startRadius, 0.5f);
    EXPECT_FLOAT_EQ(s.m_endRadius, 0.5f);
    EXPECT_FLOAT_EQ(s.m_minDistance, 0.6f);
    EXPECT_FLOAT_EQ(s.m_maxDistance, 1.0f);
    EXPECT_FLOAT_EQ(s.m_strokeFill, 0.5f);
    EXPECT_FLOAT_EQ(s.m_directionVariance, 0.5f);
    EXPECT_EQ(s.m_minLength, 2.0f);
    EXPECT_EQ(s.m_strokeEndOpacity, 0.8f);
    EXPECT_FLOAT_EQ(s.m_detailSize, 10.0f); // full-set default, relative
    EXPECT_FLOAT_EQ(s.m_maxLength, 100.0f); // idem
    EXPECT_EQ(s.m_strokeBlend, 0);
    // Step 0 also completes the layer's own parameters: the pencil shows ten controls, yet all 25
    // keys of the full set are present afterwards.
    for (const auto& d : LayerSketch::getFullSubDescriptors())
        EXPECT_TRUE(kt::has_param(boost::any_cast<std::string>(d.at("bind")).c_str(), layer.getParameters()));
}

// The image is 500 pixels wide, half the width of the pencil example, so a relative length comes
// out at half its figure.
TEST(LayerSketch, PenWorkedExample) {
    LayerSketch layer(1);
    kt::parameter_map_t p = layer.getParameters();
    p["algorithm"] = std::string("pen1");
    p["radius"] = 2.0f;
    p["density"] = 0.5f;
    p["variance"] = 0.2f;
    layer.setParameters(p);
    auto image = boost::make_shared<Image>(500, 300, 3, 128);
    int steps = 0;
    ASSERT_EQ(layer.process(image, 0, steps), 3);
    const LayerSketchSharedData& s = *layer.sharedData();
    EXPECT_FLOAT_EQ(s.m_startRadius, 1.0f); // 2 thousandths of 500
    EXPECT_FLOAT_EQ(s.m_radiusVariance, 0.1f);
    EXPECT_FLOAT_EQ(s.m_minDistance, 0.5f + 0.3f);
    // The two distances differ by half a pixel, and 0.3 is part of both: 0.8 and 1.3.
    EXPECT_FLOAT_EQ(s.m_maxDistance, 1.0f + 0.3f);
    EXPECT_FLOAT_EQ(s.m_directionVariance, 0.6f);
    EXPECT_TRUE(s.m_extremitiesOverlap);
    EXPECT_EQ(s.m_strokeBlend, 1);
    EXPECT_FLOAT_EQ(s.m_strokeFill, 0.8f);
    EXPECT_EQ(s.m_detailSize, 0.0f);
    EXPECT_FLOAT_EQ(s.m_maxColorVariation, 0.05f);
    EXPECT_EQ(s.m_minLength, 0.5f);
    // max_length is left at its default of 100 thousandths, which is 50 pixels at a width of 500.
    EXPECT_FLOAT_EQ(s.m_maxLength, 50.0f);
}

// Each parameter set here is a different kind of bad or unusual input, and step 0 has to accept
// them all: it returns 3, not 2, and the values are put right one by one.
TEST(LayerSketch, FullParametersAreReadInPixelsAndOutOfRangeValuesClamped) {
    LayerSketch layer(1);
    kt::parameter_map_t p = layer.getParameters();
    p["algorithm"] = std::string("full_parameters");
    p["start_radius"] = 0.2f;                                 // 0.2 px, raised to one pixel
    p["end_radius"] = 4;                                      // an int is read as a number
    p["min_distance"] = -5.0f;                                // below its range: 0.5
    p["direction"] = std::numeric_limits<float>::quiet_NaN(); // not a number: the bottom of the range
    p["max_length"] = std::string("long");                    // unusable: the default
    p["custom_color"] = kt::math::vec4<float>(0.25f, 0.5f, 0.75f, 1);
    p["blend_mode"] = std::string("pen");
    layer.setParameters(p);
    auto image = boost::make_shared<Image>(1000, 600, 3, 128);
    int steps = 0;
    ASSERT_EQ(layer.process(image, 0, steps), 3);
    const LayerSketchSharedData& s = *layer.sharedData();
    EXPECT_EQ(s.m_startRadius, 1.0f);
    EXPECT_FLOAT_EQ(s.m_endRadius, 4.0f);
    EXPECT_FLOAT_EQ(s.m_minDistance, 0.5f);
    // Ordered comparisons with NaN are false, so a plain test against both ends of the range would
    // let it through; the expected 0 is the lower end of 0 to 360.
    EXPECT_EQ(s.m_direction, 0.0f);
    EXPECT_EQ(s.m_maxLength, 0.0f);
    EXPECT_EQ(s.m_customColor[2], 0.75f);
    // The blend named pen is 1, the same value the pen1 algorithm chooses for itself; the pencil
    // example has 0.
    EXPECT_EQ(s.m_strokeBlend, 1);
}

// A pixel with zero coverage was touched by no stroke, so it must hold exactly the background
// colour when that is switched on, and exactly the source pixel when it is not. The background (0,
// 0, 1) becomes the bytes 0, 0, 255.
TEST(LayerSketch, BackgroundFillsWhatNoStrokePaints) {
    for (bool useBackground : {true, false}) {
        LayerSketch layer(1);
        kt::parameter_map_t p = layer.getParameters();
        p["use_background_color"] = useBackground;
        p["background_color"] = kt::math::vec4<float>(0, 0, 1, 1);
        layer.setParameters(p);
        const Picture source = sketchtest::texture(120, 90);
        auto image = imageOf(source);
        evaluate(layer, image);
        const LayerSketchSharedData& s = *layer.sharedData();
        int untouched = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x) {
                // Coverage has one entry per pixel and the image three bytes: x 5 in row 2 is
                // entry 245 and starts at byte 735.
                const size_t n = size_t(y) * 120 + size_t(x);
                if (s.m_coverage[n] != 0) continue;
                ++untouched;
                const unsigned char* px = image->data + 3 * n;
                if (useBackground) {
                    ASSERT_EQ(px[0], 0);
                    ASSERT_EQ(px[1], 0);
                    ASSERT_EQ(px[2], 255);
                } else {
                    ASSERT_EQ(0, std::memcmp(px, source.at(x, y), 3));
                }
            }
        // Without at least one bare pixel the loop would have checked nothing.
        EXPECT_GT(untouched, 0);
        // The strokes take their colours from the picture, not from the blue fill.
        EXPECT_GT(*std::max_element(s.m_guide.begin(), s.m_guide.begin() + 120 * 90), 100);
    }
}

// A damaged project can hold a stroke colour far outside 0..1; the strokes saturate to it instead of
// wrapping through an out-of-range conversion.
TEST(LayerSketch, AStrokeColourFarOutOfRangeSaturates) {
    LayerSketch layer(1);
    kt::parameter_map_t p = layer.getParameters();
    p["use_custom_color"] = true;
    p["custom_color"] = kt::math::vec4<float>(1e20f, -1e20f, 8.6e23f, 1);
    layer.setParameters(p);
    const Picture source = sketchtest::texture(120, 90);
    auto image = imageOf(source);
    ASSERT_EQ(evaluate(layer, image).back(), 1);
    int saturated = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            const unsigned char* px = image->data + 3 * (size_t(y) * 120 + size_t(x));
            const unsigned char* was = source.at(x, y);
            // A stroke can only pull red and blue up and green down, whatever its opacity, and a
            // bare pixel keeps its source colour. One wrapped conversion would move a channel the
            // wrong way.
            ASSERT_GE(px[0], was[0]) << x << "," << y;
            ASSERT_LE(px[1], was[1]) << x << "," << y;
            ASSERT_GE(px[2], was[2]) << x << "," << y;
            // The comparison adds 1 for a pixel that reached the full colour. The count shows that
            // strokes were really drawn, since an unchanged picture would pass the three checks
            // above.
            saturated += px[0] == 255 && px[1] == 0 && px[2] == 255;
        }
    EXPECT_GT(saturated, 100);
}

// From a single pixel, where there is hardly room for a stroke, to more than eight million, where
// the work must be split into many calls.
TEST(LayerSketch, TinyAndLargeImages) {
    for (auto [w, h] : {std::pair<int, int>{1, 1}, {3, 2}, {7, 5}, {3840, 2160}}) {
        LayerSketch layer(1);
        auto image = imageOf(w > 100 ? sketchtest::architecture(w, h) : sketchtest::texture(w, h));
        const std::vector<int> results = evaluate(layer, image);
        EXPECT_EQ(results.back(), 1) << w << "x" << h;
        EXPECT_EQ(image->width, w);
        // Three blur steps and four or more parts in each band.
        if (w > 100) {
            // That makes at least 40 calls, the 1 being step 0, although evaluate() still counts
            // only ten steps of progress.
            EXPECT_GE(results.size(), 1u + 3u + 9u * 4u) << "a large image takes shorter steps";
        }
    }
}

// However the work is cut into steps, down to one scanned line a step, the picture is the same.
TEST(LayerSketch, ShorterStepsGiveTheSamePicture) {
    for (const char* algorithm : {"pencil1", "pen1"}) {
        std::vector<std::vector<unsigned char>> pictures;
        // The list needs one common type, hence the size_t around the plain numbers. The first
        // limit is the layer's own and gives the picture the other two are measured against.
        for (size_t limit : {LayerSketch::kStepPixels, size_t(2000), size_t(1)}) {
            LayerSketch layer(1);
            kt::parameter_map_t p = layer.getParameters();
            p["algorithm"] = std::string(algorithm);
            layer.setParameters(p);
            // Set before step 0, so that the whole run is cut by the same limit.
            layer.setStepPixels(limit);
            auto image = imageOf(sketchtest::architecture(240, 150));
            const std::vector<int> results = evaluate(layer, image);
            ASSERT_EQ(results.back(), 1) << algorithm << " " << limit;
            if (limit == LayerSketch::kStepPixels) {
                EXPECT_EQ(results.size(), 10u);
            } else if (limit == 2000) {
                // 2000 pixels are a little over eight rows of 240, so the 150 rows no longer fit
                // into ten calls.
                EXPECT_GT(results.size(), 10u);
            } else {
                // A limit below one row still lets a call take a whole scanned line, or the work
                // would never advance: 150 lines and step 0 give at least 151 calls.
                EXPECT_GE(results.size(), 1u + 150u);
            }
            // The bytes are copied because the image is gone at the end of each pass.
            pictures.emplace_back(image->data, image->data + image->byteCount());
        }
        // The comparison allows no tolerance: a stroke that depended on where a step ended would
        // show up as a differing byte.
        EXPECT_EQ(pictures[0], pictures[1]) << algorithm;
        EXPECT_EQ(pictures[0], pictures[2]) << algorithm;
    }
}

// The other tests construct LayerSketch directly; this one goes through the factory, which needs
// the registration first. The cast shows that type 25 leads to this very class and not just to a
// layer that reports the number.
TEST(LayerSketch, RegisteredUnderItsType) {
    registerSketchLayer();
    boost::shared_ptr<Layer> layer = createRegisteredLayer(25, 4);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->getType(), 25);
    EXPECT_EQ(layer->getId(), 4);
    EXPECT_TRUE(boost::dynamic_pointer_cast<LayerSketch>(layer));
}
