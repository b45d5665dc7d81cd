/*
 * Pins down the alpha values that mask shapes and mask operations produce. A shape gives a value
 * for each pixel, an operation combines it with the alpha already in the image, and the result is
 * cut down to a whole byte, so the expected numbers are truncated and not rounded. The table tests
 * go through the fixture's masked(), which builds a fresh image, applies one shape and checks the
 * result before single alphas are read, and they repeat for several thread and channel counts. A
 * second group runs the row form and the one-pixel form on identical random bytes and demands
 * identical output. The remaining tests cover return codes, where 1 is success and 2 is failure,
 * with the error texts.
 */
#include "MaskTestSupport.h"

#include "layers/masks/LayerMask.h"
#include "layers/masks/LayerMaskDepth.h"
#include "layers/masks/LayerMaskImage.h"
#include "layers/masks/LayerMaskLinear.h"
#include "layers/masks/LayerMaskRadial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace limnex;
using masktest::alphaAt;
using masktest::patternImage;

namespace {

// A shape with one value everywhere, to pin the operations by themselves.
struct ConstantShape : FilterFunctor {
    // Starts at 0 in the constructor before "value" is looked up, so it is never read
    // uninitialised.
    float m_value;
    // The parameter list has to match the real shapes, because the templates build any shape from
    // image data, channel count, second picture, its channel count and parameters. The second
    // picture is left unnamed here since a constant needs none.
    ConstantShape(unsigned char* data, int channels, const unsigned char*, int, const kt::parameter_map_t& p)
        : FilterFunctor(data, channels), m_value(0.0f) {
        kt::get_param("value", p, m_value);
    }
    float getMaskValue(int, int, size_t) const { return m_value; }
};

// Takes the operation as std::string so that the map holds that type. A bare literal assigned to
// an entry would be stored as a character pointer, which is why later assignments in the tests
// spell out std::string("add").
kt::parameter_map_t maskParameters(const std::string& operation, bool invert) {
    kt::parameter_map_t p;
    p["operation"] = operation;
    p["invert_mask"] = invert;
    return p;
}

// Threads x channels: every table runs on the calling thread and in bands, on RGB and RGBA images. The
// images are wide enough (65536 pixels and more) that four threads really split them.
struct Run {
    int threads;
    int channels;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter
// of a failing test, so it has to stay in the namespace of Run.
void PrintTo(const Run& run, std::ostream* out) {
    *out << run.threads << " threads, " << run.channels << " channels";
}
class MaskTables : public ::testing::TestWithParam<Run> {
protected:
    // Initialised while the fixture is constructed, so the thread count is in place before a test
    // body runs its first mask.
    masktest::ThreadCount m_threads{GetParam().threads};

    // An image of the parameterised channel count with alpha 255 (or a given alpha on RGBA), masked by F.
    template <class F>
    boost::shared_ptr<Image> masked(int width, int height, const kt::parameter_map_t& p, int alpha = 255) {
        // An alpha other than 255 can only be stored in a four-channel image, so such a call
        // ignores the parameterised channel count. With 255 an RGB image is a valid start too,
        // because the added alpha channel is opaque.
        const int channels = alpha == 255 ? GetParam().channels : 4;
        boost::shared_ptr<Image> image = patternImage(width, height, channels, alpha);
        std::string error;
        // EXPECT is used and not ASSERT because this function returns a value, and the ASSERT
        // macros expand to a plain return that only compiles in void functions.
        EXPECT_EQ(applyMaskShape<F>(image, nullptr, 0, p, error), 1) << error;
        EXPECT_EQ(image->channels, 4);
        EXPECT_TRUE(masktest::colourUnchanged(*image));
        return image;
    }
};

// With alpha a and shape value m, intersect gives a x m, add gives a + 255 x m and subtract gives
// a - 255 x m, and inverting replaces m by 1 - m. Adding 0.5 to 200 makes 327.5, which stops at
// 255. Subtracting 0.5 from 100 makes -27.5, which stops at 0. Subtracting 0.25 from 255 leaves
// 191.25, stored as 191.
TEST_P(MaskTables, OperationsCombineTheShapeWithTheAlphaAndClamp) {
    struct Case {
        const char* operation;
        bool invert;
        int alpha;
        float m;
        int expected;
    } cases[] = {
        {"intersect", false, 255, 0.5f, 127}, {"intersect", false, 77, 1.0f, 77},
        {"intersect", true, 255, 1.0f, 0},    {"intersect", true, 200, 0.0f, 200},
        {"add", false, 200, 0.5f, 255},       {"add", false, 0, 0.25f, 63},
        {"add", true, 90, 1.0f, 90},          {"subtract", false, 100, 0.5f, 0},
        {"subtract", false, 255, 0.25f, 191}, {"subtract", true, 90, 1.0f, 90},
        {"subtract", true, 255, 0.0f, 0},
    };
    for (const Case& c : cases) {
        kt::parameter_map_t p = maskParameters(c.operation, c.invert);
        p["value"] = c.m;
        boost::shared_ptr<Image> image = masked<ConstantShape>(256, 256, p, c.alpha);
        // Samples the first row, an inner row and the last row in different columns, so a band
        // that was left out or handled twice at either end of the image would show.
        for (int y : {0, 100, 255})
            EXPECT_EQ(alphaAt(*image, 255 - y, y), c.expected) << c.operation << " invert " << c.invert;
    }
}

// A row's value is its distance below row 32 in image heights, divided by the size and held
// between 0 and 1. Row 33 gives (1/64) / 0.25 = 0.0625, and 255 times that is 15.9, stored as 15.
// Row 40 gives 0.5 and 127, and from row 48 on the ramp is full.
TEST_P(MaskTables, LinearRampRisesAcrossTheBandAboveTheCentre) {
    kt::parameter_map_t p = maskParameters("intersect", false);
    p["center_x"] = 0.5f;
    p["center_y"] = 0.5f;
    p["size"] = 0.25f;
    p["angle"] = 0.0f;
    struct Row {
        int y, plain, inverted, addOnZero, subtractOnFull;
    } rows[] = {{0, 0, 255, 0, 255},      {32, 0, 255, 0, 255},   {33, 15, 239, 15, 239},
                {40, 127, 127, 127, 127}, {47, 239, 15, 239, 15}, {48, 255, 0, 255, 0},
                {63, 255, 0, 255, 0}};
    const boost::shared_ptr<Image> plain = masked<FilterFunctorMaskLinear>(1024, 64, p);
    p["invert_mask"] = true;
    const boost::shared_ptr<Image> inverted = masked<FilterFunctorMaskLinear>(1024, 64, p);
    // The map is reused from call to call, so the flag has to be put back before the other
    // operations run, or they would be inverted as well.
    p["invert_mask"] = false;
    p["operation"] = std::string("add");
    // Starting from alpha 0, adding yields the ramp itself, so this column of the table equals the
    // plain one. Subtracting from 255 yields the mirrored ramp in the same way.
    const boost::shared_ptr<Image> added = masked<FilterFunctorMaskLinear>(1024, 64, p, 0);
    p["operation"] = std::string("subtract");
    const boost::shared_ptr<Image> subtracted = masked<FilterFunctorMaskLinear>(1024, 64, p);
    for (const Row& r : rows)
        for (int x : {0, 511, 1023}) {
            EXPECT_EQ(alphaAt(*plain, x, r.y), r.plain) << "row " << r.y;
            EXPECT_EQ(alphaAt(*inverted, x, r.y), r.inverted) << "row " << r.y;
            EXPECT_EQ(alphaAt(*added, x, r.y), r.addOnZero) << "row " << r.y;
            EXPECT_EQ(alphaAt(*subtracted, x, r.y), r.subtractOnFull) << "row " << r.y;
        }
}

// At 90 degrees the ramp rises towards the left from the centre column 1024. Column 896 lies 128
// pixels away, which is 0.125 of the height 1024 and half of the size 0.25, hence 127. Measured in
// widths of 2048 it would be a quarter of the ramp and give 63, so the wide image tells the two
// units apart.
TEST_P(MaskTables, LinearRampTurnedUprightMeasuresColumnsInImageHeights) {
    // 128 x 64 scaled by 16: columns 56, 63, 64 and 47 become 896, 1008, 1024 and 752.
    kt::parameter_map_t p = maskParameters("intersect", false);
    p["size"] = 0.25f;
    p["angle"] = 90.0f;
    const boost::shared_ptr<Image> image = masked<FilterFunctorMaskLinear>(2048, 1024, p);
    for (int y : {0, 511, 512, 1023}) {
        EXPECT_EQ(alphaAt(*image, 896, y), 127);
        EXPECT_EQ(alphaAt(*image, 1008, y), 15);
        EXPECT_EQ(alphaAt(*image, 1024, y), 0);
        EXPECT_EQ(alphaAt(*image, 2047, y), 0);
        EXPECT_EQ(alphaAt(*image, 752, y), 255);
        EXPECT_EQ(alphaAt(*image, 0, y), 255);
    }
}

TEST_P(MaskTables, LinearEdgeIsHardWithZeroSizeAndDefaultsFillMissingKeys) {
    kt::parameter_map_t p = maskParameters("intersect", false);
    // A ramp of no width must not lead to a division by zero: the centre row itself stays 0 and
    // the next row is already full. The negative size further down has to give the same full value
    // in row 33.
    p["size"] = 0.0f;
    const boost::shared_ptr<Image> hard = masked<FilterFunctorMaskLinear>(1024, 64, p);
    EXPECT_EQ(alphaAt(*hard, 5, 32), 0);
    EXPECT_EQ(alphaAt(*hard, 5, 33), 255);
    p["size"] = -3.0f;
    const boost::shared_ptr<Image> negative = masked<FilterFunctorMaskLinear>(1024, 64, p);
    EXPECT_EQ(alphaAt(*negative, 5, 33), 255);
    // Without "size" the ramp is 0.2 heights wide: row 40 lies 0.125 above the centre.
    const boost::shared_ptr<Image> fallback =
        masked<FilterFunctorMaskLinear>(1024, 64, maskParameters("intersect", false));
    // 0.125 / 0.2 = 0.625, and 255 x 0.625 = 159.4, stored as 159. The centre and the angle are
    // missing from the map too, so this value also depends on their defaults.
    EXPECT_EQ(alphaAt(*fallback, 5, 40), 159);
}

// The value is (distance - start_r) / (end_r - start_r), held between 0 and 1. Point 56,32 is 24
// pixels from the centre, 24/64 = 0.375, halfway between the radii, hence 127. Point 63,32 is at
// 31/64, which gives 0.9375 and 239. Both radii belong to the flat parts: 48,32 lies exactly on
// the inner one and is 0, 0,32 exactly on the outer one and is 255.
TEST_P(MaskTables, RadialRampGrowsFromTheInnerToTheOuterRadius) {
    // The 64 x 64 examples centred in a 1024 x 64 image: column x becomes x + 480, which keeps every
    // offset from the centre in image heights.
    kt::parameter_map_t p = maskParameters("intersect", false);
    p["center_x"] = 0.5f;
    p["center_y"] = 0.5f;
    p["start_r"] = 0.25f;
    p["end_r"] = 0.5f;
    p["aspect"] = 1.0f;
    struct Point {
        int x, y, plain, inverted;
    } points[] = {{32, 32, 0, 255}, {48, 32, 0, 255}, {56, 32, 127, 127}, {63, 32, 239, 15},
                  {0, 32, 255, 0},  {0, 0, 255, 0},   {32, 56, 127, 127}, {8, 32, 127, 127}};
    const boost::shared_ptr<Image> plain = masked<FilterFunctorMaskRadial>(1024, 64, p);
    p["invert_mask"] = true;
    const boost::shared_ptr<Image> inverted = masked<FilterFunctorMaskRadial>(1024, 64, p);
    for (const Point& q : points) {
        EXPECT_EQ(alphaAt(*plain, q.x + 480, q.y), q.plain) << q.x << "," << q.y;
        EXPECT_EQ(alphaAt(*inverted, q.x + 480, q.y), q.inverted) << q.x << "," << q.y;
    }
    // Far outside the outer radius in the wide image.
    EXPECT_EQ(alphaAt(*plain, 0, 32), 255);
    EXPECT_EQ(alphaAt(*inverted, 1023, 63), 0);
}

// With aspect 2 a horizontal offset counts double and a vertical one half. Column 44 is 12/64 =
// 0.1875 off the centre, counted as 0.375 and so halfway up the ramp. Row 0 is 0.5 away, counted
// as 0.25, which is just the inner radius and still 0.
TEST_P(MaskTables, RadialAspectStretchesTheCircleIntoAnEllipse) {
    kt::parameter_map_t p = maskParameters("intersect", false);
    p["start_r"] = 0.25f;
    p["end_r"] = 0.5f;
    p["aspect"] = 2.0f;
    const boost::shared_ptr<Image> image = masked<FilterFunctorMaskRadial>(1024, 64, p);
    EXPECT_EQ(alphaAt(*image, 44 + 480, 32), 127);
    EXPECT_EQ(alphaAt(*image, 32 + 480, 63), 0);
    EXPECT_EQ(alphaAt(*image, 32 + 480, 0), 0);
}

TEST_P(MaskTables, RadialWithEqualRadiiHasAHardEdge) {
    kt::parameter_map_t p = maskParameters("intersect", false);
    p["start_r"] = 0.25f;
    p["end_r"] = 0.25f;
    const boost::shared_ptr<Image> image = masked<FilterFunctorMaskRadial>(1024, 64, p);
    // Column 48 sits exactly on the common radius (16/64 = 0.25) and counts as inside, while
    // column 49 at 17/64 is outside, so the edge is one pixel sharp.
    EXPECT_EQ(alphaAt(*image, 48 + 480, 32), 0);
    EXPECT_EQ(alphaAt(*image, 49 + 480, 32), 255);
    // An inner radius beyond the outer one: nothing between the two, 0 inside the inner.
    p["start_r"] = 0.4f;
    p["end_r"] = 0.1f;
    const boost::shared_ptr<Image> swapped = masked<FilterFunctorMaskRadial>(1024, 64, p);
    // 24/64 = 0.375 is beyond the outer radius 0.1 but within the inner radius 0.4, and the inner
    // one wins.
    EXPECT_EQ(alphaAt(*swapped, 56 + 480, 32), 0);
    EXPECT_EQ(alphaAt(*swapped, 0, 32), 255);
}

// The plain shape is the mean of the three colour values over 255: 200, 100 and 50 average 116.67,
// stored as 116. Inverting 128 would be 127 in exact arithmetic, but the float product ends just
// below it and truncation makes 126. Rows with four picture channels show that the plain shape
// ignores the picture's alpha, and that the alpha shape ignores its colours.
TEST_P(MaskTables, ImageShapeTakesThePlainColourMeanOrTheAlpha) {
    struct Case {
        unsigned char pixel[4];
        int pictureChannels;
        bool alphaShape;
        const char* operation;
        bool invert;
        int alpha;
        int expected;
    } cases[] = {
        {{255, 255, 255, 255}, 3, false, "intersect", false, 255, 255},
        {{0, 0, 0, 255}, 3, false, "intersect", false, 255, 0},
        {{128, 128, 128, 0}, 3, false, "intersect", false, 255, 128},
        {{255, 0, 0, 0}, 3, false, "intersect", false, 255, 85},
        {{200, 100, 50, 0}, 3, false, "intersect", false, 255, 116},
        {{128, 128, 128, 0}, 3, false, "intersect", false, 200, 100},
        {{128, 128, 128, 0}, 3, false, "intersect", true, 255, 126},
        {{128, 128, 128, 0}, 3, false, "add", false, 0, 128},
        {{128, 128, 128, 0}, 3, false, "subtract", false, 255, 127},
        {{255, 255, 255, 0}, 4, false, "intersect", false, 255, 255},
        {{9, 200, 31, 128}, 4, true, "intersect", false, 255, 128},
        {{255, 255, 255, 0}, 4, true, "intersect", false, 255, 0},
    };
    const int width = 256, height = 256;
    for (const Case& c : cases) {
        std::vector<unsigned char> picture(size_t(width) * height * size_t(c.pictureChannels));
        // Repeats the pixel over the whole picture. With three channels the index never reaches
        // the fourth value, so that entry has no effect in those rows.
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = c.pixel[i % size_t(c.pictureChannels)];
        boost::shared_ptr<Image> image = patternImage(width, height, 4, c.alpha);
        std::string error;
        const kt::parameter_map_t p = maskParameters(c.operation, c.invert);
        const int result =
            c.alphaShape
                ? applyMaskShape<FilterFunctorMaskImageAlpha>(image, picture.data(), c.pictureChannels, p,
                                                              error)
                : applyMaskShape<FilterFunctorMaskImage>(image, picture.data(), c.pictureChannels, p, error);
        ASSERT_EQ(result, 1) << error;
        for (int y : {0, 128, 255})
            EXPECT_EQ(alphaAt(*image, y, y), c.expected)
                << int(c.pixel[0]) << "," << int(c.pixel[1]) << "," << int(c.pixel[2]) << " " << c.operation;
    }
}

// Seven threads do not divide the 64 or 256 rows evenly, which brings in bands of unequal height.
INSTANTIATE_TEST_SUITE_P(ThreadsAndChannels, MaskTables,
                         ::testing::Values(Run{1, 4}, Run{1, 3}, Run{4, 4}, Run{4, 3}, Run{7, 3}),
                         [](const ::testing::TestParamInfo<Run>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // suffixes and needs them unique, so the readable text from PrintTo,
                             // with its spaces and comma, cannot serve here.
                             return std::to_string(info.param.threads) + "threads_" +
                                    (info.param.channels == 4 ? "rgba" : "rgb");
                         });

// The row form (one loop over whole pixels) against the one-pixel form, for every operation and shape, on
// random alpha and on widths that leave every tail after the vector runs.
template <class F>
void expectRowsMatchPixels(const kt::parameter_map_t& shapeParameters, int secondChannels = 3) {
    // A fixed seed makes the same bytes appear in each run, so a mismatch can be reproduced.
    std::mt19937 random(3);
    for (int width : {1, 3, 7, 17, 33, 64})
        for (const char* operation : {"intersect", "add", "subtract"})
            for (bool invert : {false, true}) {
                Image byRow(width, 41, 4, 0), byPixel(width, 41, 4, 0), second(width, 41, secondChannels, 0);
                // One random number goes to both images, since the two forms must start from the
                // same bytes for the final comparison to mean anything.
                for (size_t i = 0; i < byRow.byteCount(); ++i)
                    byRow.data[i] = byPixel.data[i] = static_cast<unsigned char>(random());
                for (size_t i = 0; i < second.byteCount(); ++i)
                    second.data[i] = static_cast<unsigned char>(random());
                // The shape carries the pointer to the image it masks, so runMaskOperation writes
                // into byRow through it while the loop in check writes into byPixel.
                const F shape(byRow.data, 4, second.data, secondChannels, shapeParameters);
                ASSERT_TRUE(runMaskOperation(width, 41, shape, operation, invert));
                // The argument matters only for its type, from which decltype picks the operation
                // functor. The size is set before the first pixel because shapes measure positions
                // relative to the image. An index is split into column and row: at width 7, index
                // 16 is column 2 of row 2.
                const auto check = [&](auto op) {
                    FilterFunctorMask<F, decltype(op)> f(
                        F(byPixel.data, 4, second.data, secondChannels, shapeParameters));
                    f.setSize(width, 41);
                    for (size_t i = 0; i < byPixel.pixelCount(); ++i)
                        f(int(i % size_t(width)), int(i / size_t(width)), i);
                };
                // The comparisons below need a std::string, as == on two character pointers would
                // compare addresses. Each pairing of operation and invert matches exactly one of
                // the six lines.
                const std::string op = operation;
                if (op == "intersect" && !invert) check(FilterFunctorMaskOpIntersect());
                if (op == "intersect" && invert) check(FilterFunctorMaskOpIntersectInv());
                if (op == "add" && !invert) check(FilterFunctorMaskOpAdd());
                if (op == "add" && invert) check(FilterFunctorMaskOpAddInv());
                if (op == "subtract" && !invert) check(FilterFunctorMaskOpSubtract());
                if (op == "subtract" && invert) check(FilterFunctorMaskOpSubtractInv());
                // Compares colour bytes as well as alpha. A failed ASSERT leaves this helper only,
                // so the calling test still goes on to its next shape.
                ASSERT_EQ(0, std::memcmp(byRow.data, byPixel.data, byRow.byteCount()))
                    << width << " " << operation << " " << invert;
            }
}

TEST(MaskOperation, RowsGiveTheBytesOfTheOnePixelForm) {
    kt::parameter_map_t linear;
    linear["angle"] = 30.0f;
    linear["size"] = 0.3f;
    expectRowsMatchPixels<FilterFunctorMaskLinear>(linear);
    // Zero size, and equal radii further down, select the hard edge, which both forms have to
    // treat alike.
    linear["size"] = 0.0f;
    expectRowsMatchPixels<FilterFunctorMaskLinear>(linear);
    kt::parameter_map_t radial;
    radial["start_r"] = 0.1f;
    radial["end_r"] = 0.4f;
    radial["aspect"] = 1.7f;
    expectRowsMatchPixels<FilterFunctorMaskRadial>(radial);
    radial["end_r"] = 0.1f;
    expectRowsMatchPixels<FilterFunctorMaskRadial>(radial);
    for (int channels : {1, 2, 3, 4})
        expectRowsMatchPixels<FilterFunctorMaskImage>(kt::parameter_map_t(), channels);
    expectRowsMatchPixels<FilterFunctorMaskImageAlpha>(kt::parameter_map_t(), 4);
    // Window depths over the whole range, the planes included, for pictures up to 64 x 41.
    std::mt19937 random(5);
    // Sized for the widest picture in the helper, 64 columns by 41 rows.
    std::vector<float> depth(64 * 41);
    for (float& d : depth)
        d = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    depth[0] = 0.0f, depth[1] = 1.0f;
    kt::parameter_map_t distance;
    // The map stores just the pointer, so the vector must stay alive and must not be resized until
    // the helper returns.
    distance["depth_buffer"] = depth.data();
    distance["near"] = 0.5f;
    distance["far"] = 80.0f;
    distance["start"] = 0.7f;
    distance["end"] = 3.0f;
    expectRowsMatchPixels<FilterFunctorMaskDepth>(distance);
}

// Operation names are matched with their case, so "Intersect" is unknown. The three-channel image
// still comes back with four channels and an alpha of 255: the channel is added before the
// operation is looked up, and a failure leaves the picture opaque.
TEST(MaskOperation, UnknownOperationFailsWithAMessageAfterAddingTheAlphaChannel) {
    for (const char* operation : {"Intersect", "", "union"}) {
        boost::shared_ptr<Image> image = patternImage(64, 64, 3, 255);
        std::string error;
        EXPECT_EQ(applyMaskShape<FilterFunctorMaskLinear>(image, nullptr, 0, maskParameters(operation, false),
                                                          error),
                  2);
        EXPECT_EQ(error, "Unable to apply mask");
        ASSERT_EQ(image->channels, 4);
        EXPECT_EQ(alphaAt(*image, 0, 0), 255);
        EXPECT_EQ(alphaAt(*image, 10, 50), 255);
    }
    boost::shared_ptr<Image> image = patternImage(64, 64, 4, 255);
    std::string error;
    // A map without the "operation" key fails in the same way, so there is no default operation at
    // this level.
    EXPECT_EQ(applyMaskShape<FilterFunctorMaskLinear>(image, nullptr, 0, kt::parameter_map_t(), error), 2);
    EXPECT_EQ(error, "Unable to apply mask");
}

TEST(MaskOperation, InvertAbsentRunsThePlainOperation) {
    kt::parameter_map_t p;
    p["operation"] = std::string("intersect");
    p["size"] = 0.25f;
    boost::shared_ptr<Image> image = patternImage(64, 64, 4, 255);
    std::string error;
    ASSERT_EQ(applyMaskShape<FilterFunctorMaskLinear>(image, nullptr, 0, p, error), 1);
    // Row 0 lies on the empty side of the ramp and row 63 on the full side, so a run that was
    // inverted by mistake would swap the two values.
    EXPECT_EQ(alphaAt(*image, 0, 0), 0);
    EXPECT_EQ(alphaAt(*image, 0, 63), 255);
}

TEST(MaskOperation, SecondMaskCombinesWithTheTruncatedAlphaOfTheFirst) {
    kt::parameter_map_t p = maskParameters("intersect", false);
    p["value"] = 0.5f;
    boost::shared_ptr<Image> image = patternImage(64, 64, 4, 255);
    std::string error;
    ASSERT_EQ(applyMaskShape<ConstantShape>(image, nullptr, 0, p, error), 1);
    ASSERT_EQ(applyMaskShape<ConstantShape>(image, nullptr, 0, p, error), 1);
    // 255 x 0.5 = 127.5 -> 127, then 127 x 0.5 = 63.5 -> 63 (not 63.75).
    EXPECT_EQ(alphaAt(*image, 3, 3), 63);
}

TEST(MaskOperation, MissingOrUnsupportedImageFailsWithAMessage) {
    const kt::parameter_map_t p = maskParameters("intersect", false);
    std::string error;
    boost::shared_ptr<Image> none;
    EXPECT_EQ(applyMaskShape<FilterFunctorMaskLinear>(none, nullptr, 0, p, error), 2);
    EXPECT_EQ(error, "No image to process");
    boost::shared_ptr<Image> empty(new Image);
    // Clearing the text before each call proves that the call sets the message itself and does not
    // just leave the previous one standing.
    error.clear();
    EXPECT_EQ(applyMaskShape<FilterFunctorMaskLinear>(empty, nullptr, 0, p, error), 2);
    EXPECT_EQ(error, "No image to process");
    boost::shared_ptr<Image> grey(new Image(8, 8, 1, 9));
    error.clear();
    EXPECT_EQ(applyMaskShape<FilterFunctorMaskLinear>(grey, nullptr, 0, p, error), 2);
    EXPECT_EQ(error, "Unsupported image format");
    // The format is refused before an alpha channel is added, so the rejected image keeps its
    // single channel.
    EXPECT_EQ(grey->channels, 1);
}

} // namespace
