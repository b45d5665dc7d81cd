// The colour, image-file and gradient layers: their pictures pinned by small pixel tables, their failures,
// and every source layer through a saved project.
#include "../base/MemoryLimit.h"
#include "../base/PictureBomb.h"
#include "SourceTestSupport.h"

#include "engine/Image.h"
#include "engine/InstalledImages.h"
#include "engine/LayerStack.h"
#include "layers/sources/LayerImageColor.h"
#include "layers/sources/LayerImageFile.h"
#include "layers/sources/LayerImageGradient.h"
#include "layers/sources/SourceLayers.h"
#include "params/MathTypes.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <wx/image.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

using namespace limnex;
using namespace sourcetest;
namespace fs = boost::filesystem;
using Rgb = std::array<int, 3>;

namespace {

// A float depth of width x height: background (1.0) in the left half, geometry in the right half.
std::vector<float> halfDepth(int width, int height) {
    std::vector<float> depth(size_t(width) * size_t(height), 1.0f);
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x)
            depth[size_t(y) * size_t(width) + size_t(x)] = 0.5f;
    return depth;
}

} // namespace

struct ColourCase {
    float r, g, b;
    Rgb expected;
};

void PrintTo(const ColourCase& c, std::ostream* out) {
    *out << c.r << ", " << c.g << ", " << c.b;
}

class ColourLayer : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourLayer, ComponentsBecomeTruncatedClampedBytes) {
    const ColourCase c = GetParam();
    LayerImageColor layer(1);
    setParameter(layer, "color", kt::math::vec4<float>(c.r, c.g, c.b, 0.0f));
    setParameter(layer, "opacity", 1.0f);
    boost::shared_ptr<Image> image = solid(3, 2, 3, 40);
    int steps = 0;
    ASSERT_EQ(runLayer(layer, image, steps), LayerDone) << layer.m_errorMessage;
    EXPECT_EQ(steps, 1);
    // The fourth component is not a transparency: opacity 1 covers the image whatever it holds.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(rgbAt(*image, x, y), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ColourLayer,
                         ::testing::Values(ColourCase{0.5f, 0.5f, 0.5f, {127, 127, 127}},
                                           ColourCase{-0.2f, 1.5f, 1.0f, {0, 255, 255}},
                                           ColourCase{0.1f, 0.0f, 0.999f, {25, 0, 254}}));

TEST(ColourLayerMask, TheDepthMaskLetsTheColourOnlyOntoGeometry) {
    LayerImageColor layer(1);
    setParameter(layer, "color", kt::math::vec4<float>(1.0f, 0.0f, 0.0f, 1.0f));
    setParameter(layer, "opacity", 1.0f);
    setParameter(layer, "depth_as_mask", true);
    std::vector<float> depth = halfDepth(4, 2);
    layer.setCustomViewportSize(4, 2);
    layer.setViewportDepth(nullptr, depth.data(), 1.0f, 10.0f);
    boost::shared_ptr<Image> image = solid(4, 2, 3, 40);
    int steps = 0;
    ASSERT_EQ(runLayer(layer, image, steps), LayerDone) << layer.m_errorMessage;
    // The mask grows the geometry by one pixel towards smaller x; the last row looks at itself only.
    const Rgb grey{40, 40, 40}, red{255, 0, 0};
    EXPECT_EQ((std::vector<Rgb>{rgbAt(*image, 0, 0), rgbAt(*image, 1, 0), rgbAt(*image, 2, 0),
                                rgbAt(*image, 3, 0)}),
              (std::vector<Rgb>{grey, red, red, red}));
    EXPECT_EQ((std::vector<Rgb>{rgbAt(*image, 0, 1), rgbAt(*image, 1, 1), rgbAt(*image, 2, 1),
                                rgbAt(*image, 3, 1)}),
              (std::vector<Rgb>{grey, grey, red, red}));
}

TEST(ColourLayerMask, ADepthOfAnotherSizeThanTheImageFailsWithAMessage) {
    LayerImageColor layer(1);
    setParameter(layer, "depth_as_mask", true);
    std::vector<float> depth = halfDepth(8, 8);
    layer.setCustomViewportSize(8, 8);
    layer.setViewportDepth(nullptr, depth.data(), 1.0f, 10.0f);
    boost::shared_ptr<Image> image = solid(4, 2, 3, 40);
    int steps = 0;
    EXPECT_EQ(runLayer(layer, image, steps), LayerFailed);
    EXPECT_FALSE(layer.m_errorMessage.empty());
    EXPECT_EQ(rgbAt(*image, 0, 0), (Rgb{40, 40, 40}));
}

// Picture files written for each test into a folder of its own.
class ImageFileLayer : public ::testing::Test {
protected:
    void SetUp() override {
        wxInitAllImageHandlers();
        m_root = m_scratch.dir();
        fs::create_directories(m_root / "model");
        fs::create_directories(m_root / "module" / "LayerImageImages");
        setExtensionFolders(m_root / "module", m_root / "tmp");
        setModelFolderLookup([this](fs::path& folder) {
            folder = m_root / "model";
            return true;
        });
    }
    void TearDown() override {
        setModelFolderLookup(nullptr);
        setExtensionFolders(fs::path(), fs::path());
    }

    limnex::test::ScratchFolder m_scratch{"sources"};
    // A width x height picture in quadrants: top red (left) and green (right), bottom blue and white; rows
    // as a file holds them, top first.
    fs::path writeQuadrants(const fs::path& path, int width = 40, int height = 20, bool alpha = false) {
        wxImage picture(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool top = y < height / 2, left = x < width / 2;
                const int r = top ? (left ? 255 : 0) : (left ? 0 : 255);
                const int g = top ? (left ? 0 : 255) : (left ? 0 : 255);
                const int b = top ? 0 : 255;
                picture.SetRGB(x, y, r, g, b);
            }
        if (alpha) {
            picture.SetAlpha();
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    picture.SetAlpha(x, y, 128);
        }
        EXPECT_TRUE(picture.SaveFile(path.string(), wxBITMAP_TYPE_PNG));
        return path;
    }

    int run(LayerImageFile& layer, boost::shared_ptr<Image>& image) {
        setParameter(layer, "opacity", 1.0f);
        int steps = 0;
        return runLayer(layer, image, steps);
    }

    fs::path m_root;
};

struct FitCase {
    const char* name;
    int width, height;
    bool preserve;
    // The corners of the result: bottom left, bottom right, top left, top right.
    std::array<Rgb, 4> corners;
};

// Printed by its name, so that the case's name in a test listing is the same in every run.
void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageFileFit : public ImageFileLayer, public ::testing::WithParamInterface<FitCase> {};

TEST_P(ImageFileFit, PictureIsFlippedAndStretchedOrCroppedFromTheBottomLeft) {
    const FitCase c = GetParam();
    LayerImageFile layer(1);
    setParameter(layer, "file_name", writeQuadrants(m_root / "quadrants.png").string());
    setParameter(layer, "preserve_proportion", c.preserve);
    boost::shared_ptr<Image> image = solid(c.width, c.height, 3, 9);
    ASSERT_EQ(run(layer, image), LayerDone) << layer.m_errorMessage;
    const int right = c.width - 1, top = c.height - 1;
    const std::array<Rgb, 4> corners{rgbAt(*image, 0, 0), rgbAt(*image, right, 0), rgbAt(*image, 0, top),
                                     rgbAt(*image, right, top)};
    EXPECT_EQ(corners, c.corners);
}

const Rgb R{255, 0, 0}, G{0, 255, 0}, B{0, 0, 255}, W{255, 255, 255};
// The 40 x 20 picture: at its own size, stretched to a square, and cropped to a square (the left half) and
// to a wide strip (the bottom half).
INSTANTIATE_TEST_SUITE_P(Table, ImageFileFit,
                         ::testing::Values(FitCase{"own size", 40, 20, false, {B, W, R, G}},
                                           FitCase{"stretched", 20, 20, false, {B, W, R, G}},
                                           FitCase{"cropped square", 20, 20, true, {B, B, R, R}},
                                           FitCase{"cropped strip", 40, 10, true, {B, W, B, W}}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

TEST_F(ImageFileLayer, RelativeNamesAreFoundBesideTheModelThenAmongTheInstalledPictures) {
    writeQuadrants(m_root / "module" / "LayerImageImages" / "installed.png");
    writeQuadrants(m_root / "model" / "beside.png");
    for (const char* name : {"beside.png", "installed.png"}) {
        LayerImageFile layer(1);
        setParameter(layer, "file_name", std::string(name));
        boost::shared_ptr<Image> image = solid(40, 20, 3, 9);
        EXPECT_EQ(run(layer, image), LayerDone) << name << ": " << layer.m_errorMessage;
        EXPECT_EQ(rgbAt(*image, 0, 0), B) << name;
    }
}

TEST_F(ImageFileLayer, MissingDamagedOrUnnamedPicturesFailWithAMessageAndLeaveTheImage) {
    std::ofstream((m_root / "damaged.png").string(), std::ios::binary) << "\x89PNG\r\n\x1a\nnot a picture";
    const std::string damaged = (m_root / "damaged.png").string();
    const struct {
        std::string name;
        std::string message;
    } cases[] = {{damaged, "Unable to load image \"" + damaged +
                               "\": it is not a picture of a known format, or it is damaged"},
                 {"nowhere.png", "Unable to load image \"nowhere.png\""},
                 {"", "No image specified"}};
    for (const auto& c : cases) {
        LayerImageFile layer(1);
        setParameter(layer, "file_name", c.name);
        boost::shared_ptr<Image> image = solid(4, 2, 3, 9);
        EXPECT_EQ(run(layer, image), LayerFailed) << c.name;
        EXPECT_EQ(layer.m_errorMessage, c.message);
        EXPECT_EQ(rgbAt(*image, 0, 0), (Rgb{9, 9, 9}));
    }
}

// Pictures from outside are looked at before they are decoded: a small file that claims a picture beyond the
// largest the product renders is refused by its header, a name that is not a file (a FIFO would block the
// host for good) is refused before it is opened, and a decoder that runs out of memory says so. Each case
// runs in a child process with a memory cap far below what decoding the claimed picture would take, and an
// alarm.
TEST_F(ImageFileLayer, HostilePicturesFailWithTheirReasonBeforeTheyCostAnything) {
    const std::string bomb = (m_root / "bomb.png").string(), wide = (m_root / "wide.png").string();
    const std::string fifo = (m_root / "fifo.png").string(), memory = (m_root / "memory.png").string();
    picturebomb::write(bomb, 20000, 20000);
    picturebomb::write(wide, 16001, 3);
    picturebomb::write(memory, 12000, 12000);
    // Every frame within the side limit, all of them decoded and kept.
    const std::string frames = (m_root / "frames.gif").string();
    picturebomb::writeGif(frames, 4000, 4000, 20);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string name;
        std::string reason;
    } cases[] = {{bomb, "it is 20000 x 20000 pixels, more than 16000 a side"},
                 {wide, "it is 16001 x 3 pixels, more than 16000 a side"},
                 {frames, "it is 20 frames, 320000000 pixels in all, more than 256000000"},
                 {fifo, "it is not a file"},
                 {m_root.string(), "it is not a file"},
                 {memory, "memory ran out while reading it"}};
    for (const auto& c : cases) {
        const int result = underMemoryLimit(size_t(256) << 20, [this, &c] {
            ::alarm(30);
            LayerImageFile layer(1);
            setParameter(layer, "file_name", c.name);
            boost::shared_ptr<Image> image = solid(4, 2, 3, 9);
            const bool failed = run(layer, image) == LayerFailed && rgbAt(*image, 0, 0) == Rgb{9, 9, 9};
            const std::string expected = "Unable to load image \"" + c.name + "\": " + c.reason;
            if (layer.m_errorMessage != expected) std::fprintf(stderr, "%s\n", layer.m_errorMessage.c_str());
            return failed && layer.m_errorMessage == expected;
        });
        EXPECT_EQ(result, 0) << c.name;
    }
    // An icon whose directory passes for the header of a small TGA, while its bitmap claims 20000 x 20000:
    // left to guess the format, the toolkit decoded the icon and crashed when that allocation failed.
    const std::string icon = (m_root / "icon.ico").string();
    picturebomb::writeIcon(icon, 20000, 20000);
    EXPECT_EQ(underMemoryLimit(size_t(256) << 20,
                               [this, &icon] {
                                   ::alarm(30);
                                   LayerImageFile layer(1);
                                   setParameter(layer, "file_name", icon);
                                   boost::shared_ptr<Image> image = solid(4, 2, 3, 9);
                                   return run(layer, image) == LayerDone;
                               }),
              0);
    // Within the limits the same kind of picture is read.
    LayerImageFile layer(1);
    setParameter(layer, "file_name", writeQuadrants(m_root / "edge.png", 16000, 2).string());
    boost::shared_ptr<Image> image = solid(8, 2, 3, 9);
    EXPECT_EQ(run(layer, image), LayerDone) << layer.m_errorMessage;
}

TEST_F(ImageFileLayer, ThePicturesAlphaAndTheDepthMaskMultiply) {
    LayerImageFile layer(1);
    setParameter(layer, "file_name", writeQuadrants(m_root / "alpha.png", 4, 2, true).string());
    setParameter(layer, "depth_as_mask", true);
    std::vector<float> depth = halfDepth(4, 2);
    layer.setCustomViewportSize(4, 2);
    layer.setViewportDepth(nullptr, depth.data(), 1.0f, 10.0f);
    boost::shared_ptr<Image> image = solid(4, 2, 3, 0);
    ASSERT_EQ(run(layer, image), LayerDone) << layer.m_errorMessage;
    // Masked out: alpha 0 keeps the black; kept: alpha 128 lays half of the picture's colour.
    EXPECT_EQ(rgbAt(*image, 0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(rgbAt(*image, 1, 0), (Rgb{0, 0, 128}));
    EXPECT_EQ(rgbAt(*image, 3, 1), (Rgb{0, 128, 0}));
}

TEST(GradientLayer, AStepBecomesTwoBrightColumnsAndAFlatImageBlack) {
    const struct {
        bool step;
        std::vector<int> row;
    } cases[] = {{true, {0, 255, 255, 0}}, {false, {0, 0, 0, 0}}};
    for (const auto& c : cases) {
        LayerImageGradient layer(1);
        setParameter(layer, "opacity", 1.0f);
        boost::shared_ptr<Image> image = solid(4, 4, 3, 0);
        if (c.step)
            for (int y = 0; y < 4; ++y)
                for (int x = 2; x < 4; ++x)
                    for (int ch = 0; ch < 3; ++ch)
                        image->data[(size_t(y) * 4 + size_t(x)) * 3 + size_t(ch)] = 255;
        int steps = 0;
        ASSERT_EQ(runLayer(layer, image, steps), LayerDone) << layer.m_errorMessage;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(rgbAt(*image, x, y), (Rgb{c.row[size_t(x)], c.row[size_t(x)], c.row[size_t(x)]}))
                    << x << "," << y;
    }
}

TEST(GradientLayer, DepthModeFindsTheEdgesOfTheDepthOfAFlatPicture) {
    LayerImageGradient layer(1);
    setParameter(layer, "opacity", 1.0f);
    setParameter(layer, "mode", std::string("depth"));
    std::vector<unsigned char> depth(16, 0);
    for (int y = 0; y < 4; ++y)
        depth[size_t(y) * 4 + 2] = depth[size_t(y) * 4 + 3] = 200;
    layer.setCustomViewportSize(4, 4);
    layer.setViewportDepth(depth.data(), nullptr, 1.0f, 10.0f);
    boost::shared_ptr<Image> image = solid(4, 4, 3, 77);
    int steps = 0;
    ASSERT_EQ(runLayer(layer, image, steps), LayerDone) << layer.m_errorMessage;
    EXPECT_EQ(rgbAt(*image, 0, 1), (Rgb{0, 0, 0}));
    EXPECT_EQ(rgbAt(*image, 1, 1), (Rgb{255, 255, 255}));
    EXPECT_EQ(rgbAt(*image, 3, 1), (Rgb{0, 0, 0}));
}

TEST(GradientLayer, AnUnknownModeFailsWithAMessage) {
    LayerImageGradient layer(1);
    setParameter(layer, "mode", std::string("sideways"));
    boost::shared_ptr<Image> image = solid(4, 4, 3, 77);
    int steps = 0;
    EXPECT_EQ(runLayer(layer, image, steps), LayerFailed);
    EXPECT_EQ(layer.m_errorMessage, "Unable to compute the gradient");
}
