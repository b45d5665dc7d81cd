/*
 * Tests stroke generation from its parts up to whole pictures. Settings go into a
 * LayerSketchSharedData, whose precompute() derives the scan order, brightness levels, blurred
 * guide and flags. generateSketchBand() then reads that state, marks m_flags as it goes and hands
 * finished lines to a callback; evaluateSerially() collects them there and paints band by band. A
 * changed setting must therefore come before precompute(), and planted flags after it.
 */
#include "layers/sketch/LayerSketchSharedData.h"
#include "layers/sketch/SketchPaintThreads.h"
#include "layers/sketch/SketchRandom.h"
#include "layers/sketch/SketchStrokes.h"

#include "SketchTestImages.h"

#define cimg_display 0
#include <CImg.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

using namespace limnex;
using sketchtest::Picture;

namespace {

struct Evaluation {
    std::vector<boost::shared_ptr<LayerSketchLine>> lines;
    Picture result{1, 1};
};

// All nine bands, generated and then painted on the calling thread, keeping every line.
Evaluation evaluateSerially(Picture source, const SketchStrokeParameters& settings) {
    Evaluation e;
    // Copied before pixels() is taken, because assigning a larger picture can reallocate the
    // bytes.
    e.result = source;
    LayerSketchSharedData shared(source.pixels(), e.result.pixels());
    // Assigns only the settings base class and leaves what the constructor set up for the images
    // alone.
    static_cast<SketchStrokeParameters&>(shared) = settings;
    shared.precompute();
    SketchPaintScratch scratch;
    for (int band = 0; band < kSketchBands; ++band) {
        const size_t first = e.lines.size();
        generateSketchBand(shared, band, shared.m_random, [&](boost::shared_ptr<LayerSketchLine>&& line) {
            e.lines.push_back(std::move(line));
            return true;
        });
        for (size_t i = first; i < e.lines.size(); ++i)
            paintSketchLine(*e.lines[i], shared, scratch);
    }
    return e;
}

// Compares floats exactly, since repeated runs must agree without tolerance. Equal colour counts
// are checked first, so the loop may index b by a's size.
bool sameLine(const LayerSketchLine& a, const LayerSketchLine& b) {
    if (a.m_start.x != b.m_start.x || a.m_start.y != b.m_start.y || a.m_end.x != b.m_end.x ||
        a.m_end.y != b.m_end.y || a.m_startRadius != b.m_startRadius || a.m_endRadius != b.m_endRadius ||
        a.m_colors.size() != b.m_colors.size())
        return false;
    for (size_t i = 0; i < a.m_colors.size(); ++i)
        if (a.m_colors[i].t != b.m_colors[i].t || a.m_colors[i].color.r != b.m_colors[i].color.r ||
            a.m_colors[i].color.g != b.m_colors[i].color.g || a.m_colors[i].color.b != b.m_colors[i].color.b)
            return false;
    return true;
}

} // namespace

#ifdef __GLIBC__
// rand() differs between C libraries, hence the glibc guard. Both sides are drawn in step, so one
// draw too many or too few would shift everything after it.
TEST(SketchRandom, DrawsWhatTheCLibraryDrawsFromTheSameSeed) {
    srand(610);
    SketchRandom random(610);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(random.next(), rand()) << "draw " << i;
    ASSERT_EQ(RAND_MAX, SketchRandom::kMax);
}
#endif

// The draws in between move the generator on, so that the first value has to come back through
// seed(). Exactly 1 is a permitted result of uniform().
TEST(SketchRandom, ReseedingRestartsTheSequenceAndDrawsStayInRange) {
    SketchRandom random(610);
    const int32_t first = random.next();
    for (int i = 0; i < 1000; ++i) {
        const float u = random.uniform();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    random.seed(610);
    EXPECT_EQ(random.next(), first);
    SketchFillRandom fill(3, 7);
    for (int i = 0; i < 1000; ++i) {
        const float u = fill.uniform();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
}

// Both ends of a range are inclusive. Going up, the end argument is one past the axis; bands start
// 11 apart and the last one takes the remainder, 88 to 99. Going down, the end argument is
// position 0 itself, and neighbours such as 99 to 88 and 88 to 77 share a position.
TEST(SketchBands, NineBandsOfAHundredPositions) {
    // (start, end, step, band) -> first and last position
    const std::vector<std::tuple<int, int, int, int, int, int>> cases = {
        {0, 100, 1, 0, 0, 10},  {0, 100, 1, 1, 11, 21}, {0, 100, 1, 7, 77, 87}, {0, 100, 1, 8, 88, 99},
        {99, 0, -1, 0, 99, 88}, {99, 0, -1, 1, 88, 77}, {99, 0, -1, 7, 22, 11}, {99, 0, -1, 8, 11, 0},
    };
    for (const auto& [start, end, step, band, first, last] : cases) {
        const SketchBandRange r = sketchBandRange(start, end, step, band);
        ASSERT_FALSE(r.empty) << start << " " << band;
        EXPECT_EQ(r.first, first) << start << " band " << band;
        EXPECT_EQ(r.last, last) << start << " band " << band;
        EXPECT_EQ(r.step, step);
    }
}

TEST(SketchBands, ShortAxesAreCutBackToTheImageAndStillCovered) {
    for (int n = 1; n <= 40; ++n) {
        for (int step : {1, -1}) {
            const int start = step > 0 ? 0 : n - 1, end = step > 0 ? n : 0;
            std::vector<int> seen(size_t(n), 0);
            for (int band = 0; band < kSketchBands; ++band) {
                const SketchBandRange r = sketchBandRange(start, end, step, band);
                if (r.empty) continue;
                // The exit test follows the visit because r.last is inclusive and the step may be
                // negative. Should r.last be stepped over, the asserts on p end the test instead
                // of letting it loop on.
                for (int p = r.first;; p += r.step) {
                    ASSERT_GE(p, 0) << n;
                    ASSERT_LT(p, n) << n;
                    ++seen[size_t(p)];
                    if (p == r.last) break;
                }
            }
            // At least once, not exactly once: on a descending axis neighbouring bands can share
            // their border position.
            for (int p = 0; p < n; ++p)
                EXPECT_GE(seen[size_t(p)], 1) << "axis " << n << " step " << step << " position " << p;
        }
    }
}

// The offsets are lopsided: radius 2 includes -2 but not +2 on either axis. Radius 0 still gives
// one offset, a negative radius none.
TEST(SketchDisc, OffsetsStopOneShortOfTheRadius) {
    auto has = [](const std::vector<SketchDiscOffset>& disc, int dx, int dy) {
        for (const SketchDiscOffset& o : disc)
            if (o.dx == dx && o.dy == dy) return true;
        return false;
    };
    const auto disc = sketchDiscOffsets(2, 2.0f);
    EXPECT_TRUE(has(disc, -2, 0));
    EXPECT_TRUE(has(disc, 0, -2));
    EXPECT_FALSE(has(disc, 2, 0));
    EXPECT_FALSE(has(disc, 0, 2));
    EXPECT_EQ(disc.front().dy, -2); // rows first, from the lowest
    EXPECT_EQ(sketchDiscOffsets(0, 0.0f).size(), 1u);
    EXPECT_TRUE(sketchDiscOffsets(-1, -1.0f).empty());
    // The same integer radius from a smaller spacing gives a smaller disc: the walk keeps the first one.
    EXPECT_LT(sketchDiscOffsets(3, 2.4f).size(), sketchDiscOffsets(3, 2.9f).size());
}

// From (1, 1) to (4, 5) is a step of (3, 4), hence length 5 and direction (0.6, 0.8).
TEST(SketchSegment, LineEquationGivesTheDistanceFromTheLine) {
    kt::geometry::Segment2D s({1.0f, 1.0f}, {4.0f, 5.0f});
    EXPECT_FLOAT_EQ(s.m_length, 5.0f);
    EXPECT_FLOAT_EQ(s.m_direction.x, 0.6f);
    EXPECT_FLOAT_EQ(s.m_direction.y, 0.8f);
    EXPECT_NEAR(s.lineDistance(1.0f, 1.0f), 0.0f, 1e-6f);
    // (0.8, -0.6) is a unit normal of the segment; two of them from the start lead to (2.6, -0.2).
    EXPECT_NEAR(s.lineDistance(1.0f + 0.8f * 2.0f, 1.0f - 0.6f * 2.0f), 2.0f, 1e-5f);
    kt::geometry::Segment2D point({2.0f, 2.0f}, {2.0f, 2.0f});
    EXPECT_EQ(point.m_length, 0.0f);
}

TEST(SketchLine, DependsWhenTheStrokesCanShareAPixel) {
    auto line = [](float x0, float y0, float x1, float y1, float radius) {
        LayerSketchLine l;
        l.set({x0, y0}, {x1, y1});
        l.m_startRadius = l.m_endRadius = l.m_maxRadius = radius;
        return l;
    };
    struct Case {
        const char* what;
        LayerSketchLine a, b;
        bool depends;
    };
    const std::vector<Case> cases = {
        {"parallel, 10 px apart, radii 3", line(0, 0, 50, 0, 3), line(0, 10, 50, 10, 3), false},
        {"parallel, 2 px apart, radii 3", line(0, 0, 50, 0, 3), line(0, 2, 50, 2, 3), true},
        {"crossing far from their ends", line(0, 0, 100, 100, 1), line(0, 100, 100, 0, 1), true},
        {"in line, far apart", line(0, 0, 10, 0, 1), line(30, 0, 40, 0, 1), false},
        {"in line, touching by the pixel rounding", line(0, 0, 10, 0, 1), line(14, 0, 40, 0, 1), true},
        {"a long one passing a short one's middle", line(0, 5, 100, 5, 1), line(50, 0, 50, 3, 1), true},
        {"a point next to a stroke", line(20, 20, 20, 20, 2), line(0, 24, 40, 24, 1), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.depends(c.b), c.depends) << c.what;
        EXPECT_EQ(c.b.depends(c.a), c.depends) << c.what << " (swapped)";
    }
}

// Along the strokes the scan runs the way they point: at 0 degrees x rises from 0, at 180 it falls
// from 19, at 90 y rises from 0 and at 270 it falls from 9.
TEST(SketchSharedData, DirectionGivesTheScanOrder) {
    Picture p(20, 10, 3, 50);
    Picture t = p;
    struct Case {
        float direction;
        bool vertical;
        int xStart, xStep, yStart, yStep;
    };
    for (const Case& c :
         {Case{45, false, 0, 1, 0, 1}, Case{90, true, 19, -1, 0, 1}, Case{0, false, 0, 1, 9, -1},
          Case{180, false, 19, -1, 9, -1}, Case{270, true, 0, 1, 9, -1}}) {
        LayerSketchSharedData sd(p.pixels(), t.pixels());
        sd.m_direction = c.direction;
        sd.m_maxBrightness = 1;
        sd.precompute();
        EXPECT_EQ(sd.m_vertical, c.vertical) << c.direction;
        EXPECT_EQ(sd.m_xStart, c.xStart) << c.direction;
        EXPECT_EQ(sd.m_xStep, c.xStep) << c.direction;
        EXPECT_EQ(sd.m_yStart, c.yStart) << c.direction;
        EXPECT_EQ(sd.m_yStep, c.yStep) << c.direction;
        if (c.direction == 45) {
            EXPECT_EQ(sd.m_sin, sd.m_cos);
            EXPECT_FLOAT_EQ(sd.m_sin, 0.70710677f);
        }
        if (c.direction == 90) {
            // In float a quarter turn has a cosine just below zero, not zero, which agrees with x
            // running down from 19 at this angle.
            EXPECT_FLOAT_EQ(sd.m_cos, -4.371139e-8f);
        }
    }
}

TEST(SketchSharedData, BrightnessLevels) {
    struct Case {
        const char* what;
        int grey;
        float maxBrightness;
        int maxLevel, low, high;
    };
    for (const Case& c : {Case{"uniform grey 100", 100, 1.0f, 255, 0, 100},
                          Case{"black: an empty range becomes the whole range", 0, 1.0f, 255, 0, 255},
                          Case{"grey 200 under a limit of one half", 200, 0.5f, 127, 0, 127},
                          Case{"limit above one saturates", 100, 3.0f, 255, 0, 100}}) {
        Picture p(8, 6, 3, (unsigned char)c.grey);
        Picture t = p;
        LayerSketchSharedData sd(p.pixels(), t.pixels());
        sd.m_maxBrightness = c.maxBrightness;
        sd.precompute();
        EXPECT_EQ(sd.m_maxBrightnessLevel, c.maxLevel) << c.what;
        EXPECT_EQ(sd.m_lowLevel, c.low) << c.what;
        EXPECT_EQ(sd.m_highLevel, c.high) << c.what;
    }
}

TEST(SketchSharedData, LevelsSaturateInsteadOfWrapping) {
    Picture p(2, 2), t(2, 2);
    LayerSketchSharedData sd(p.pixels(), t.pixels());
    sd.m_maxBrightnessLevel = 255;
    // Taken modulo 256 the variance 300 would count as 44 and give 144.
    sd.setLevels(100.0, 300.0);
    EXPECT_EQ(sd.m_highLevel, 255);
    sd.setLevels(200.0, 1000.0);
    EXPECT_EQ(sd.m_highLevel, 255);
    sd.m_maxBrightnessLevel = 127;
    sd.setLevels(200.0, 1000.0);
    EXPECT_EQ(sd.m_highLevel, 127);
    // Each argument is truncated before the sum: 60 + 20 = 80, where truncating 81.4 would give
    // 81.
    sd.setLevels(60.5, 20.9);
    EXPECT_EQ(sd.m_highLevel, 80);
}

TEST(SketchSharedData, GuideIsTheSourceBlurredExactlyAsCImgBlurs) {
    Picture p = sketchtest::texture(97, 61);
    for (float sigma : {0.0f, 0.05f, 0.7f, 2.5f, 9.7f, 150.0f}) {
        Picture t = p;
        LayerSketchSharedData sd(p.pixels(), t.pixels());
        sd.m_detailSize = sigma;
        sd.m_maxBrightness = 1;
        sd.precompute();
        // CImg keeps each channel as a separate plane, so comparing raw buffers also fixes a
        // planar layout for m_guide.
        cimg_library::CImg<unsigned char> expected(97, 61, 1, 3);
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 97; ++x)
                for (int c = 0; c < 3; ++c)
                    expected(x, y, 0, c) = p.at(x, y)[c];
        // Up to float epsilon the guide must be the plain source. The 1 repeats edge pixels beyond
        // the border, and false selects CImg's recursive Deriche filter.
        if (sigma > 1.1920929e-7f) expected.blur(sigma, 1, false);
        ASSERT_EQ(0, std::memcmp(expected.data(), sd.m_guide.data(), sd.m_guide.size())) << "sigma " << sigma;
    }
}

TEST(SketchSharedData, RejectsImagesOfDifferentSizes) {
    Picture a(4, 4), b(4, 5), empty(0, 0);
    EXPECT_THROW(LayerSketchSharedData(a.pixels(), b.pixels()), std::invalid_argument);
    EXPECT_THROW(LayerSketchSharedData(empty.pixels(), empty.pixels()), std::invalid_argument);
}

// Pixel (3, 3) is the only one left free, so it is the one possible seed, and the rest of its disc
// is blocked. No line may come of it, yet its flag must end as kSeedUsed with no other bit set.
TEST(SketchGeneration, ASeedWhoseFirstDiscIsCoveredIsDiscardedAndStaysUsed) {
    Picture p(6, 6, 3, 90), t = p;
    LayerSketchSharedData sd(p.pixels(), t.pixels());
    sd.m_minDistance = sd.m_maxDistance = 1.5f;
    sd.m_maxLength = 10;
    sd.m_maxBrightness = 1;
    sd.m_maxColorVariation = 1;
    sd.precompute();
    std::fill(sd.m_flags.begin(), sd.m_flags.end(), (unsigned char)LayerSketchSharedData::kBlocked);
    sd.m_flags[3 * 6 + 3] = 0;
    int lines = 0;
    for (int band = 0; band < kSketchBands; ++band)
        lines += generateSketchBand(sd, band, sd.m_random,
                                    [](boost::shared_ptr<LayerSketchLine>&&) { return true; });
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(sd.m_flags[3 * 6 + 3], LayerSketchSharedData::kSeedUsed);
}

TEST(SketchGeneration, ColourChangeEndsTheWalkAndShortStrokesAreDropped) {
    // Direction 0: strokes run along rows, the first seed is the top-left pixel (last row, first column);
    // the colour changes five columns on.
    Picture p(12, 3, 3, 40);
    for (int y = 0; y < 3; ++y)
        for (int x = 5; x < 12; ++x)
            p.set(x, y, 240, 240, 240);
    // The colour jumps by 200 / 255 = 0.78 against a permitted 0.2, so the walk stops at x = 5,
    // the first column of the other grey. The stroke is then 5 long, which passes a minimum of 2
    // and fails one of 6.
    for (float minLength : {2.0f, 6.0f}) {
        Picture t = p;
        LayerSketchSharedData sd(p.pixels(), t.pixels());
        sd.m_minDistance = sd.m_maxDistance = 5.0f;
        sd.m_maxLength = 100;
        sd.m_minLength = minLength;
        sd.m_maxColorVariation = 0.2f;
        sd.m_maxBrightness = 1;
        sd.m_startRadius = sd.m_endRadius = 1;
        sd.precompute();
        std::vector<boost::shared_ptr<LayerSketchLine>> lines;
        generateSketchBand(sd, 0, sd.m_random, [&](boost::shared_ptr<LayerSketchLine>&& l) {
            lines.push_back(l);
            return true;
        });
        if (minLength > 5.0f) {
            EXPECT_TRUE(lines.empty()) << "a 5 px stroke under a 6 px minimum is dropped";
        } else {
            ASSERT_FALSE(lines.empty());
            const LayerSketchLine& l = *lines.front();
            EXPECT_EQ(l.m_start.x, 0.0f);
            EXPECT_EQ(l.m_start.y, 2.0f);
            EXPECT_EQ(l.m_end.x, 5.0f);
            EXPECT_EQ(l.m_end.y, 2.0f);
            ASSERT_EQ(l.m_colors.size(), 1u);
            EXPECT_FLOAT_EQ(l.m_colors[0].color.r, 40.0f / 255.0f);
        }
    }
}

// Vertical strokes are seeded along y, so a band is a range of rows. Only the start has to lie in
// it; the end may run on past it.
TEST(SketchGeneration, VerticalStrokesWithoutVariance) {
    Picture p = sketchtest::texture(60, 80), t = p;
    LayerSketchSharedData sd(p.pixels(), t.pixels());
    sketchtest::pencilDefaults(sd, 60, 80);
    sd.m_direction = 90;
    sd.m_directionVariance = 0;
    sd.precompute();
    std::vector<boost::shared_ptr<LayerSketchLine>> lines;
    generateSketchBand(sd, 0, sd.m_random, [&](boost::shared_ptr<LayerSketchLine>&& l) {
        lines.push_back(l);
        return true;
    });
    ASSERT_FALSE(lines.empty());
    const SketchBandRange band = sketchBandRange(0, 80, 1, 0);
    for (const auto& l : lines) {
        // A tolerance is needed because the cosine at 90 degrees is not quite zero, so x can drift
        // slightly.
        EXPECT_NEAR(l->m_start.x, l->m_end.x, 1e-3f);
        EXPECT_GT(l->m_end.y, l->m_start.y);
        EXPECT_GE(l->m_start.y, float(band.first));
        EXPECT_LE(l->m_start.y, float(band.last));
    }
}

// With a limit of zero, pixels brighter than black are blocked. A detail size of zero keeps the
// guide equal to the source, so the expected flag can be read from the picture itself. Comparing
// with 1 also fixes kBlocked as the lowest bit.
TEST(SketchGeneration, BrightnessLimitZeroBlocksEveryLitPixel) {
    Picture p = sketchtest::toneRamp(30, 10), t = p;
    LayerSketchSharedData sd(p.pixels(), t.pixels());
    sketchtest::pencilDefaults(sd, 30, 10);
    sd.m_maxBrightness = 0;
    sd.m_detailSize = 0;
    sd.precompute();
    for (int x = 0; x < 30; ++x)
        EXPECT_EQ(sd.m_flags[size_t(x)] & LayerSketchSharedData::kBlocked, p.at(x, 0)[0] > 0 ? 1 : 0) << x;
}

TEST(SketchGeneration, SameStrokesOnEveryRun) {
    Picture p = sketchtest::architecture(240, 160);
    for (float fill : {1.0f, 0.5f}) {
        SketchStrokeParameters s;
        sketchtest::pencilDefaults(s, 240, 160);
        s.m_strokeFill = fill;
        const Evaluation a = evaluateSerially(p, s), b = evaluateSerially(p, s);
        // Keeps the test from passing on two runs that drew next to nothing.
        ASSERT_GT(a.lines.size(), 100u);
        ASSERT_EQ(a.lines.size(), b.lines.size());
        for (size_t i = 0; i < a.lines.size(); ++i)
            ASSERT_TRUE(sameLine(*a.lines[i], *b.lines[i])) << "line " << i;
        EXPECT_EQ(a.result.bytes, b.result.bytes);
    }
}

// Some axes here are shorter than the number of bands, so bands can be empty. No number of lines
// is asked for, but a line that exists must carry a colour.
TEST(SketchGeneration, TinyImagesWork) {
    for (auto [w, h] : {std::pair<int, int>{1, 1}, {2, 3}, {5, 4}, {3, 30}, {31, 2}}) {
        Picture p = sketchtest::texture(w, h);
        SketchStrokeParameters s;
        sketchtest::pencilDefaults(s, w, h);
        const Evaluation e = evaluateSerially(p, s);
        EXPECT_EQ(e.result.bytes.size(), p.bytes.size());
        for (const auto& l : e.lines)
            EXPECT_FALSE(l->m_colors.empty());
    }
}
