/*
 * Paints single strokes with paintSketchLine() and checks the bytes they leave in the target and
 * in m_coverage. PaintFixture owns both pictures, the shared data built on them and the scratch
 * buffers; a test adjusts the shared settings, builds a line and paints it. precompute() is not
 * called, so the results rest on the settings, the line, and the target and coverage as they
 * stand.
 */
#include "layers/sketch/LayerSketchSharedData.h"
#include "layers/sketch/SketchStrokes.h"

#include "SketchTestImages.h"

#include <gtest/gtest.h>

using namespace limnex;
using sketchtest::Picture;

namespace {

// A white target, 30 × 20, and shared data set up for a black stroke of radius 2, weight 2, full opacity.
struct PaintFixture {
    Picture source{30, 20, 3, 255};
    Picture target{30, 20, 3, 255};
    std::unique_ptr<LayerSketchSharedData> shared;
    SketchPaintScratch scratch;

    // The target is built before shared takes its pixels. It may have four channels while the
    // source keeps three, but both stay 30 × 20, as the shared data refuses pictures of different
    // size.
    explicit PaintFixture(int channels = 3) : target(30, 20, channels, 255) {
        shared = std::make_unique<LayerSketchSharedData>(source.pixels(), target.pixels());
        shared->m_strokeWeight = 2;
        shared->m_strokeFill = 1;
        shared->m_strokeStartOpacity = shared->m_strokeEndOpacity = 1;
        shared->m_colorMix = 0;
    }

    // Runs from x = 2 to x = 22, so column 12 is mid-stroke, clear of both caps.
    LayerSketchLine line(float y, SketchColor color = {0, 0, 0}, float radius = 2) {
        LayerSketchLine l;
        l.set({2.0f, y}, {22.0f, y});
        l.m_startRadius = l.m_endRadius = l.m_maxRadius = radius;
        l.addColor(0.0f, color);
        return l;
    }
    void paint(const LayerSketchLine& l) { paintSketchLine(l, *shared, scratch); }
    int red(int x, int y) const { return target.at(x, y)[0]; }
    int coverage(int x, int y) const { return shared->m_coverage[size_t(y) * 30 + size_t(x)]; }
};

} // namespace

TEST(SketchPaint, CoverageFallsOffFromTheAxis) {
    // Pixel centres lie at half-pixel positions; the axis at y = 10.5 runs through row 10, the one at y = 10
    // between rows 9 and 10.
    struct Case {
        float axis;
        int row;
        int byte;     // 255 × (1 − alpha), truncated
        int coverage; // 255 × alpha, truncated
    };
    // Byte and coverage are truncated separately: 1 px off, 63.75 becomes 63 and 191.25 becomes
    // 191, which add up to 254, not 255.
    for (const Case& c : {Case{10.5f, 10, 0, 255},    // on the axis: alpha 1
                          Case{10.5f, 11, 63, 191},   // 1 px off: alpha 1 − 0.5² = 0.75
                          Case{10.5f, 9, 63, 191},    //
                          Case{10.0f, 11, 143, 111},  // 1.5 px off: alpha 1 − 0.75² = 0.4375
                          Case{10.0f, 8, 143, 111},   //
                          Case{10.0f, 12, 255, 0}}) { // 2.5 px off: outside the radius
        PaintFixture f;
        f.paint(f.line(c.axis));
        EXPECT_EQ(f.red(12, c.row), c.byte) << "axis " << c.axis << " row " << c.row;
        EXPECT_EQ(f.target.at(12, c.row)[2], c.byte);
        EXPECT_EQ(f.coverage(12, c.row), c.coverage) << "axis " << c.axis << " row " << c.row;
    }
}

TEST(SketchPaint, RoundCapsAndNothingPastTheEnds) {
    PaintFixture f;
    f.paint(f.line(10.5f));
    // Pixels 0 and 23 have centres 1.5 px beyond the ends, less than the radius, yet stay white:
    // the caps lie inside the stroke's length.
    EXPECT_EQ(f.red(0, 10), 255);
    EXPECT_EQ(f.red(23, 10), 255);
    // The start cap's centre is 2 px in: this pixel's centre is 1.5 px from it, alpha 1 − 0.75² again.
    EXPECT_EQ(f.red(2, 10), 143);
    EXPECT_EQ(f.red(4, 10), 0);
    // The corner of the stroke's box lies outside the round cap.
    EXPECT_EQ(f.red(2, 12), 255);
    // The pixel's centre (2.5, 12.5) is 2.5 px from the cap's centre (4, 10.5), beyond the radius
    // of 2.
    EXPECT_EQ(f.coverage(2, 12), 0);
}

TEST(SketchPaint, ZeroLengthAndZeroRadiusPaintNothing) {
    PaintFixture f;
    LayerSketchLine point = f.line(10.5f);
    // Only the ends are replaced; radii and colour stay those of a visible stroke, so the zero
    // length alone must stop it.
    point.set({5.0f, 5.0f}, {5.0f, 5.0f});
    f.paint(point);
    f.paint(f.line(10.5f, {0, 0, 0}, 0.0f));
    for (unsigned char b : f.target.bytes)
        ASSERT_EQ(b, 255);
}

TEST(SketchPaint, PenBlendingDarkensWhereStrokesHaveCovered) {
    const SketchColor stroke{0.2f, 0.5f, 0.9f};
    for (int k : {0, 255}) {
        PaintFixture f;
        f.shared->m_strokeBlend = 1;
        f.target.set(12, 11, 200, 100, 50);
        f.shared->m_coverage[11 * 30 + 12] = (unsigned char)k;
        f.paint(f.line(10.5f, stroke)); // row 11: alpha 0.75
        const float alpha = 0.75f;
        const float base[3] = {200 / 255.0f, 100 / 255.0f, 50 / 255.0f},
                    c[3] = {stroke.r, stroke.g, stroke.b};
        for (int ch = 0; ch < 3; ++ch) {
            const float normal = c[ch] * alpha + base[ch] * (1 - alpha);
            const float multiplied = base[ch] * (1 - alpha) + alpha * base[ch] * c[ch];
            // Over uncovered pixels the pen blends normally; under full coverage it multiplies,
            // but not below three quarters of the normal result. For the third channel the product
            // gives 0.049 + 0.132 = 0.181 and the floor 0.75 × 0.724 = 0.543, so the floor
            // decides.
            const float expected = k == 0 ? normal : std::max(multiplied, 0.75f * normal);
            EXPECT_NEAR(f.target.at(12, 11)[ch], expected * 255.0f, 1.0f)
                << "coverage " << k << " channel " << ch;
        }
    }
}

TEST(SketchPaint, GreyscaleWritesEqualChannels) {
    PaintFixture f;
    f.shared->m_greyscale = true;
    f.paint(f.line(10.5f, {1, 0, 0}));
    const unsigned char* p = f.target.at(12, 11);
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    // White is grey too, so equal channels show nothing unless the pixel was also darkened.
    EXPECT_LT(p[0], 255);
}

TEST(SketchPaint, CustomColourAndSeedColourMix) {
    PaintFixture f;
    LayerSketchLine l = f.line(10.5f, {1, 0, 0});
    // Stops are placed by distance from the stroke's start: t = 10 is x = 12, and the centre of
    // pixel 15 lies past it at t = 13.5.
    l.addColor(10.0f, {0, 0, 1});
    f.shared->m_colorMix = 0.5f;
    f.paint(l);
    // Row 10 on the axis, alpha 1: past t = 10 the stop is blue, mixed half with the red seed.
    EXPECT_EQ(f.target.at(15, 10)[0], 127);
    EXPECT_EQ(f.target.at(15, 10)[2], 127);

    PaintFixture unmixed;
    unmixed.paint(l);
    EXPECT_EQ(unmixed.target.at(15, 10)[0], 0);
    EXPECT_EQ(unmixed.target.at(15, 10)[2], 255);

    PaintFixture g;
    g.shared->m_useCustomColor = true;
    g.shared->m_customColor[0] = 0.0f;
    g.shared->m_customColor[1] = 1.0f;
    g.shared->m_customColor[2] = 0.0f;
    g.paint(g.line(10.5f, {1, 0, 0}));
    EXPECT_EQ(g.target.at(12, 10)[0], 0);
    EXPECT_EQ(g.target.at(12, 10)[1], 255);
}

TEST(SketchPaint, CoverageSaturates) {
    PaintFixture f;
    f.shared->m_strokeStartOpacity = f.shared->m_strokeEndOpacity = 0.6f;
    f.paint(f.line(10.5f));
    EXPECT_EQ(f.coverage(12, 10), 153);
    f.shared->m_strokeStartOpacity = f.shared->m_strokeEndOpacity = 0.7f;
    // 0.7 × 255 adds 178 to the 153 already there; 331 is held at 255, where a byte would wrap to
    // 75.
    f.paint(f.line(10.5f));
    EXPECT_EQ(f.coverage(12, 10), 255);
}

TEST(SketchPaint, NoFillPaintsOnlyWhereTheDrawIsWithinAlpha) {
    PaintFixture f;
    f.shared->m_strokeFill = 0;
    f.paint(f.line(10.5f));
    int axis = 0;
    for (int x = 5; x < 20; ++x)
        axis += f.red(x, 10) == 0; // alpha 1: always painted
    EXPECT_EQ(axis, 15);
    int middle = 0;
    for (int x = 5; x < 20; ++x)
        middle += f.coverage(x, 11) != 0; // alpha 0.75: about three in four
    // About 11 of the 15 pixels are expected; the loose bounds keep the test from hanging on the
    // exact draws.
    EXPECT_GT(middle, 3);
    EXPECT_LT(middle, 15);
}

TEST(SketchPaint, AlphaByteIsKeptAndStrokesPastTheEdgeAreClipped) {
    PaintFixture f(4);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            f.target.at(x, y)[3] = 77;
    LayerSketchLine l = f.line(10.5f);
    // Both ends lie 10 px outside the picture, so the caps are off it and columns 0 and 29 get
    // full alpha.
    l.set({-10.0f, 1.5f}, {40.0f, 1.5f});
    f.paint(l);
    f.paint(f.line(10.5f));
    EXPECT_EQ(f.target.at(12, 10)[0], 0);
    EXPECT_EQ(f.target.at(0, 1)[0], 0);
    EXPECT_EQ(f.target.at(29, 1)[0], 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(f.target.at(x, y)[3], 77);
}
