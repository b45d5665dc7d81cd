#include "FilterTestSupport.h"

#include "engine/simd/Level.h"
#include "layers/common/kernels/Bytes.h"
#include "layers/common/kernels/Depth.h"
#include "layers/filters/LayerBrightnessContrast.h"
#include "layers/filters/LayerColor.h"
#include "layers/filters/LayerColorTemperatureTint.h"
#include "layers/filters/LayerFog.h"
#include "layers/filters/LayerGammaExposure.h"
#include "layers/filters/LayerHSV.h"
#include "layers/filters/LayerInvert.h"
#include "layers/filters/LayerVignette.h"
#include "params/MathTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>

namespace limnex {
namespace {

using Pixel = std::vector<int>;

struct PixelCase {
    std::vector<std::pair<const char*, boost::any>> parameters;
    Pixel in;
    Pixel out;
};

// Runs the layer with the parameters on a 2 x 40 image of the input pixel (40 rows, so the banded run is
// taken too) and checks every pixel.
template <typename L> void checkPixelCases(const std::vector<PixelCase>& cases) {
    for (const auto& c : cases) {
        L layer(1);
        kt::parameter_map_t parameters = layer.getParameters();
        for (const auto& entry : c.parameters)
            parameters[entry.first] = entry.second;
        layer.setParameters(parameters);
        auto image = test::solid(2, 40, int(c.in.size()), 0, 0, 0);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 2; ++x)
                test::setPixel(*image, x, y, c.in);
        test::runSteps(layer, image);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 2; ++x)
                ASSERT_EQ(test::pixelAt(*image, x, y), c.out) << ::testing::PrintToString(c.in);
    }
}

// Random bytes, so that the operators meet every kind of colour.
boost::shared_ptr<Image> noise(int width, int height, int channels, uint32_t seed) {
    auto image = boost::make_shared<Image>(width, height, channels, 0);
    std::mt19937 random(seed);
    for (size_t i = 0; i < image->byteCount(); ++i)
        image->data[i] = static_cast<unsigned char>(random());
    return image;
}

// Widths that leave every tail after the vector runs (1 to 40 pixels, and around the 64-byte vectors and
// their three-vector period), and one wide enough to run in bands on several threads.
std::vector<int> rowWidths() {
    std::vector<int> widths;
    for (int width = 1; width <= 40; ++width)
        widths.push_back(width);
    for (int width : {63, 64, 65, 85, 86, 127, 128, 129, 191, 192, 193, 1001})
        widths.push_back(width);
    return widths;
}

// The row form of an operator (vector runs, blocks) and its one-pixel form against `reference(f, x, y,
// index)`, which changes pixel `index` of the picture f was made on: every width of rowWidths(), each
// channel count given, every vector form the processor runs.
template <typename F, typename Make, typename Reference>
void expectFormsMatch(Make make, Reference reference, std::vector<int> channelCounts = {3, 4}) {
    test::ThreadCount threads(3);
    for (simd::Level level : simd::supportedLevels()) {
        simd::ScopedLevel cap(level);
        for (int channels : channelCounts)
            for (int width : rowWidths()) {
                const auto picture = noise(width, 41, channels, uint32_t(width * channels));
                auto byRow = test::copyOf(picture), byPixel = test::copyOf(picture);
                auto expected = test::copyOf(picture);
                Filter<F>(width, 41, make(byRow->data, channels)).doWork();
                F f = make(byPixel->data, channels), shape = make(expected->data, channels);
                f.setSize(width, 41);
                shape.setSize(width, 41);
                for (size_t i = 0; i < size_t(width) * 41; ++i) {
                    f(int(i % size_t(width)), int(i / size_t(width)), i);
                    reference(shape, int(i % size_t(width)), int(i / size_t(width)), i);
                }
                ASSERT_TRUE(test::sameBytes(*byRow, *expected))
                    << "rows " << width << " x " << channels << " " << simd::name(level);
                ASSERT_TRUE(test::sameBytes(*byPixel, *expected))
                    << "pixels " << width << " x " << channels << " " << simd::name(level);
            }
    }
}

// The row form against the operator's own one-pixel form.
template <typename F, typename Make> void expectRowsMatchPixels(Make make) {
    expectFormsMatch<F>(make, [](F& f, int x, int y, size_t index) { f(x, y, index); });
}

// Hue, saturation and value as the layer defines them, one pixel at a time with branches: the kernels'
// lanes must give exactly these bytes.
void referenceHsv(unsigned char* rgb, int hue, int saturation, int value) {
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    const int v = std::max(std::max(r, g), b);
    const int d = v - std::min(std::min(r, g), b);
    float h = 0.0f, s = 0.0f;
    if (v != 0) {
        s = 255.0f * float(d) / float(v);
        if (s != 0.0f) {
            if (v == r)
                h = float(g - b) * 43.0f / float(d);
            else if (std::max(r, b) > g)
                h = float(r - g) * 43.0f / float(d) + 171.0f;
            else
                h = float(b - r) * 43.0f / float(d) + 85.0f;
        }
    }
    float hs = std::fmod(h + float(hue), 258.0f);
    if (hs < 0.0f) hs += 258.0f;
    const float ss = std::max(std::min(s + float(saturation), 255.0f), 0.0f);
    const float vs = std::max(std::min(float(v) + float(value), 255.0f), 0.0f);
    if (ss < 1.1920929e-07f) {
        rgb[0] = rgb[1] = rgb[2] = static_cast<unsigned char>(vs);
        return;
    }
    // (255 - term) x value / 256, the term held to 0..255.
    const auto scaled = [vs](int term) {
        return static_cast<unsigned char>(
            uint32_t(int32_t(float(std::min(std::max(255 - term, 0), 255)) * vs)) >> 8);
    };
    const int sector = std::min(int(hs / 43.0f), 5);
    const float f = (hs - 43.0f * float(sector)) * 6.0f;
    const unsigned char p = static_cast<unsigned char>(uint32_t(int32_t((255.0f - ss) * vs)) >> 8);
    const unsigned char q = scaled(int(ss * f) >> 8), t = scaled(int(ss * (255.0f - f)) >> 8);
    const unsigned char vb = static_cast<unsigned char>(vs);
    const unsigned char bySector[6][3] = {{vb, t, p}, {q, vb, p}, {p, vb, t},
                                          {p, q, vb}, {t, p, vb}, {vb, p, q}};
    std::memcpy(rgb, bySector[sector], 3);
}

// The vignette's falloff with the library's cosine, and the scaling of the colour bytes.
void referenceVignette(FilterFunctorVignette& f, int x, int y, size_t index) {
    const float dx = float(x) - f.m_centerX, dy = float(y) - f.m_centerY;
    const float c = std::cos(std::sqrt(dx * dx + dy * dy) / f.m_reach * f.m_power);
    const float falloff = ((c * c) * c) * c;
    unsigned char* pixel = f.m_data + index * size_t(f.m_channels);
    for (int k = 0; k < std::min(f.m_channels, 3); ++k)
        pixel[k] = clampToByte(float(pixel[k]) * falloff);
}

// The fog's blend towards its colour by the curve of the clamped distance.
template <typename Op> void referenceFog(FilterFunctorFog<Op>& f, int, int, size_t index) {
    float t = (sceneDistance(f.m_depth[index], f.m_near, f.m_far) - f.m_start) / f.m_range;
    t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    const float factor = Op::apply(t * f.m_amount);
    unsigned char* pixel = f.m_data + index * size_t(f.m_channels);
    for (int c = 0; c < std::min(f.m_channels, 3); ++c)
        pixel[c] = clampToByte(float(f.m_rgb[c]) * factor + float(pixel[c]) * (1.0f - factor));
}

TEST(PointOperators, TableRowsGiveTheBytesOfTheOnePixelForm) {
    // Three unrelated tables, so a byte looked up in another channel's table or at a neighbouring entry
    // shows; and one table shared by the three channels.
    std::mt19937 random(3);
    unsigned char tables[3][256];
    for (auto& table : tables)
        for (auto& entry : table)
            entry = static_cast<unsigned char>(random());
    for (bool shared : {false, true})
        expectRowsMatchPixels<FilterFunctorChannelTable>([&](unsigned char* data, int channels) {
            FilterFunctorChannelTable f(data, channels);
            for (int c = 0; c < 3; ++c)
                std::memcpy(f.m_table[c], tables[shared ? 0 : c], 256);
            return f;
        });
    expectRowsMatchPixels<FilterFunctorGammaExposure>([](unsigned char* data, int channels) {
        return FilterFunctorGammaExposure(data, channels, 1.8f, 1.2f);
    });
    expectRowsMatchPixels<FilterFunctorColorTemperatureTint>([](unsigned char* data, int channels) {
        return FilterFunctorColorTemperatureTint(data, channels, 20.0f, -10.0f);
    });
}

TEST(PointOperators, AverageSumsAreThoseOfTheOnePixelForm) {
    test::ThreadCount threads(3);
    for (simd::Level level : simd::supportedLevels()) {
        simd::ScopedLevel cap(level);
        for (int channels : {1, 2, 3, 4})
            for (int width : rowWidths()) {
                const auto picture = noise(width, 41, channels, uint32_t(width + channels));
                Filter<FilterFunctorGetAverage> byRow(width, 41,
                                                      FilterFunctorGetAverage(picture->data, channels));
                byRow.doWork();
                FilterFunctorGetAverage byPixel(picture->data, channels);
                for (size_t i = 0; i < size_t(width) * 41; ++i)
                    byPixel(int(i % size_t(width)), int(i / size_t(width)), i);
                ASSERT_EQ(byRow.m_functor.m_sums, byPixel.m_sums)
                    << width << " x " << channels << " " << simd::name(level);
            }
    }
}

TEST(PointOperators, RowFormsGiveTheBytesOfTheOnePixelForm) {
    expectRowsMatchPixels<FilterFunctorColor>([](unsigned char* data, int channels) {
        const unsigned char rgb[3] = {12, 200, 77};
        return FilterFunctorColor(data, channels, rgb);
    });
    for (const auto& shift : std::vector<std::vector<int>>{
             {10, 0, 0}, {-255, 0, 0}, {255, 40, -40}, {0, -255, 3}, {-43, 255, 255}, {129, 7, -255}})
        expectFormsMatch<FilterFunctorHSV>(
            [&](unsigned char* data, int channels) {
                return FilterFunctorHSV(data, channels, shift[0], shift[1], shift[2]);
            },
            [](FilterFunctorHSV& f, int, int, size_t index) {
                referenceHsv(f.m_data + index * size_t(f.m_channels), f.m_hue, f.m_saturation, f.m_value);
            });
}

TEST(PointOperators, VignetteRowsGiveTheBytesOfTheOnePixelForm) {
    for (const auto& shape :
         std::vector<std::pair<float, float>>{{1.0f, 0.8f}, {1.0f, 2.0f}, {5.0f, 0.1f}, {1.3f, 1.7f}})
        expectFormsMatch<FilterFunctorVignette>(
            [&](unsigned char* data, int channels) {
                return FilterFunctorVignette(data, channels, shape.first, shape.second);
            },
            referenceVignette, {1, 2, 3, 4, 5});
    // A full-size picture: every distance from the centre a view has, and white, where every factor shows.
    const auto picture = noise(1920, 1080, 3, 5);
    std::memset(picture->data, 255, picture->byteCount() / 2);
    auto byRow = test::copyOf(picture), byPixel = test::copyOf(picture);
    Filter<FilterFunctorVignette>(1920, 1080, FilterFunctorVignette(byRow->data, 3, 1.0f, 2.0f)).doWork();
    FilterFunctorVignette f(byPixel->data, 3, 1.0f, 2.0f);
    f.setSize(1920, 1080);
    for (size_t i = 0; i < byPixel->pixelCount(); ++i)
        referenceVignette(f, int(i % 1920), int(i / 1920), i);
    EXPECT_TRUE(test::sameBytes(*byRow, *byPixel));
}

TEST(PointOperators, FogRowsGiveTheBytesOfTheOnePixelForm) {
    // Depths across the whole range and beyond it: the near and far planes, the background, values that
    // give an infinite or NaN distance, and a NaN depth.
    const std::vector<int> widths = rowWidths();
    std::vector<float> depth(size_t(*std::max_element(widths.begin(), widths.end())) * 41);
    std::mt19937 random(11);
    for (auto& d : depth)
        d = std::uniform_real_distribution<float>(-0.2f, 1.2f)(random);
    const float special[] = {0.0f, 1.0f, 0.5f, -1.0f, 2.0f, std::nanf(""), INFINITY, -INFINITY, 0.999f};
    for (size_t i = 0; i < depth.size(); i += 7)
        depth[i] = special[(i / 7) % 9];
    const unsigned char rgb[3] = {250, 128, 3};
    struct Shape {
        float nearPlane, farPlane, start, end, amount;
    };
    // The parallel projection (near = far gives no finite distance), a range past the far plane, and an
    // amount that pushes the factor far above 1.
    for (const Shape& s : std::vector<Shape>{{1.0f, 100.0f, 2.0f, 60.0f, 0.5f},
                                             {0.1f, 1000.0f, 0.0f, 5000.0f, 1.0f},
                                             {5.0f, 5.0f, 1.0f, 2.0f, 0.7f},
                                             {1.0f, 50.0f, 10.0f, 10.0f, 1e6f}}) {
        const auto each = [&](auto curve) {
            using Fog = FilterFunctorFog<decltype(curve)>;
            expectFormsMatch<Fog>(
                [&](unsigned char* data, int channels) {
                    return Fog(data, channels, depth.data(), s.nearPlane, s.farPlane, s.start, s.end,
                               s.amount, rgb);
                },
                referenceFog<decltype(curve)>, {1, 2, 3, 4, 5});
        };
        each(FogOperatorLinear());
        each(FogOperatorQuadratic());
        each(FogOperatorCubic());
    }
}

TEST(LayerInvert, ComplementsColourBytesAndKeepsAlpha) {
    checkPixelCases<LayerInvert>({
        {{}, {0, 0, 0}, {255, 255, 255}},
        {{}, {100, 0, 255}, {155, 255, 0}},
        {{}, {100, 20, 30, 255}, {155, 235, 225, 255}},
        {{}, {1, 2, 3, 0}, {254, 253, 252, 0}},
    });
}

TEST(LayerInvert, TwiceGivesBackTheImage) {
    const auto picture = test::makePicture(90, 60, 4);
    auto image = test::copyOf(picture);
    LayerInvert layer(1);
    test::runSteps(layer, image);
    EXPECT_FALSE(test::sameBytes(*picture, *image));
    test::runSteps(layer, image);
    EXPECT_TRUE(test::sameBytes(*picture, *image));
}

TEST(LayerColor, FillsTheColourBytes) {
    checkPixelCases<LayerColor>({
        {{}, {10, 20, 30}, {255, 255, 255}},
        {{{"color", kt::math::vec4<float>(0.5f, 0.25f, 1.0f, 0.0f)}}, {10, 20, 30, 40}, {127, 63, 255, 40}},
        {{{"color", kt::math::vec4<float>(-0.5f, 2.0f, 0.0f, 1.0f)}}, {10, 20, 30}, {0, 255, 0}},
        // A colour stored as another type is not converted: the fill is white.
        {{{"color", std::string("red")}}, {10, 20, 30}, {255, 255, 255}},
    });
}

TEST(LayerColor, RefusesAnImageWithoutColourChannelsAndClearsTheErrorAfterwards) {
    LayerColor layer(1);
    auto grey = boost::make_shared<Image>(4, 4, 2, 9);
    int steps = 0;
    EXPECT_EQ(layer.process(grey, 0, steps), 2);
    EXPECT_EQ(layer.m_errorMessage, "Invalid image format");
    EXPECT_EQ(grey->data[0], 9);
    auto image = test::solid(4, 4, 3, 1, 2, 3);
    EXPECT_EQ(layer.process(image, 0, steps), 1);
    EXPECT_TRUE(layer.m_errorMessage.empty());
}

TEST(LayerColorTemperatureTint, AddsFixedOffsets) {
    checkPixelCases<LayerColorTemperatureTint>({
        {{{"temperature", 100.0f}}, {200, 100, 50}, {255, 100, 0}},
        {{{"tint", -100.0f}}, {200, 100, 50}, {200, 0, 50}},
        {{{"temperature", 0.5f}}, {200, 100, 50}, {200, 100, 49}},
        {{{"temperature", 0.5f}}, {7, 8, 0}, {7, 8, 0}},
        {{{"temperature", -20.0f}, {"tint", 20.0f}}, {10, 240, 250, 77}, {0, 255, 255, 77}},
    });
}

TEST(LayerGammaExposure, AppliesThePowerToTheNormalisedValue) {
    checkPixelCases<LayerGammaExposure>({
        {{{"gamma", 1.0f}, {"exposure", 2.0f}}, {100, 200, 0}, {200, 255, 0}},
        // 255 x (10 / 255)^2 = 0.39, 255 x (128 / 255)^2 = 64.25
        {{{"gamma", 2.0f}, {"exposure", 1.0f}}, {10, 128, 255}, {0, 64, 255}},
        // 255 x sqrt(64 / 255) = 127.75
        {{{"gamma", 0.5f}, {"exposure", 1.0f}}, {64, 0, 255}, {127, 0, 255}},
        {{{"exposure", 0.0f}}, {64, 128, 255, 200}, {0, 0, 0, 200}},
    });
}

TEST(LayerGammaExposure, MissingParametersTurnColoursBlack) {
    LayerGammaExposure layer(1);
    layer.setParameters(kt::parameter_map_t());
    auto image = test::makePicture(20, 10, 4);
    const auto before = test::copyOf(image);
    test::runSteps(layer, image);
    for (size_t i = 0; i < image->pixelCount(); ++i) {
        ASSERT_EQ(test::pixelAt(*image, int(i % 20), int(i / 20)), (Pixel{0, 0, 0, before->data[i * 4 + 3]}));
    }
}

TEST(LayerBrightnessContrast, ScalesAroundTheChannelAverage) {
    LayerBrightnessContrast layer(1);
    auto image = test::solid(2, 50, 4, 0, 0, 0);
    for (int y = 0; y < 50; ++y) {
        test::setPixel(*image, 0, y, {100, 0, 10, 0});
        test::setPixel(*image, 1, y, {200, 0, 21, 255});
    }
    kt::parameter_map_t parameters = layer.getParameters();
    parameters["contrast"] = 2.0f;
    layer.setParameters(parameters);
    test::runSteps(layer, image);
    // Averages: red 150, green 0, blue 15 (15.5 truncated); alpha takes part but is not changed.
    EXPECT_EQ(test::pixelAt(*image, 0, 7), (Pixel{50, 0, 5, 0}));
    EXPECT_EQ(test::pixelAt(*image, 1, 7), (Pixel{250, 0, 27, 255}));
}

TEST(LayerBrightnessContrast, ContrastZeroGivesTheExactAverageColour) {
    checkPixelCases<LayerBrightnessContrast>({
        // A uniform image's average is its own value, never one less through rounding.
        {{{"contrast", 0.0f}}, {100, 7, 255}, {100, 7, 255}},
        {{{"brightness", 255.0f}}, {0, 100, 200}, {255, 255, 255}},
        {{{"brightness", -255.0f}}, {0, 100, 255}, {0, 0, 0}},
        {{{"brightness", 10.0f}, {"contrast", 3.0f}}, {0, 100, 200, 9}, {10, 110, 210, 9}},
    });
}

TEST(LayerHSV, ShiftsHueSaturationAndValue) {
    checkPixelCases<LayerHSV>({
        {{{"v", 10}}, {128, 128, 128}, {138, 138, 138}},
        {{{"s", -255}}, {200, 100, 50}, {200, 200, 200}},
        {{{"v", 255}}, {200, 100, 50}, {255, 128, 63}},
        {{{"v", -255}}, {200, 100, 50}, {0, 0, 0}},
        {{{"v", 1}}, {200, 100, 50, 33}, {201, 101, 50, 33}},
        {{{"h", 86}}, {255, 0, 0}, {0, 255, 0}},
        // The hue wraps: red turned back by one sector is magenta, not red held at the end of the scale.
        {{{"h", -43}}, {255, 0, 0}, {255, 0, 254}},
        {{{"h", 255}}, {200, 100, 50}, {200, 90, 49}},
        {{{"s", 10}}, {255, 0, 128}, {255, 0, 127}},
        // A colour at the end of a sector keeps its hue instead of wrapping to the far end of the byte range.
        {{{"v", -1}}, {0, 255, 5}, {0, 254, 0}},
    });
}

TEST(LayerHSV, ZeroShiftsLeaveEveryPixelUnchanged) {
    checkPixelCases<LayerHSV>({
        {{}, {200, 100, 50}, {200, 100, 50}},
        {{}, {0, 255, 0}, {0, 255, 0}},
        {{}, {255, 0, 128, 1}, {255, 0, 128, 1}},
    });
}

TEST(LayerVignette, DarkensTowardsTheEdges) {
    auto image = test::solid(1920, 1080, 3, 255, 255, 255);
    LayerVignette layer(1);
    test::runSteps(layer, image);
    EXPECT_EQ(test::pixelAt(*image, 960, 540), (Pixel{255, 255, 255}));
    // (0, 0) lies at the reach: cos(0.8)^4 = 0.236.
    EXPECT_EQ(test::pixelAt(*image, 0, 0), (Pixel{60, 60, 60}));
    EXPECT_LT(test::pixelAt(*image, 0, 540)[0], test::pixelAt(*image, 960, 0)[0]);
    EXPECT_LT(test::pixelAt(*image, 0, 0)[0], test::pixelAt(*image, 0, 540)[0]);

    auto wide = test::solid(1920, 1080, 3, 255, 255, 255);
    kt::parameter_map_t parameters = layer.getParameters();
    parameters["r"] = 5.0f;
    layer.setParameters(parameters);
    test::runSteps(layer, wide);
    // cos(0.16)^4 = 0.9499
    EXPECT_EQ(test::pixelAt(*wide, 0, 0), (Pixel{242, 242, 242}));
}

TEST(LayerVignette, MirroredRowsGiveTheBytesOfTheOnePixelForm) {
    // Odd and even sides (the centre on a pixel or between two), the smallest images and a full view,
    // on one and several threads.
    const std::vector<std::pair<int, int>> sizes = {{2, 2}, {3, 2},   {2, 3},   {1, 9},    {9, 1},
                                                    {1, 1}, {37, 80}, {80, 41}, {101, 99}, {1920, 1080}};
    for (const auto& size : sizes)
        for (int channels : {3, 4})
            for (int threads : {1, 3}) {
                test::ThreadCount count(threads);
                const auto picture =
                    noise(size.first, size.second, channels, uint32_t(size.first + channels));
                auto byLayer = test::copyOf(picture), byPixel = test::copyOf(picture);
                auto again = test::copyOf(picture);
                LayerVignette layer(1);
                kt::parameter_map_t parameters = layer.getParameters();
                parameters["p"] = 1.7f;
                layer.setParameters(parameters);
                test::runSteps(layer, byLayer);
                // The second run takes the falloff the first one kept.
                test::runSteps(layer, again);
                FilterFunctorVignette f(byPixel->data, channels, 1.0f, 1.7f);
                f.setSize(size.first, size.second);
                for (size_t i = 0; i < byPixel->pixelCount(); ++i)
                    f(int(i % size_t(size.first)), int(i / size_t(size.first)), i);
                EXPECT_TRUE(test::sameBytes(*byPixel, *byLayer))
                    << size.first << " x " << size.second << " x " << channels << ", " << threads
                    << " threads";
                EXPECT_TRUE(test::sameBytes(*byPixel, *again))
                    << size.first << " x " << size.second << " x " << channels << ", " << threads
                    << " threads, again";
            }
}

TEST(LayerVignette, ANewShapeOrSizeIsNotTakenFromTheFalloffKeptBefore) {
    // One layer through a run of shapes and sizes, each against a layer that never ran before.
    const std::vector<std::tuple<int, int, float, float>> runs = {{80, 41, 1.0f, 1.7f}, {80, 41, 1.0f, 0.9f},
                                                                  {80, 41, 2.5f, 0.9f}, {41, 80, 2.5f, 0.9f},
                                                                  {81, 41, 2.5f, 0.9f}, {80, 41, 1.0f, 1.7f}};
    LayerVignette layer(1);
    for (const auto& [width, height, radius, power] : runs) {
        const auto picture = noise(width, height, 3, 7);
        auto reused = test::copyOf(picture), fresh = test::copyOf(picture);
        kt::parameter_map_t parameters = layer.getParameters();
        parameters["r"] = radius;
        parameters["p"] = power;
        layer.setParameters(parameters);
        test::runSteps(layer, reused);
        LayerVignette first(2);
        first.setParameters(parameters);
        test::runSteps(first, fresh);
        EXPECT_TRUE(test::sameBytes(*fresh, *reused))
            << width << " x " << height << " " << radius << " " << power;
    }
}

TEST(LayerVignette, ARadiusBelowTheRangeFromAFileIsClamped) {
    LayerVignette layer(1), reference(1);
    kt::parameter_map_t parameters = layer.getParameters();
    parameters["r"] = -3.0f;
    layer.setParameters(parameters);
    parameters["r"] = 1.0f;
    reference.setParameters(parameters);
    auto image = test::makePicture(64, 48, 3), expected = test::copyOf(image);
    test::runSteps(layer, image);
    test::runSteps(reference, expected);
    EXPECT_TRUE(test::sameBytes(*image, *expected));
}

} // namespace
} // namespace limnex
