/*
 * Holds the blur, bloom, sharpen and gradient layers to CImg's results byte for byte. A test makes
 * a picture, runs a copy through the layer, computes the expected picture with CImg from the same
 * source, and compares whole images, so alpha has to survive as well. Thread counts and vector
 * levels are set by scoped objects that must be alive while the layer runs; the expected bytes are
 * computed once and serve all of them. The remaining tests cover descriptor lists, byte clamping,
 * result codes and degenerate shapes.
 */
#include "FilterTestSupport.h"

#include "engine/simd/Level.h"
#include "layers/common/LayerGradient.h"
#include "layers/common/kernels/Gradient.h"
#include "layers/filters/LayerBloom.h"
#include "layers/filters/LayerBlur.h"
#include "layers/filters/LayerSharpen.h"
#include "params/MathTypes.h"

#include <gtest/gtest.h>

#include <algorithm>

// CImg reads this macro while its header is parsed, so it must come before the include; 0 leaves
// out window support and the display libraries it would need.
#define cimg_display 0
#include <CImg.h>

namespace limnex {
namespace {

using cimg_library::CImg;
using cimg_library::CImgList;

// Changes one entry of the full map, so the other parameters keep their values. The value keeps
// the exact type passed in: 60.0f is stored as a float, 60 would be an int.
void setParameter(Layer& layer, const char* key, const boost::any& value) {
    kt::parameter_map_t parameters = layer.getParameters();
    parameters[key] = value;
    layer.setParameters(parameters);
}

// The picture with its colour channels replaced by CImg's own result on them.
boost::shared_ptr<Image> throughCImg(const boost::shared_ptr<Image>& picture,
                                     const std::function<void(CImg<unsigned char>&)>& operation) {
    // The operation works on a copy, so the caller can run the layer on the same source; alpha in
    // the result is the source's own.
    auto expected = test::copyOf(picture);
    CImg<unsigned char> planes;
    // CImg keeps each channel as a separate plane while Image interleaves them, hence the way
    // there and back.
    expected->getRGB(planes);
    operation(planes);
    expected->setRGB(planes);
    return expected;
}

// The size is in thousandths of the larger side, so the pictures one pixel wide or high are
// measured along their 300 pixels: 300 x 10 / 1000 = 3, sigma 1. They also leave one direction
// with a single sample to blur. The last case has radius 0 and expects the picture back as it was.
TEST(LayerBlur, IsCImgsRecursiveBlurWithSigmaAThirdOfTheRadius) {
    struct Case {
        int width, height, channels;
        float size;
        float sigma;
    };
    // 1920 x 3 / 1000 = 5.76 rounds to a radius of 6; 300 x 60 / 1000 = 18; 100 x 3 / 1000 = 0.3 rounds to 0.
    const std::vector<Case> cases = {{1920, 40, 3, 3.0f, 2.0f},
                                     {300, 200, 4, 60.0f, 6.0f},
                                     {1, 300, 3, 10.0f, 1.0f},
                                     {300, 1, 3, 10.0f, 1.0f},
                                     {100, 80, 3, 3.0f, 0.0f}};
    for (const auto& c : cases) {
        const auto picture = test::makePicture(c.width, c.height, c.channels);
        LayerBlur layer(1);
        setParameter(layer, "size", c.size);
        auto image = test::copyOf(picture);
        test::runSteps(layer, image);
        // The 1 makes CImg repeat the border pixels beyond the edge, and false selects its
        // recursive filter instead of the Gaussian one; another choice for either would give other
        // bytes.
        const auto expected =
            throughCImg(picture, [&](CImg<unsigned char>& p) { p.blur(c.sigma, 1, false); });
        EXPECT_TRUE(test::sameBytes(*expected, *image)) << c.width << "x" << c.height;
    }
    // Blurring a constant must give the constant, so this catches a gain that is slightly off or a
    // rounding that drops a byte by one. Size 60 on a side of 200 is a radius of 12, sigma 4.
    const auto flat = test::solid(200, 100, 3, 40, 90, 200);
    auto image = test::copyOf(flat);
    LayerBlur layer(1);
    setParameter(layer, "size", 60.0f);
    test::runSteps(layer, image);
    EXPECT_TRUE(test::sameBytes(*flat, *image));
}

TEST(LayerBloom, AddsTheSquaredBlurScaledByTheBrightness) {
    // One channel takes the path where colour and pixel stride are the same; four channels check
    // that the fourth byte is left out of the sum.
    for (int channels : {1, 3, 4}) {
        const auto picture = test::makePicture(320, 200, channels, 5);
        LayerBloom layer(1);
        setParameter(layer, "brightness", 1.5f);
        auto image = test::copyOf(picture);
        test::runSteps(layer, image);

        // Size 10 on a larger side of 320: 3.2 rounds to 3 pixels, sigma 1.
        CImg<unsigned char> planes;
        picture->getRGB(planes);
        // The planes hold bytes, so the blurred values are already whole numbers when they are
        // squared below; blurring in float would give other sums.
        planes.blur(1.0f, 1, false);
        auto expected = test::copyOf(picture);
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x)
                for (int c = 0; c < std::min(channels, 3); ++c) {
                    // A blurred byte of 128 gives t = 0.502, t squared is 0.252, and 0.252 x 255 x
                    // 1.5 adds about 96.4 to the source byte.
                    const float t = float(planes(x, y, 0, c)) / 255.0f;
                    // Interleaved position: at width 320 with three channels, x = 2, y = 1, c = 1
                    // is (320 + 2) x 3 + 1 = 967.
                    const size_t at =
                        (size_t(y) * size_t(picture->width) + size_t(x)) * size_t(channels) + size_t(c);
                    // The products are taken from left to right in float; regrouping them can
                    // change the last bit and, next to a rounding border, the byte.
                    expected->data[at] = clampToByte(t * t * 255.0f * 1.5f * 1.0f + float(picture->data[at]));
                }
        EXPECT_TRUE(test::sameBytes(*expected, *image)) << channels << " channels";
    }
}

// On white the sum goes past 255 and has to be clamped, since a wrapped byte would turn dark. On
// black t is 0, so nothing is added whatever the brightness.
TEST(LayerBloom, WhiteStaysWhiteAndBlackStaysBlack) {
    for (unsigned char v : {0, 255}) {
        auto image = test::solid(100, 60, 3, v, v, v);
        const auto before = test::copyOf(image);
        LayerBloom layer(1);
        test::runSteps(layer, image);
        EXPECT_TRUE(test::sameBytes(*before, *image));
    }
}

TEST(LayerSharpen, IsCImgsSharpenOnTheColourPlanes) {
    struct Case {
        // The text has to be exactly "shock_filter" to select the shock filter: the spelling
        // "Shock filter" is expected to run inverse diffusion, which is why its shock flag is
        // false.
        std::string algorithm;
        float size, edge, alpha, sigma;
        bool shock;
    };
    // Lengths are thousandths of the larger side (1920): 100 gives an amplitude of 192.
    const std::vector<Case> cases = {{"inverse_diffusion", 100.0f, 1.0f, 0.0f, 0.0f, false},
                                     {"shock_filter", 100.0f, 1.0f, 0.0f, 0.0f, true},
                                     {"shock_filter", 30.0f, 4.0f, 1.0f, 2.0f, true},
                                     {"Shock filter", 100.0f, 1.0f, 0.0f, 0.0f, false},
                                     {"", 100.0f, 1.0f, 0.0f, 0.0f, false}};
    for (const auto& c : cases) {
        // Four channels, while CImg sharpens the colour planes alone, so a layer that touched
        // alpha or counted it in its ranges would differ.
        const auto picture = test::makePicture(1920, 40, 4, 9);
        LayerSharpen layer(1);
        kt::parameter_map_t parameters = layer.getParameters();
        parameters["algorithm"] = c.algorithm;
        parameters["size"] = c.size;
        parameters["edge"] = c.edge;
        parameters["alpha"] = c.alpha;
        parameters["sigma"] = c.sigma;
        layer.setParameters(parameters);
        auto image = test::copyOf(picture);
        test::runSteps(layer, image);
        const auto expected = throughCImg(picture, [&](CImg<unsigned char>& p) {
            // 1.92 is the larger side over 1000. Size, alpha and sigma are lengths and are scaled,
            // so 30 becomes 57.6 and a sigma of 2 becomes 3.84; edge is a plain number and goes in
            // unscaled.
            p.sharpen(1.92f * c.size, c.shock, c.edge, 1.92f * c.alpha, 1.92f * c.sigma);
        });
        EXPECT_TRUE(test::sameBytes(*expected, *image)) << "'" << c.algorithm << "'";
    }
}

// Inverse diffusion gives CImg's bytes on one thread and on several, for any shape and channel count.
TEST(LayerSharpen, InverseDiffusionIsCImgsOnAnyShapeAndThreadCount) {
    // The shapes include a single column, a single row and a single channel, where neighbours or
    // further channels are lacking, and a size of 1000, whose amplitude is the whole larger side.
    struct Case {
        int width, height, channels;
        float size;
    } cases[] = {{400, 203, 3, 100.0f}, {333, 120, 4, 7.0f}, {1, 50, 3, 100.0f},
                 {60, 1, 4, 100.0f},    {45, 37, 1, 50.0f},  {200, 100, 3, 1000.0f}};
    for (const Case& c : cases) {
        const auto picture = test::makePicture(c.width, c.height, c.channels, 11);
        // 333 x (7 / 1000) gives an amplitude of about 2.33. The division comes first; another
        // grouping can round to a neighbouring float and shift bytes.
        const float amplitude = float(std::max(c.width, c.height)) * (c.size / 1000.0f);
        const auto expected = throughCImg(
            picture, [&](CImg<unsigned char>& p) { p.sharpen(amplitude, false, 1.0f, 0.0f, 0.0f); });
        // Eight threads on a single row or column leave some of them without rows of their own, so
        // the split of the work is tested at its limits too.
        for (int threads : {1, 2, 8}) {
            // Has to be declared before the layer runs and stay in scope until it is done.
            test::ThreadCount count(threads);
            LayerSharpen layer(1);
            setParameter(layer, "size", c.size);
            auto image = test::copyOf(picture);
            test::runSteps(layer, image);
            EXPECT_TRUE(test::sameBytes(*expected, *image)) << c.width << "x" << c.height << " " << threads;
        }
    }
    // A flat picture has nothing to sharpen.
    const auto flat = test::solid(300, 200, 3, 40, 90, 200);
    auto image = test::copyOf(flat);
    LayerSharpen layer(1);
    test::runSteps(layer, image);
    EXPECT_TRUE(test::sameBytes(*flat, *image));
}

// A picture whose colour bytes stay within 50..200 while alpha spans every value, so that an alpha byte
// taken for colour would move the ranges the filters scale to.
boost::shared_ptr<Image> narrowColourPicture(int width, int height, int channels, uint32_t seed) {
    auto picture = test::makePicture(width, height, channels, seed);
    // The remainder picks the colour bytes, so the fourth byte of a pixel is passed over.
    // Multiplying before dividing keeps the integer result in range: 0 gives 50, 128 gives 50 + 75
    // = 125, and 255 gives 200.
    for (size_t i = 0; i < picture->byteCount(); ++i)
        if (i % size_t(channels) < 3)
            picture->data[i] = static_cast<unsigned char>(50 + picture->data[i] * 150 / 255);
    return picture;
}

// Widths that leave every tail of four, eight and sixteen lanes, and one picture that several threads
// share.
std::vector<std::pair<int, int>> vectorShapes() {
    std::vector<std::pair<int, int>> shapes;
    // Heights run from 2 to 6 (width 5 gives 2, width 9 gives 6), so very few rows meet every
    // width up to 40.
    for (int width = 1; width <= 40; ++width)
        shapes.emplace_back(width, 2 + width % 5);
    // 333 leaves a remainder of 1, 5 and 13 for four, eight and sixteen lanes.
    shapes.emplace_back(333, 121);
    return shapes;
}

// Each vector form of inverse diffusion gives CImg's bytes, on three and four channels, one thread and
// several.
TEST(LayerSharpen, EveryVectorFormIsCImgs) {
    for (const auto& [width, height] : vectorShapes())
        for (int channels : {3, 4}) {
            const auto picture = narrowColourPicture(width, height, channels, uint32_t(width));
            // The layer below keeps its default parameters, so this amplitude is right only while
            // those are inverse diffusion and a size of 100 thousandths. Changing either default
            // means changing this test.
            const float amplitude = float(std::max(width, height)) * 0.1f;
            const auto expected = throughCImg(
                picture, [&](CImg<unsigned char>& p) { p.sharpen(amplitude, false, 1.0f, 0.0f, 0.0f); });
            for (simd::Level level : simd::supportedLevels())
                for (int threads : {1, 3}) {
                    // The cap and the thread count both have to be in place before the layer runs,
                    // and they end with the loop body, so the next combination sets its own.
                    simd::ScopedLevel cap(level);
                    test::ThreadCount count(threads);
                    LayerSharpen layer(1);
                    auto image = test::copyOf(picture);
                    test::runSteps(layer, image);
                    // Stops at the first difference, since one faulty form would otherwise repeat
                    // it over many shapes; the message names the combination that failed.
                    ASSERT_TRUE(test::sameBytes(*expected, *image))
                        << width << "x" << height << "x" << channels << " " << simd::name(level) << " "
                        << threads;
                }
        }
}

// Throws when a descriptor has no "bind" or holds it as something other than std::string, a char
// pointer included, so a badly built descriptor fails the test as well.
std::vector<std::string> bindsOf(const std::vector<kt::parameter_map_t>& descriptors) {
    std::vector<std::string> binds;
    for (const auto& d : descriptors)
        binds.push_back(boost::any_cast<std::string>(d.at("bind")));
    return binds;
}

// The lists are compared as vectors, so the order of the entries counts as well as their names.
// Two layers are kept alive together to show that changing the algorithm of one does not leak into
// the list of the other.
TEST(LayerSharpen, EachAlgorithmHasItsOwnDescriptorList) {
    const std::vector<std::string> inverse = {"name", "visible", "affect_previous_only", "algorithm", "size"};
    std::vector<std::string> shock = inverse;
    shock.insert(shock.end(), {"edge", "alpha", "sigma"});

    LayerSharpen first(1), second(2);
    EXPECT_EQ(bindsOf(first.getParameterDescriptors()), inverse);

    kt::parameter_map_t parameters = second.getParameters();
    parameters["algorithm"] = std::string("shock_filter");
    // Has to be asked before setParameters: the answer compares the offered algorithm with the one
    // the layer has. Once the same map is applied, the answer turns to false, as checked further
    // down.
    EXPECT_TRUE(second.requireNewDescriptors(parameters));
    second.setParameters(parameters);
    EXPECT_EQ(bindsOf(second.getParameterDescriptors()), shock);
    EXPECT_FALSE(second.requireNewDescriptors(parameters));

    // The first layer still gets the list of its own algorithm, whatever the other built last.
    EXPECT_FALSE(first.requireNewDescriptors(first.getParameters()));
    EXPECT_EQ(bindsOf(first.getParameterDescriptors()), inverse);
    EXPECT_EQ(bindsOf(second.getParameterDescriptors()), shock);

    // Going back is a change as well, so new descriptors are called for again and the three shock
    // entries must disappear.
    parameters["algorithm"] = std::string("inverse_diffusion");
    EXPECT_TRUE(second.requireNewDescriptors(parameters));
    second.setParameters(parameters);
    EXPECT_EQ(bindsOf(second.getParameterDescriptors()), inverse);
}

// The gradient picture as CImg computes it.
CImg<unsigned char> expectedGradient(const CImg<unsigned char>& input, int power) {
    CImgList<float> g = input.get_gradient(nullptr, 3);
    // The power is applied to each derivative and only a square root follows, not the matching
    // root. Derivatives of 3 and 4 give 5 with power 2, but the root of 81 + 256, about 18.4, with
    // power 4. An even power also removes the sign.
    g[0].pow(power);
    g[1].pow(power);
    CImg<float> m = (g[0] + g[1]).get_sqrt();
    // The smallest and largest value are taken over all channels together, so the channels keep
    // their relative strength.
    m.normalize(0, 255);
    // The conversion to bytes cuts the fraction off: 254.9 becomes 254.
    return CImg<unsigned char>(m);
}

// The mode is taken as std::string so that the map holds that type; a char pointer stored directly
// would be another type inside the boost::any.
kt::parameter_map_t gradientParameters(int power, const std::string& mode, bool grayscale) {
    kt::parameter_map_t p;
    p["power"] = power;
    p["mode"] = mode;
    p["grayscale"] = grayscale;
    return p;
}

TEST(LayerGradient, IsTheNormalisedMagnitudeOfCImgsGradient) {
    const auto picture = test::makePicture(160, 90, 4, 2);
    std::vector<unsigned char> depth(160 * 90);
    // A single vertical step from 30 to 220 at column 80, so the depth's edge lies at a known
    // place, away from the details of the picture.
    for (size_t i = 0; i < depth.size(); ++i)
        depth[i] = static_cast<unsigned char>((i % 160) < 80 ? 30 : 220);
    LayerGradient gradient;

    CImg<unsigned char> colour, depthPlane;
    picture->getRGB(colour);
    Image::getGrayscale(160, 90, depth.data(), depthPlane);

    for (int power : {2, 3, 4, 9}) {
        // Odd powers are expected to act as the even number below them: 3 gives 2 and 9 gives 8.
        // An odd power would keep negative derivatives negative, and the sum under the root could
        // fall below zero.
        const int even = power / 2 * 2;
        boost::shared_ptr<Image> result;
        ASSERT_EQ(gradient.getGradient(picture, depth.data(), nullptr,
                                       gradientParameters(power, "color", false), result),
                  0);
        auto expected = boost::make_shared<Image>(160, 90, 3, 0);
        expected->setRGB(expectedGradient(colour, even));
        EXPECT_TRUE(test::sameBytes(*expected, *result)) << "power " << power;
    }

    boost::shared_ptr<Image> result;
    // Asked for in grey but compared with a plain setRGB: for a depth source the two have to give
    // the same bytes.
    ASSERT_EQ(
        gradient.getGradient(picture, depth.data(), nullptr, gradientParameters(2, "depth", true), result),
        0);
    auto expected = boost::make_shared<Image>(160, 90, 3, 0);
    expected->setRGB(expectedGradient(depthPlane, 2));
    EXPECT_TRUE(test::sameBytes(*expected, *result));

    ASSERT_EQ(gradient.getGradient(picture, depth.data(), nullptr,
                                   gradientParameters(2, "color_depth", false), result),
              0);
    CImg<float> sum(expectedGradient(colour, 2));
    CImgList<float> g = depthPlane.get_gradient(nullptr, 3);
    g[0].pow(2);
    g[1].pow(2);
    // The colour magnitude stays in float here. Cutting it to bytes before the sum would lose
    // fractions that the second normalisation can turn into a different byte.
    CImg<float> colourMagnitude = [&] {
        CImgList<float> c = colour.get_gradient(nullptr, 3);
        c[0].pow(2);
        c[1].pow(2);
        CImg<float> m = (c[0] + c[1]).get_sqrt();
        return m.normalize(0, 255);
    }();
    // Both parts reach 255 at their own strongest edge before they are added, so a faint depth
    // edge is not drowned by strong colour. The sum can reach 510 and is scaled again: with sums
    // from 0 to 400, a pixel of 200 + 100 becomes 191.25, then 191.
    colourMagnitude += (g[0] + g[1]).get_sqrt().normalize(0, 255);
    colourMagnitude.normalize(0, 255);
    expected->setRGB(CImg<unsigned char>(colourMagnitude));
    EXPECT_TRUE(test::sameBytes(*expected, *result));
}

// CImg's normalised gradient magnitude of planes, as bytes before the result image takes them; with
// a second source the two normalised magnitudes are summed and normalised again.
CImg<float> cimgMagnitude(const CImg<unsigned char>& input, int power) {
    CImgList<float> g = input.get_gradient(nullptr, 3);
    // A side of one pixel has no derivative, so the list can be shorter than two. With none at all
    // the answer is zeros in the shape and channel count of the input.
    if (g.size() == 0) return CImg<float>(input.width(), input.height(), 1, input.spectrum(), 0.0f);
    CImg<float> m = g[0].pow(power);
    // With a single derivative, g[0] is the one along the side that has more than one pixel, which
    // may be the vertical one.
    if (g.size() == 2) m += g[1].pow(power);
    return m.sqrt().normalize(0, 255);
}

// CImg's bytes of the gradient picture in a mode: the colour's magnitudes, the depth's, or both summed and
// normalised again.
CImg<float> cimgGradient(const CImg<unsigned char>& colour, const CImg<unsigned char>& depth,
                         const std::string& mode, int power) {
    // A mode other than these two is taken as the sum of both sources, so a misspelt mode in a
    // test table would not be noticed here.
    if (mode == "color") return cimgMagnitude(colour, power);
    if (mode == "depth") return cimgMagnitude(depth, power);
    CImg<float> r = cimgMagnitude(colour, power);
    r += cimgMagnitude(depth, power);
    return r.normalize(0, 255);
}

// Every mode, power and shape on one thread and on several gives CImg's bytes.
TEST(LayerGradient, CImgsBytesOnAnyShapeAndThreadCount) {
    struct Shape {
        int width, height, channels;
    } shapes[] = {{400, 203, 3}, {333, 120, 4}, {1, 70, 3}, {90, 1, 3}, {37, 45, 3}};
    struct Mode {
        int power;
        const char* mode;
        bool grayscale;
    } modes[] = {{2, "color", false}, {6, "color", true},        {4, "depth", false},
                 {8, "depth", true},  {2, "color_depth", false}, {10, "color_depth", true}};
    for (const Shape& s : shapes) {
        const auto picture = test::makePicture(s.width, s.height, s.channels, 5);
        std::vector<unsigned char> depth(size_t(s.width) * size_t(s.height));
        // Successive pixels step by 138 modulo 251 (0, 138, 25, 163), so neighbouring depths
        // differ strongly and edges arise all over the picture.
        for (size_t i = 0; i < depth.size(); ++i)
            depth[i] = static_cast<unsigned char>((i * 7919u) % 251u);
        CImg<unsigned char> colour, depthPlane;
        picture->getRGB(colour);
        Image::getGrayscale(s.width, s.height, depth.data(), depthPlane);
        for (const Mode& m : modes) {
            const std::string mode = m.mode;
            const CImg<float> r = cimgGradient(colour, depthPlane, mode, m.power);
            auto expected = boost::make_shared<Image>(s.width, s.height, 3, 0);
            // Both calls receive values already cut to bytes, so grey is formed from whole numbers
            // rather than from the float magnitudes.
            if (m.grayscale)
                expected->setGrayscale(CImg<unsigned char>(r));
            else
                expected->setRGB(CImg<unsigned char>(r));
            for (int threads : {1, 2, 8}) {
                test::ThreadCount count(threads);
                // A new layer for each run, so a result cannot come from anything kept by the run
                // before.
                LayerGradient gradient;
                boost::shared_ptr<Image> result;
                ASSERT_EQ(gradient.getGradient(picture, depth.data(), nullptr,
                                               gradientParameters(m.power, m.mode, m.grayscale), result),
                          0);
                EXPECT_TRUE(test::sameBytes(*expected, *result))
                    << s.width << "x" << s.height << " " << mode << " " << m.power << " " << threads;
            }
        }
    }
}

// Each vector form of the gradient gives CImg's bytes: widths that leave every tail of the lanes, three and
// four channels, a result with and without alpha, one thread and several.
TEST(LayerGradient, EveryVectorFormIsCImgs) {
    struct Mode {
        int power;
        const char* mode;
        bool grayscale;
    } modes[] = {{2, "color", false},
                 {4, "color", true},
                 {6, "color", false},
                 {2, "depth", false},
                 {2, "color_depth", true}};
    for (const auto& [width, height] : vectorShapes())
        for (int channels : {3, 4}) {
            const auto picture = narrowColourPicture(width, height, channels, uint32_t(width));
            std::vector<unsigned char> depth(size_t(width) * size_t(height)), alpha(depth.size());
            for (size_t i = 0; i < depth.size(); ++i) {
                depth[i] = static_cast<unsigned char>((i * 7919u) % 251u);
                // Wraps at 256, as in i = 20 giving 260 - 256 = 4, so the alpha varies without
                // following the depth pattern.
                alpha[i] = static_cast<unsigned char>(i * 13u);
            }
            CImg<unsigned char> colour, depthPlane;
            picture->getRGB(colour);
            Image::getGrayscale(width, height, depth.data(), depthPlane);
            for (const Mode& m : modes) {
                const CImg<unsigned char> r(cimgGradient(colour, depthPlane, m.mode, m.power));
                // The casts give both entries one type, which the braced list needs; a bare
                // nullptr beside a pointer would not compile. Null stands for a result without
                // alpha.
                for (const unsigned char* withAlpha : {static_cast<const unsigned char*>(nullptr),
                                                       static_cast<const unsigned char*>(alpha.data())}) {
                    // Built once for each alpha choice, ahead of the loops over levels and
                    // threads, so all of these runs are held to the same bytes.
                    Image expected(width, height, kt::math::vec4<float>(0.0f, 0.0f, 0.0f, 1.0f), withAlpha);
                    m.grayscale ? expected.setGrayscale(r) : expected.setRGB(r);
                    for (simd::Level level : simd::supportedLevels())
                        for (int threads : {1, 3}) {
                            simd::ScopedLevel cap(level);
                            test::ThreadCount count(threads);
                            LayerGradient gradient;
                            boost::shared_ptr<Image> result;
                            ASSERT_EQ(gradient.getGradient(picture, depth.data(), withAlpha,
                                                           gradientParameters(m.power, m.mode, m.grayscale),
                                                           result),
                                      0);
                            ASSERT_TRUE(test::sameBytes(expected, *result))
                                << width << "x" << height << "x" << channels << " " << m.mode << " "
                                << m.power << (withAlpha ? " alpha " : " ") << simd::name(level) << " "
                                << threads;
                        }
                }
            }
        }
}

// Values beyond a byte's range become bytes held to 0..255 in every form, in the lanes and in the tail
// after them. The layer's own values stay within 0..255 on the colour bytes it keeps.
TEST(LayerGradient, EveryFormHoldsBytesTo0To255) {
    // Covers values far below and just below zero, fractions inside the range, and values just
    // above 255 up to 1e9. The expected bytes cut fractions off rather than rounding: 0.99 becomes
    // 0, 128.5 becomes 128 and 255.9 becomes 255.
    const float values[] = {-70000.0f, -300.0f, -1.0f,  -0.5f,   0.0f,   0.99f,  128.5f,   254.9f,
                            255.0f,    255.9f,  256.0f, 261.22f, 300.0f, 511.0f, 65535.0f, 1e9f};
    const unsigned char held[] = {0, 0, 0, 0, 0, 0, 128, 254, 255, 255, 255, 255, 255, 255, 255, 255};
    // Every width of lanes leaves a tail of at least three bytes, some beyond the range.
    std::vector<float> row(47);
    std::vector<unsigned char> expected(row.size());
    // 7 and 16 share no factor, so each run of 16 entries visits every value once, in the order 0,
    // 7, 14, 5 and on. The 47 entries leave tails of 3, 7 and 15 for four, eight and sixteen
    // lanes.
    for (size_t i = 0; i < row.size(); ++i) {
        row[i] = values[(i * 7) % 16];
        expected[i] = held[(i * 7) % 16];
    }
    for (simd::Level level : simd::supportedLevels()) {
        // The job takes a writable pointer to the values, so each level starts from a fresh copy
        // of the row.
        std::vector<float> in(row);
        // 77 is not among the expected bytes, so a byte that is never written shows up as a
        // difference.
        std::vector<unsigned char> bytes(row.size(), 77);
        // The normalisation from 0..255 leaves the values as they are.
        gradient::normalise(level,
                            gradient::NormaliseJob{in.data(), in.size(), {0.0f, 255.0f}, bytes.data()});
        EXPECT_EQ(bytes, expected) << simd::name(level);
    }
}

TEST(LayerGradient, EdgeCases) {
    LayerGradient gradient;
    boost::shared_ptr<Image> result;

    // A flat picture has no edges: black, and still a result.
    EXPECT_EQ(gradient.getGradient(test::solid(30, 20, 3, 9, 9, 9), nullptr, nullptr,
                                   gradientParameters(2, "color", false), result),
              0);
    EXPECT_TRUE(test::sameBytes(*result, *test::solid(30, 20, 3, 0, 0, 0)));

    // Red next to black: the edge is in the red channel only, grey 255 / 3 with "grayscale".
    auto edge = test::solid(20, 20, 3, 0, 0, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            test::setPixel(*edge, x, y, {255, 0, 0});
    ASSERT_EQ(gradient.getGradient(edge, nullptr, nullptr, gradientParameters(2, "color", false), result), 0);
    // Column 10 is the first red one, right at the step, where the magnitude is greatest and
    // normalises to 255.
    EXPECT_EQ(test::pixelAt(*result, 10, 5), (std::vector<int>{255, 0, 0}));
    ASSERT_EQ(gradient.getGradient(edge, nullptr, nullptr, gradientParameters(2, "color", true), result), 0);
    EXPECT_EQ(test::pixelAt(*result, 10, 5), (std::vector<int>{85, 85, 85}));

    // Alpha bytes become the fourth channel.
    std::vector<unsigned char> alpha(400);
    // The 400 entries match the 20 x 20 picture; the values wrap, so entry 256 is 0 again.
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = static_cast<unsigned char>(i);
    ASSERT_EQ(
        gradient.getGradient(edge, nullptr, alpha.data(), gradientParameters(2, "color", false), result), 0);
    ASSERT_EQ(result->channels, 4);
    for (size_t i = 0; i < alpha.size(); ++i)
        ASSERT_EQ(result->data[i * 4 + 3], alpha[i]);

    // No input selected: 2 and a black picture.
    EXPECT_EQ(gradient.getGradient(edge, nullptr, nullptr, gradientParameters(2, "Color", false), result), 2);
    EXPECT_TRUE(test::sameBytes(*result, *test::solid(20, 20, 3, 0, 0, 0)));
    EXPECT_EQ(gradient.getGradient(edge, nullptr, nullptr, gradientParameters(2, "depth", false), result), 2);
    // Without depth bytes "color_depth" falls back to the colour alone.
    boost::shared_ptr<Image> colourOnly;
    gradient.getGradient(edge, nullptr, nullptr, gradientParameters(2, "color", false), colourOnly);
    EXPECT_EQ(
        gradient.getGradient(edge, nullptr, nullptr, gradientParameters(2, "color_depth", false), result), 0);
    EXPECT_TRUE(test::sameBytes(*colourOnly, *result));

    // A power outside 2..10 from an edited file is held to the range.
    boost::shared_ptr<Image> clamped, expected;
    // -7 is raised to 2 and 400 lowered to 10, so each run must equal the one made with that
    // limit.
    gradient.getGradient(edge, nullptr, nullptr, gradientParameters(-7, "color", false), clamped);
    gradient.getGradient(edge, nullptr, nullptr, gradientParameters(2, "color", false), expected);
    EXPECT_TRUE(test::sameBytes(*expected, *clamped));
    gradient.getGradient(edge, nullptr, nullptr, gradientParameters(400, "color", false), clamped);
    gradient.getGradient(edge, nullptr, nullptr, gradientParameters(10, "color", false), expected);
    EXPECT_TRUE(test::sameBytes(*expected, *clamped));

    // A single pixel has no neighbour in either direction; the call must still report success.
    EXPECT_EQ(gradient.getGradient(test::solid(1, 1, 3, 9, 9, 9), nullptr, nullptr,
                                   gradientParameters(2, "color", false), result),
              0);
}

TEST(LayerGradient, Descriptors) {
    const auto& list = LayerGradient::getParameterDescriptors();
    EXPECT_EQ(bindsOf(list), (std::vector<std::string>{"power", "mode", "grayscale"}));
    EXPECT_EQ(boost::any_cast<int>(list[0].at("default")), 2);
    EXPECT_EQ(boost::any_cast<int>(list[0].at("min")), 2);
    EXPECT_EQ(boost::any_cast<int>(list[0].at("max")), 10);
    // Cast to a const reference, which reads the vector in place; the cast throws unless precisely
    // this vector type was stored.
    const auto& choices =
        boost::any_cast<const std::vector<std::pair<std::string, std::string>>&>(list[1].at("choices"));
    ASSERT_EQ(choices.size(), 3u);
    // A choice is a pair of the text shown and the value stored, and the stored one is what the
    // "mode" parameter takes.
    EXPECT_EQ(choices[2], (std::pair<std::string, std::string>("Color and depth", "color_depth")));
    EXPECT_EQ(boost::any_cast<std::string>(list[1].at("default")), "color");
    EXPECT_EQ(boost::any_cast<bool>(list[2].at("default")), false);
    // The same list object has to come back from a second call, so references handed out earlier
    // stay good.
    EXPECT_EQ(&LayerGradient::getParameterDescriptors(), &list);
}

} // namespace
} // namespace limnex
