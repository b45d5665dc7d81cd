// Writes the review pictures of the sketch layer (a flat-shaded render, a tone ramp and a photo-like
// texture, each with the pencil, pen and full settings) into the build tree's tests/sketch/review folder.
#include "layers/sketch/LayerSketch.h"

#include "engine/Image.h"

#include "SketchReviewPng.h"
#include "SketchTestImages.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace limnex;
using sketchtest::Picture;

namespace {

struct Setting {
    const char* name;
    const char* algorithm;
    bool whiteBackground;
};

boost::shared_ptr<Image> sketch(const Picture& source, const Setting& setting, LayerSketch& layer) {
    kt::parameter_map_t p = layer.getParameters();
    p["algorithm"] = std::string(setting.algorithm);
    p["use_background_color"] = setting.whiteBackground;
    layer.setParameters(p);
    auto image = boost::make_shared<Image>(source.width, source.height, 3, 0);
    std::memcpy(image->data, source.bytes.data(), source.bytes.size());
    for (int step = 0; step < layer.getRequiredSteps(); ++step) {
        int steps = 0;
        EXPECT_NE(layer.process(image, step, steps), 2) << layer.m_errorMessage;
    }
    return image;
}

} // namespace

TEST(SketchReview, WritesThePicturesForReview) {
    const std::string folder = LIMNEX_SKETCH_REVIEW_DIR;
    std::filesystem::create_directories(folder);
    const int w = 800, h = 500;
    const std::pair<const char*, Picture> pictures[] = {
        {"render", sketchtest::architecture(w, h)},
        {"ramp", sketchtest::toneRamp(w, h)},
        {"texture", sketchtest::texture(w, h)},
    };
    const Setting settings[] = {
        {"pencil", "pencil1", false},   {"pencil-on-white", "pencil1", true}, {"pen", "pen1", false},
        {"pen-on-white", "pen1", true}, {"full", "full_parameters", false},
    };
    for (const auto& [pictureName, picture] : pictures) {
        ASSERT_TRUE(sketchtest::writePng(folder + "/" + pictureName + ".png", w, h, 3, picture.bytes.data()));
        for (const Setting& setting : settings) {
            LayerSketch layer(1);
            const boost::shared_ptr<Image> result = sketch(picture, setting, layer);
            const std::string name = folder + "/" + pictureName + "-" + setting.name + ".png";
            EXPECT_TRUE(sketchtest::writePng(name, w, h, 3, result->data)) << name;
            EXPECT_NE(0, std::memcmp(result->data, picture.bytes.data(), picture.bytes.size())) << name;
        }
    }
}

// With the full settings the spacing runs from 1 % of the longer side in the darkest parts to 3 % in the
// brightest, so the strokes lie closer where the picture is dark. (The pencil's and pen's spacings round up
// to the same whole number of pixels over the whole tone range; their strokes carry tone by their colour.)
TEST(SketchReview, ToneIsCarriedByStrokeDensity) {
    const Picture ramp = sketchtest::toneRamp(600, 200);
    for (const char* algorithm : {"full_parameters"}) {
        LayerSketch layer(1);
        sketch(ramp, Setting{"", algorithm, true}, layer);
        const std::vector<unsigned char>& coverage = layer.sharedData()->m_coverage;
        double dark = 0, bright = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                dark += coverage[size_t(y) * 600 + size_t(x) + 50];
                bright += coverage[size_t(y) * 600 + size_t(x) + 350];
            }
        EXPECT_GT(dark, bright * 1.2) << algorithm;
    }
}
