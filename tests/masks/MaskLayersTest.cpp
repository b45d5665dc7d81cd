/*
 * Linear, radial and image masks are checked from their parameter descriptors through to the alpha
 * they write, and the mask types are created by number through the layer registry. The ImageMask
 * fixture gives picture tests a private folder tree and points the shared extension and model
 * folder lookups at it; a test writes a picture, run sets the parameters and processes an image,
 * and single alpha values are compared. Image rows count from the bottom while picture files count
 * from the top, so expected rows are flipped. Cases with no input image either install a fake host
 * to capture from or expect a failure.
 */
#include "../base/MemoryLimit.h"
#include "../base/PictureBomb.h"
#include "../sources/FakeHost.h"
#include "MaskTestSupport.h"

#include "engine/InstalledImages.h"
#include "engine/LayerFactory.h"
#include "layers/masks/LayerMaskImage.h"
#include "layers/masks/LayerMaskLinear.h"
#include "layers/masks/LayerMaskRadial.h"
#include "layers/masks/MaskLayers.h"
#include "params/MathTypes.h"
#include "tests/ScratchFolder.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>

#include <wx/colour.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace limnex;
using masktest::alphaAt;
using masktest::patternImage;
namespace fs = boost::filesystem;

namespace {

// Label first, stored value second, in the exact type the descriptors hold; any_cast accepts no
// other.
typedef std::vector<std::pair<std::string, std::string>> Choices;

// Throws when the key is missing or the stored type is not exactly T, which ends the test as
// failed. An int default in place of a float is therefore caught too.
template <class T> T value(const kt::parameter_map_t& map, const char* key) {
    return boost::any_cast<T>(map.at(key));
}

void expectSlider(const kt::parameter_map_t& d, const char* bind, const char* label, float def, float min,
                  float max) {
    // Puts the parameter's name into the failures reported below, since many sliders share these
    // lines.
    SCOPED_TRACE(bind);
    EXPECT_EQ(value<std::string>(d, "bind"), bind);
    EXPECT_EQ(value<std::string>(d, "name"), label);
    EXPECT_EQ(value<std::string>(d, "type"), "float");
    EXPECT_EQ(value<std::string>(d, "control_type"), "slider");
    EXPECT_EQ(value<float>(d, "default"), def);
    EXPECT_EQ(value<float>(d, "min"), min);
    EXPECT_EQ(value<float>(d, "max"), max);
    EXPECT_EQ(value<int>(d, "slider_size"), 160);
    EXPECT_EQ(value<kt::math::vec2<int>>(d, "size"), kt::math::vec2<int>(60, -1));
}

TEST(MaskLayers, BaseDescriptorsComeAfterTheLayerOnes) {
    LayerMaskLinear layer(4);
    // The qualified call bypasses the override and returns the base list alone; the linear layer
    // only serves as an object to call it on.
    const std::vector<kt::parameter_map_t>& list = layer.LayerMask::getParameterDescriptors();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(value<std::string>(list[0], "bind"), "name");
    EXPECT_EQ(value<std::string>(list[1], "bind"), "visible");
    EXPECT_EQ(value<std::string>(list[2], "bind"), "invert_mask");
    EXPECT_EQ(value<std::string>(list[2], "name"), "Invert mask");
    EXPECT_EQ(value<bool>(list[2], "default"), false);
    EXPECT_EQ(value<kt::math::vec2<int>>(list[2], "size"), kt::math::vec2<int>(60, -1));
    EXPECT_EQ(value<std::string>(list[3], "bind"), "operation");
    EXPECT_EQ(value<std::string>(list[3], "type"), "choice");
    EXPECT_EQ(value<std::string>(list[3], "default"), "intersect");
    EXPECT_EQ(value<Choices>(list[3], "choices"),
              (Choices{{"Intersect", "intersect"}, {"Add", "add"}, {"Subtract", "subtract"}}));
    // Unlike the invert switch, the choice carries no size entry at all.
    EXPECT_EQ(list[3].count("size"), 0u);
    EXPECT_TRUE(layer.affectPreviousOnly());
    EXPECT_TRUE(layer.isMask());
    EXPECT_FALSE(layer.canHaveChildren());
}

TEST(MaskLayers, ShapeDescriptorsAndDefaults) {
    LayerMaskLinear linear(1);
    const std::vector<kt::parameter_map_t>& l = linear.getParameterDescriptors();
    ASSERT_EQ(l.size(), 8u);
    // The first four entries are the shared ones checked above, so a shape's own parameters start
    // at index 4.
    expectSlider(l[4], "center_x", "Center X", 0.5f, 0.0f, 1.0f);
    expectSlider(l[5], "center_y", "Center Y", 0.5f, 0.0f, 1.0f);
    expectSlider(l[6], "size", "Size", 0.2f, 0.0f, 2.0f);
    expectSlider(l[7], "angle", "Angle", 0.0f, 0.0f, 180.0f);
    EXPECT_EQ(value<std::string>(l[7], "unit"), "\xc2\xb0");
    EXPECT_EQ(linear.getType(), 17);

    LayerMaskRadial radial(2);
    const std::vector<kt::parameter_map_t>& r = radial.getParameterDescriptors();
    ASSERT_EQ(r.size(), 9u);
    expectSlider(r[4], "center_x", "Center X", 0.5f, 0.0f, 1.0f);
    expectSlider(r[5], "center_y", "Center Y", 0.5f, 0.0f, 1.0f);
    expectSlider(r[6], "start_r", "Start radius", 0.2f, 0.0f, 2.0f);
    expectSlider(r[7], "end_r", "End radius", 0.5f, 0.0f, 2.0f);
    expectSlider(r[8], "aspect", "Aspect", 1.0f, 0.1f, 5.0f);
    EXPECT_EQ(radial.getType(), 16);

    LayerMaskImage image(3);
    const std::vector<kt::parameter_map_t>& i = image.getParameterDescriptors();
    ASSERT_EQ(i.size(), 6u);
    EXPECT_EQ(value<std::string>(i[4], "bind"), "file_name");
    EXPECT_EQ(value<std::string>(i[4], "type"), "file");
    EXPECT_EQ(value<kt::math::vec2<int>>(i[4], "size"), kt::math::vec2<int>(200, -1));
    EXPECT_EQ(value<kt::math::vec2<int>>(i[4], "span"), kt::math::vec2<int>(1, 5));
    EXPECT_EQ(value<std::string>(i[5], "bind"), "alpha_as_mask");
    EXPECT_EQ(value<std::string>(i[5], "name"), "Use transparency as mask");
    EXPECT_EQ(image.getType(), 18);

    const kt::parameter_map_t& p = radial.getParameters();
    EXPECT_EQ(value<std::string>(p, "operation"), "intersect");
    EXPECT_EQ(value<bool>(p, "invert_mask"), false);
    EXPECT_EQ(value<float>(p, "end_r"), 0.5f);
    EXPECT_EQ(value<std::string>(image.getParameters(), "file_name"), "");
    EXPECT_EQ(value<float>(linear.getParameters(), "size"), 0.2f);
}

TEST(MaskLayers, ProcessTakesOneStepAndFailuresCarryTheirMessage) {
    LayerMaskRadial radial(1);
    boost::shared_ptr<Image> image = patternImage(64, 64, 3, 255);
    int steps = 0;
    ASSERT_EQ(radial.process(image, 0, steps), LayerDone);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(image->channels, 4);
    // The centre lies inside the start radius of 0.2 and stays empty. The corner is about 0.707 of
    // the side away, beyond the end radius of 0.5, and is fully covered.
    EXPECT_EQ(alphaAt(*image, 32, 32), 0);
    EXPECT_EQ(alphaAt(*image, 0, 0), 255);

    kt::parameter_map_t p = radial.getParameters();
    // This is the label of the choice, not its value "intersect"; values are matched with their
    // case.
    p["operation"] = std::string("Intersect");
    radial.setParameters(p);
    steps = 0;
    EXPECT_EQ(radial.process(image, 0, steps), LayerFailed);
    // The counter was set back to 0, so this shows that a failed run is counted as well.
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(radial.m_errorMessage, "Unable to apply mask");

    LayerMaskLinear linear(2);
    boost::shared_ptr<Image> none;
    // No host is installed here, so there is no view that could replace the missing image.
    EXPECT_EQ(linear.process(none, 0, steps), LayerFailed);
    EXPECT_EQ(linear.m_errorMessage, "No image to process");
}

// A mask handed no image works on the view, captured at the view's size; with no view to capture it still
// fails with a message.
TEST(MaskLayers, AMaskHandedNoImageCapturesTheView) {
    sourcetest::InstalledHost installed;
    // The view is deliberately not square and differs from the sizes used elsewhere, so the checks
    // below show that the image took its size from the host.
    installed.host->width = 64;
    installed.host->height = 40;
    installed.host->grey = [](float, int) { return 90; };
    LayerMaskRadial radial(1);
    boost::shared_ptr<Image> image;
    int steps = 0;
    ASSERT_EQ(radial.process(image, 0, steps), LayerDone) << radial.m_errorMessage;
    ASSERT_TRUE(image && image->isOk());
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(image->height, 40);
    EXPECT_EQ(image->channels, 4);
    // The host paints grey 90, so this value proves that the pixels came from the capture.
    EXPECT_EQ(image->data[0], 90);
    EXPECT_EQ(alphaAt(*image, 32, 20), 0);
    EXPECT_EQ(alphaAt(*image, 0, 0), 255);
}

// Pictures written as files into a private folder; the model folder and the installed pictures are
// folders inside it.
class ImageMask : public ::testing::Test {
protected:
    // Declared before the paths so that the folder exists by the time SetUp builds on it.
    limnex::test::ScratchFolder m_scratch{"limnex-masks"};
    fs::path m_root;
    fs::path m_models;
    fs::path m_extension;

    void SetUp() override {
        // The handlers are global to the process; the check keeps a second test from registering
        // them again.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
        m_root = m_scratch.dir();
        m_models = m_root / "models";
        m_extension = m_root / "extension";
        fs::create_directories(m_models);
        fs::create_directories(m_extension / "LayerImageImages");
        setExtensionFolders(m_extension, m_root / "tmp");
        // The lookup captures this fixture, so it must be taken back in TearDown, before the
        // fixture is destroyed.
        setModelFolderLookup([this](fs::path& folder) {
            folder = m_models;
            return true;
        });
    }
    void TearDown() override {
        setModelFolderLookup(nullptr);
        // Empty paths undo the setting, so later tests do not look into a folder that is gone.
        setExtensionFolders(fs::path(), fs::path());
    }

    // A picture file whose pixel (x, y), counted from the top row as files store them, has colour(x, y)
    // and, when alpha is given, alpha(x, y).
    void writePicture(const fs::path& path, int width, int height,
                      const std::function<wxColour(int, int)>& colour,
                      const std::function<int(int, int)>& alpha = nullptr) {
        wxImage picture(width, height);
        // The alpha channel has to exist before single alpha values can be set in the loop.
        if (alpha) picture.SetAlpha();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const wxColour c = colour(x, y);
                picture.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
                if (alpha) picture.SetAlpha(x, y, static_cast<unsigned char>(alpha(x, y)));
            }
        // A failed assertion returns from this helper only; the calling test goes on and then
        // fails on the picture it lacks.
        ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(path.string().c_str()), wxBITMAP_TYPE_PNG));
    }

    int run(LayerMaskImage& layer, boost::shared_ptr<Image>& image, const std::string& name, bool alphaAsMask,
            const char* operation = "intersect") {
        // Starts from the layer's present parameters, so settings made beforehand, such as
        // invert_mask, survive. The file name, the alpha switch and the operation are overwritten
        // on each call.
        kt::parameter_map_t p = layer.getParameters();
        p["file_name"] = name;
        p["alpha_as_mask"] = alphaAsMask;
        p["operation"] = std::string(operation);
        layer.setParameters(p);
        int steps = 0;
        const int result = layer.process(image, 0, steps);
        EXPECT_EQ(steps, 1);
        return result;
    }
};

// The parameter interface is mixed in separately because ImageMask already derives from the test
// base, which TestWithParam would bring in a second time.
class ImageMaskThreads : public ImageMask, public ::testing::WithParamInterface<int> {
protected:
    masktest::ThreadCount m_threads{GetParam()};
};

TEST_P(ImageMaskThreads, UpperHalfOfThePictureCoversTheUpperHalfOfTheView) {
    // Black above, white below, as the picture is seen; stretched from 40 x 20 to the image's size.
    const fs::path file = m_root / "half.png";
    writePicture(file, 40, 20,
                 [](int, int y) { return y < 10 ? wxColour(0, 0, 0) : wxColour(255, 255, 255); });
    // Three channels check that an alpha channel is added, four that an existing one is used.
    for (int channels : {3, 4}) {
        LayerMaskImage layer(1);
        boost::shared_ptr<Image> image = patternImage(1024, 128, channels, 255);
        ASSERT_EQ(run(layer, image, file.string(), false), LayerDone) << layer.m_errorMessage;
        ASSERT_EQ(image->channels, 4);
        EXPECT_TRUE(masktest::colourUnchanged(*image));
        for (int x : {0, 500, 1023}) {
            // Row 127 is the top of the view and takes the picture's black row 0. The halves meet
            // at row 64; the rows near it are not sampled, as stretching may blend them.
            EXPECT_EQ(alphaAt(*image, x, 127), 0);
            EXPECT_EQ(alphaAt(*image, x, 90), 0);
            EXPECT_EQ(alphaAt(*image, x, 40), 255);
            EXPECT_EQ(alphaAt(*image, x, 0), 255);
        }
    }
}

TEST_P(ImageMaskThreads, PictureValuesByColourMeanOrAlpha) {
    // Four bands of columns: grey 128, pure red, (200, 100, 50), white fully transparent.
    const auto colour = [](int x, int) {
        switch (x / 256) {
        case 0:
            return wxColour(128, 128, 128);
        case 1:
            return wxColour(255, 0, 0);
        case 2:
            return wxColour(200, 100, 50);
        default:
            return wxColour(255, 255, 255);
        }
    };
    const fs::path file = m_root / "bands.png";
    // Alpha is 128 in the grey band, 255 in the next two and 0 in the white one. Without
    // alpha_as_mask these values must have no influence, so transparent white still counts as 255.
    writePicture(file, 1024, 64, colour, [](int x, int) { return x < 256 ? 128 : x < 768 ? 255 : 0; });
    struct Case {
        bool alphaAsMask;
        const char* operation;
        int alpha;
        int expected[4];
    } cases[] = {
        {false, "intersect", 255, {128, 85, 116, 255}}, {false, "intersect", 200, {100, 66, 91, 200}},
        {false, "add", 0, {128, 85, 116, 255}},         {false, "subtract", 255, {127, 170, 138, 0}},
        {true, "intersect", 255, {128, 255, 255, 0}},
    };
    // The colour mean keeps its fraction until the end: (200 + 100 + 50) / 3 is 116.67.
    // Intersected with alpha 200 it gives 91.5 and so 91, and subtracted from 255 it gives 138.33
    // and so 138; a mean cut to 116 first would give 90 and 139. Red is 255 / 3 = 85, and with
    // alpha 200 it gives 66.67, cut to 66.
    for (const Case& c : cases) {
        LayerMaskImage layer(1);
        boost::shared_ptr<Image> image = patternImage(1024, 64, 4, c.alpha);
        ASSERT_EQ(run(layer, image, file.string(), c.alphaAsMask, c.operation), LayerDone);
        // Picture and image are both 1024 x 64, so no scaling takes part, and column band * 256 +
        // 100 lies well inside its band.
        for (int band = 0; band < 4; ++band)
            for (int y : {0, 33, 63})
                EXPECT_EQ(alphaAt(*image, band * 256 + 100, y), c.expected[band])
                    << c.operation << " alpha " << c.alpha << " band " << band;
    }
}

TEST_P(ImageMaskThreads, InvertedGreyFallsJustBelowHalf) {
    const fs::path file = m_root / "grey.png";
    writePicture(file, 8, 8, [](int, int) { return wxColour(128, 128, 128); });
    LayerMaskImage layer(1);
    kt::parameter_map_t p = layer.getParameters();
    // Set before run, which leaves this parameter as it finds it.
    p["invert_mask"] = true;
    layer.setParameters(p);
    boost::shared_ptr<Image> image = patternImage(512, 256, 3, 255);
    ASSERT_EQ(run(layer, image, file.string(), false), LayerDone);
    // One less than the plain 255 - 128 = 127 of the subtract case: the inverted value lands just
    // below 127 and is cut off, not rounded.
    EXPECT_EQ(alphaAt(*image, 0, 0), 126);
    EXPECT_EQ(alphaAt(*image, 511, 255), 126);
}

INSTANTIATE_TEST_SUITE_P(Threads, ImageMaskThreads, ::testing::Values(1, 4));

TEST_F(ImageMask, AlphaAsMaskOnAPictureWithoutAlphaUsesTheColourMean) {
    const fs::path file = m_root / "opaque.png";
    writePicture(file, 16, 16, [](int, int) { return wxColour(255, 0, 0); });
    LayerMaskImage layer(1);
    boost::shared_ptr<Image> image = patternImage(16, 16, 4, 255);
    ASSERT_EQ(run(layer, image, file.string(), true), LayerDone);
    // With no alpha to read, the switch is ignored and pure red counts as its mean, 255 / 3.
    EXPECT_EQ(alphaAt(*image, 5, 5), 85);
}

// A GIF's transparency is a mask colour to the toolkit; as a mask it is the picture's transparency.
TEST_F(ImageMask, AGifsTransparencyIsItsAlpha) {
    const fs::path file = m_root / "transparent.gif";
    // Transparent left half, white right half.
    ASSERT_EQ(
        0, std::system(
               ("convert -size 16x16 xc:none -size 16x16 xc:white +append '" + file.string() + "'").c_str()));
    // The command above joins two 16 x 16 squares side by side, so the picture is 32 x 16, exactly
    // the size of the image below. It needs the convert program to be installed.
    LayerMaskImage layer(1);
    boost::shared_ptr<Image> image = patternImage(32, 16, 4, 255);
    ASSERT_EQ(run(layer, image, file.string(), true), LayerDone) << layer.m_errorMessage;
    EXPECT_EQ(alphaAt(*image, 4, 8), 0) << "the transparent half";
    EXPECT_EQ(alphaAt(*image, 28, 8), 255);
}

TEST_F(ImageMask, WiderPictureIsSqueezedNotCropped) {
    // 200 x 100: white left half, black right half, onto 100 x 100.
    const fs::path file = m_root / "wide.png";
    writePicture(file, 200, 100,
                 [](int x, int) { return x < 100 ? wxColour(255, 255, 255) : wxColour(0, 0, 0); });
    LayerMaskImage layer(1);
    boost::shared_ptr<Image> image = patternImage(100, 100, 4, 255);
    ASSERT_EQ(run(layer, image, file.string(), false), LayerDone);
    EXPECT_EQ(alphaAt(*image, 10, 50), 255);
    // Squeezing 200 columns into 100 moves the border from column 100 to 50, so 45 is still white
    // and 55 already black. Keeping just the left 100 columns would leave white everywhere.
    EXPECT_EQ(alphaAt(*image, 45, 50), 255);
    EXPECT_EQ(alphaAt(*image, 55, 50), 0);
    EXPECT_EQ(alphaAt(*image, 90, 50), 0);
}

TEST_F(ImageMask, RelativeNamesAreFoundInTheModelFolderThenTheInstalledPictures) {
    // The grey of a picture tells which file was read: 0 for the model folder, 128 for the
    // installed one, 255 for the installed namesake.
    writePicture(m_models / "model.png", 32, 32, [](int, int) { return wxColour(0, 0, 0); });
    writePicture(m_extension / "LayerImageImages" / "installed.png", 32, 32,
                 [](int, int) { return wxColour(128, 128, 128); });
    // A name in both places: the model's folder wins.
    writePicture(m_extension / "LayerImageImages" / "model.png", 32, 32,
                 [](int, int) { return wxColour(255, 255, 255); });
    LayerMaskImage layer(1);
    boost::shared_ptr<Image> image = patternImage(32, 32, 4, 255);
    ASSERT_EQ(run(layer, image, "model.png", false), LayerDone) << layer.m_errorMessage;
    EXPECT_EQ(alphaAt(*image, 3, 3), 0);
    image = patternImage(32, 32, 4, 255);
    ASSERT_EQ(run(layer, image, "installed.png", false), LayerDone) << layer.m_errorMessage;
    EXPECT_EQ(alphaAt(*image, 3, 3), 128);

    // Without a model folder only the installed pictures remain.
    setModelFolderLookup([](fs::path& folder) {
        folder.clear();
        return true;
    });
    // The same layer and the same name must now yield the other file, so a result kept from the
    // first lookup would show up as 0.
    image = patternImage(32, 32, 4, 255);
    ASSERT_EQ(run(layer, image, "model.png", false), LayerDone);
    EXPECT_EQ(alphaAt(*image, 3, 3), 255);
}

TEST_F(ImageMask, FailuresLeaveTheImageAsItWas) {
    LayerMaskImage layer(1);
    boost::shared_ptr<Image> image = patternImage(32, 32, 3, 255);
    EXPECT_EQ(run(layer, image, "", false), LayerFailed);
    EXPECT_EQ(layer.m_errorMessage, "No image specified");
    EXPECT_EQ(image->channels, 3);

    kt::parameter_map_t p = layer.getParameters();
    // A missing entry must fail like an empty one. The layer is processed directly, because run
    // would put file_name back.
    p.erase("file_name");
    layer.setParameters(p);
    int steps = 0;
    EXPECT_EQ(layer.process(image, 0, steps), LayerFailed);
    EXPECT_EQ(layer.m_errorMessage, "No image specified");

    EXPECT_EQ(run(layer, image, "no such picture.png", false), LayerFailed);
    EXPECT_EQ(layer.m_errorMessage, "Unable to load image \"no such picture.png\"");
    EXPECT_EQ(image->channels, 3);

    const fs::path notAPicture = m_models / "text.png";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the layer opens the file.
    fs::ofstream(notAPicture) << "not a picture";
    EXPECT_EQ(run(layer, image, notAPicture.string(), false), LayerFailed);
    EXPECT_EQ(layer.m_errorMessage, "Unable to load image \"" + notAPicture.string() +
                                        "\": it is not a picture of a known format, or it is damaged");

    writePicture(m_root / "ok.png", 4, 4, [](int, int) { return wxColour(255, 255, 255); });
    EXPECT_EQ(run(layer, image, (m_root / "ok.png").string(), false, "union"), LayerFailed);
    EXPECT_EQ(layer.m_errorMessage, "Unable to apply mask");
    // The picture loads, so the failure comes late: the image has already gained its fourth
    // channel, but its colours are untouched. The earlier failures stop while it still has three.
    EXPECT_EQ(image->channels, 4);
    EXPECT_TRUE(masktest::colourUnchanged(*image));

    // Without an image and without a view to capture there is nothing to mask.
    boost::shared_ptr<Image> none;
    EXPECT_EQ(run(layer, none, (m_root / "ok.png").string(), false), LayerFailed);
    EXPECT_EQ(layer.m_errorMessage, "No image to process");
}

// A mask picture is looked at before it is decoded, as a layer's picture is.
TEST_F(ImageMask, AHugePictureOrAFifoIsRefusedWithItsReason) {
    const std::string bomb = (m_root / "bomb.png").string(), fifo = (m_root / "fifo.png").string();
    const std::string frames = (m_root / "frames.gif").string();
    // Decoded, 20000 x 20000 pixels at three bytes each would take 1.2 billion bytes, far above
    // the limit of 256 MiB set below.
    picturebomb::write(bomb, 20000, 20000);
    // One frame of 4000 x 4000 is within the side limit; only the sum, 16000000 * 20 = 320000000
    // pixels, is too much.
    picturebomb::writeGif(frames, 4000, 4000, 20);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string name, reason;
    } cases[] = {{bomb, "it is 20000 x 20000 pixels, more than 16000 a side"},
                 {frames, "it is 20 frames, 320000000 pixels in all, more than 256000000"},
                 {fifo, "it is not a file"}};
    for (const auto& c : cases) {
        // Opening a FIFO to read waits until somebody writes to it. The alarm ends such a hang
        // after 30 seconds, so the case fails instead of blocking the run.
        const int result = underMemoryLimit(size_t(256) << 20, [this, &c] {
            ::alarm(30);
            LayerMaskImage layer(1);
            boost::shared_ptr<Image> image = patternImage(32, 32, 3, 255);
            // The image must keep its three channels, so the refusal has to come before any work
            // on it.
            return run(layer, image, c.name, false) == LayerFailed &&
                   layer.m_errorMessage == "Unable to load image \"" + c.name + "\": " + c.reason &&
                   image->channels == 3;
        });
        EXPECT_EQ(result, 0) << c.name;
    }
}

TEST_F(ImageMask, AnImageMaskHandedNoImageCapturesTheView) {
    sourcetest::InstalledHost installed;
    installed.host->width = 48;
    installed.host->height = 24;
    writePicture(m_root / "white.png", 4, 4, [](int, int) { return wxColour(255, 255, 255); });
    LayerMaskImage layer(1);
    boost::shared_ptr<Image> image;
    ASSERT_EQ(run(layer, image, (m_root / "white.png").string(), false), LayerDone) << layer.m_errorMessage;
    ASSERT_TRUE(image && image->isOk());
    EXPECT_EQ(image->width, 48);
    EXPECT_EQ(image->height, 24);
    EXPECT_EQ(image->channels, 4);
    // A 4 x 4 white picture is stretched over the captured 48 x 24 view, so the mask is full
    // there.
    EXPECT_EQ(alphaAt(*image, 10, 10), 255);
}

TEST(MaskRegistration, StackCreatesTheMaskTypes) {
    // Must come first: the types can be created by number only once they are registered.
    registerMaskLayers();
    for (int type : {16, 17, 18, 19, 23}) {
        const boost::shared_ptr<Layer> layer = createRegisteredLayer(type, 7);
        // Stops here on a null layer, since the checks below dereference it; the type number in
        // the message tells which one is missing.
        ASSERT_TRUE(layer) << type;
        EXPECT_EQ(layer->getType(), type);
        EXPECT_EQ(layer->getId(), 7);
        EXPECT_TRUE(layer->isMask());
    }
}

} // namespace
