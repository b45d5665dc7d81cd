/*
 * Checks Image, a buffer of interleaved bytes with the bottom row first, from its constructors and
 * fills through its conversions to and from wxImage and CImg to loading from files. Channel c of a
 * pixel sits at (y * width + x) * channels + c, and expected values are worked out from that. The
 * file tests first write a PNG with wxWidgets and then load it. The last test follows freed
 * buffers through a process-wide pool, so it empties the pool before it starts and when it ends.
 */
#include "engine/Image.h"
#include "engine/ImageBuffers.h"

#include "params/MathTypes.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// Has to be defined before CImg.h is included: it switches off the library's window support, which
// would otherwise bring in the platform's display headers.
#define cimg_display 0
#include <CImg.h>

namespace {

using limnex::Image;

// Widens the bytes to int so that they compare with plain number lists and a failure prints
// numbers instead of characters.
std::vector<int> bytes(const Image& image) {
    return std::vector<int>(image.data, image.data + image.byteCount());
}

TEST(Image, ConstructorsFillAndCopy) {
    EXPECT_FALSE(Image().isOk());
    // The fill value is reduced to a byte: 300 - 256 = 44, in 4 * 2 * 3 = 24 places.
    const Image filled(4, 2, 3, 300);
    EXPECT_EQ(bytes(filled), std::vector<int>(24, 44));

    // An image of zero width counts as ok with 0 bytes, unlike a default-constructed one.
    const Image empty(0, 5, 3, 1);
    EXPECT_TRUE(empty.isOk());
    EXPECT_EQ(empty.byteCount(), 0u);

    // Components are scaled by 255, cut off and clamped: 0.5 gives 127, 1.2 gives 255 and -0.1
    // gives 0. The fourth one isn't used as alpha; alpha comes from the array, and a null array
    // makes a three-channel image.
    const kt::math::vec4<float> colour(0.5f, 1.2f, -0.1f, 0.3f);
    EXPECT_EQ(bytes(Image(1, 1, colour, nullptr)), (std::vector<int>{127, 255, 0}));
    const unsigned char alpha[2] = {9, 250};
    EXPECT_EQ(bytes(Image(2, 1, colour, alpha)), (std::vector<int>{127, 255, 0, 9, 127, 255, 0, 250}));

    const unsigned char rgb[6] = {1, 2, 3, 4, 5, 6};
    const Image rgba(2, 1, rgb, alpha);
    EXPECT_EQ(bytes(rgba), (std::vector<int>{1, 2, 3, 9, 4, 5, 6, 250}));

    Image copy(rgba);
    // Writing to the copy must not show in the source, so each image needs its own buffer.
    copy.data[0] = 99;
    EXPECT_EQ(rgba.data[0], 1);
    Image assigned;
    assigned = copy;
    EXPECT_EQ(bytes(assigned), bytes(copy));

    Image cleared(copy);
    // clear drops the pixels but keeps the width, so only isOk tells whether there is anything to
    // read. Copying such an image must work too.
    cleared.clear();
    EXPECT_FALSE(cleared.isOk());
    EXPECT_EQ(cleared.width, 2);
    const Image copyOfEmpty(cleared);
    EXPECT_FALSE(copyOfEmpty.isOk());
}

TEST(Image, InitWithMaskScalesAlpha) {
    const unsigned char rgb[6] = {1, 2, 3, 4, 5, 6};
    const unsigned char alpha[2] = {255, 128};
    const unsigned char mask[2] = {128, 128};
    Image image;
    // Alpha and mask are multiplied and divided by 255: 255 * 128 / 255 = 128, and 128 * 128 / 255
    // = 64 after cutting off the fraction.
    image.init(2, 1, rgb, alpha, mask);
    EXPECT_EQ(image.data[3], 128);
    EXPECT_EQ(image.data[7], 64);
}

TEST(Image, SizesAreCheckedBeforeAllocating) {
    EXPECT_THROW(Image(-1, 5, 3, 0), std::length_error);
    // The product is 2 to the power of 90, which no 64-bit size can hold; it has to be refused
    // rather than wrap to a small allocation.
    EXPECT_THROW(Image::byteCount(1 << 30, 1 << 30, 1 << 30), std::length_error);
    EXPECT_EQ(Image::byteCount(1920, 1080, 4), size_t(1920) * 1080 * 4);
}

// A cleared image has no buffer to write grey into, and one without channels no colour to read.
TEST(Image, ClearedAndChannelLessImagesAreRefused) {
    limnex::Image cleared(4, 4, 3, 7);
    cleared.clear();
    const std::vector<unsigned char> grey(16, 9);
    EXPECT_FALSE(cleared.setGrayscale(grey.data()));
    limnex::Image none(4, 4, 0, new unsigned char[1]);
    cimg_library::CImg<unsigned char> out;
    EXPECT_FALSE(none.getRGB(out));
    limnex::Image whole(4, 4, 3, 7);
    EXPECT_TRUE(whole.setGrayscale(grey.data()));
    // The last of the 4 * 4 * 3 = 48 bytes, so the grey reached every row.
    EXPECT_EQ(9, whole.data[47]);
}

TEST(Image, FillRgbKeepsAlpha) {
    Image image(2, 2, 4, 7);
    image.fillRGB(kt::math::vec4<float>(1.0f, 0.0f, 0.5f, 0.0f));
    EXPECT_EQ(bytes(image),
              (std::vector<int>{255, 0, 127, 7, 255, 0, 127, 7, 255, 0, 127, 7, 255, 0, 127, 7}));
}

TEST(Image, CreateImageTakesTheBottomLeftOrTheWhole) {
    Image image(10, 10, 4, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            for (int c = 0; c < 4; ++c)
                image.data[(y * 10 + x) * 4 + c] = static_cast<unsigned char>(y * 10 + x + c);
    wxImage whole;
    // One row more than the image has: the result is the whole picture, with no read past the
    // buffer.
    image.createImage(whole, 10, 11);
    ASSERT_TRUE(whole.IsOk());
    EXPECT_EQ(whole.GetWidth(), 10);
    EXPECT_FALSE(whole.HasAlpha());
    // 2 * 10 + 3 = 23 is the value stored in row 2, so the rows are copied in stored order and not
    // flipped.
    EXPECT_EQ(whole.GetRed(3, 2), 23);
    EXPECT_EQ(whole.GetBlue(3, 2), 25);

    wxImage part;
    image.createImage(part, 4, 3);
    ASSERT_EQ(part.GetWidth(), 4);
    ASSERT_EQ(part.GetHeight(), 3);
    // 2 * 10 + 3 + 1 = 24: the source is still stepped through by its own width of 10, not by the
    // part's 4.
    EXPECT_EQ(part.GetGreen(3, 2), 24);

    wxImage untouched(2, 2);
    untouched.SetRGB(0, 0, 1, 2, 3);
    Image().createImage(untouched, 0, 0);
    EXPECT_EQ(untouched.GetWidth(), 2);
    EXPECT_EQ(untouched.GetRed(0, 0), 1);
}

TEST(Image, CImgConversions) {
    Image image(3, 2, 4, 200);
    cimg_library::CImg<unsigned char> planes;
    ASSERT_TRUE(image.getRGB(planes));
    EXPECT_EQ(planes.spectrum(), 3);
    // CImg keeps one plane per channel and is addressed as x, y, z, channel; the alpha gets no
    // plane.
    EXPECT_EQ(planes(2, 1, 0, 2), 200);

    cimg_library::CImg<unsigned char> grey(3, 2, 1, 1, 50);
    ASSERT_TRUE(image.setRGB(grey));
    EXPECT_EQ(bytes(image).front(), 50);
    EXPECT_EQ(image.data[3], 200);

    cimg_library::CImg<unsigned char> colour(3, 2, 1, 3, 0);
    colour.get_shared_channel(0).fill(10);
    colour.get_shared_channel(1).fill(20);
    colour.get_shared_channel(2).fill(31);
    // The grey is the plain average, (10 + 20 + 31) / 3 = 20, where the usual luma weights would
    // give 18. This overload leaves the alpha at 200.
    ASSERT_TRUE(image.setGrayscale(colour));
    EXPECT_EQ(image.data[0], 20);
    EXPECT_EQ(image.data[3], 200);

    // A width of 4 against 3: both setters must refuse before they write anything.
    cimg_library::CImg<unsigned char> wrong(4, 2, 1, 3, 0);
    EXPECT_FALSE(image.setRGB(wrong));
    EXPECT_FALSE(image.setGrayscale(wrong));
    EXPECT_EQ(image.data[0], 20);

    const unsigned char values[6] = {1, 2, 3, 4, 5, 6};
    image.setGrayscale(values);
    // This is the alpha byte of the last pixel. The overload that takes a plain array writes the
    // grey into all four channels, unlike the CImg one.
    EXPECT_EQ(image.data[4 * 5 + 3], 6);
    Image::getGrayscale(3, 2, values, grey);
    // Column 1 of row 1 is entry 1 * 3 + 1 = 4 of the array, which holds 5.
    EXPECT_EQ(grey(1, 1), 5);
}

class ImageFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    }
    std::string folder = ::testing::TempDir();

    // A w x h picture whose red is the column and green the row counted from the top.
    std::string write(const std::string& name, int w, int h, bool alpha) {
        wxImage picture(w, h);
        // Allocates the alpha channel, which the SetAlpha calls for single pixels need.
        if (alpha) picture.SetAlpha();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                picture.SetRGB(x, y, static_cast<unsigned char>(x), static_cast<unsigned char>(y), 7);
                if (alpha) picture.SetAlpha(x, y, 128);
            }
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
        return path;
    }
};

TEST_F(ImageFile, LoadFlipsRowsToBottomUp) {
    // With a width of -1 the picture keeps its own size: the height of 5 is ignored and 3 rows
    // come out.
    const Image image(wxString(write("flip.png", 4, 3, false)), -1, 5, nullptr, false);
    ASSERT_TRUE(image.isOk());
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.data[1], 2); // row 0 is the picture's bottom row
    EXPECT_EQ(image.data[(2 * 4 + 3) * 3 + 0], 3);
}

TEST_F(ImageFile, KeepProportionsCropsTheBottomLeft) {
    const std::string path = write("wide.png", 200, 100, false);
    const Image cropped(wxString(path), 100, 100, nullptr, true);
    ASSERT_EQ(cropped.width, 100);
    EXPECT_EQ(cropped.data[(50 * 100 + 99) * 3], 99); // columns 0..99 kept at scale 1
    // The full 200 columns are squeezed into 100, so column 99 shows red from near column 198, not
    // 99.
    const Image squeezed(wxString(path), 100, 100, nullptr, false);
    ASSERT_EQ(squeezed.width, 100);
    EXPECT_GT(squeezed.data[(50 * 100 + 99) * 3], 150);
}

TEST_F(ImageFile, AlphaAndMaskCombine) {
    const std::string path = write("alpha.png", 2, 2, true);
    const unsigned char mask[4] = {128, 128, 255, 0};
    // The file's alpha of 128 is scaled by the mask: 128 gives 64, 255 keeps 128 and 0 gives 0. A
    // picture without alpha, as below, takes the mask itself as its fourth channel.
    const Image image(wxString(path), -1, -1, mask, false);
    ASSERT_EQ(image.channels, 4);
    EXPECT_EQ(image.data[3], 64);
    EXPECT_EQ(image.data[11], 128);
    EXPECT_EQ(image.data[15], 0);
    const Image masked(wxString(write("plain.png", 2, 2, false)), -1, -1, mask, false);
    ASSERT_EQ(masked.channels, 4);
    EXPECT_EQ(masked.data[3], 128);
}

TEST_F(ImageFile, MissingOrDamagedFilesGiveAnEmptyImage) {
    EXPECT_FALSE(Image(wxString(folder + "/none.png"), -1, -1, nullptr, false).isOk());
    const std::string text = folder + "/text.png";
    std::FILE* file = std::fopen(text.c_str(), "w");
    std::fputs("not a picture", file);
    std::fclose(file);
    // The constructor reports a file it can't decode through isOk, not by throwing.
    EXPECT_FALSE(Image(wxString(text), -1, -1, nullptr, false).isOk());
}

// Large freed buffers wait for the next request of their size; small ones and the excess over the bound
// go back to the system.
TEST(ImageBuffers, LargeBuffersWaitForTheNextImageOfTheirSize) {
    using namespace limnex::imagebuffers;
    // Images destroyed by earlier tests may have left buffers waiting, which would upset the byte
    // counts below.
    release();
    const size_t large = kMinKeptBytes * 3;
    unsigned char* first = take(large);
    give(first, large);
    EXPECT_EQ(waitingBytes(), large);
    unsigned char* other = take(large + 1);
    EXPECT_NE(other, first) << "only a request of the same size takes it";
    // Freed directly instead of through give, so that only the first buffer is waiting.
    delete[] other;
    unsigned char* again = take(large);
    EXPECT_EQ(again, first);
    EXPECT_EQ(waitingBytes(), 0u);
    give(again, large);

    give(new unsigned char[kMinKeptBytes - 1], kMinKeptBytes - 1);
    EXPECT_EQ(waitingBytes(), large) << "small buffers are not kept";

    // Offers at least twice the bound. The pool must stop at the bound, yet be so full that not
    // one more buffer of this size would fit.
    for (size_t i = 0; i * large < 2 * kMaxWaitingBytes; ++i)
        give(new unsigned char[large], large);
    EXPECT_LE(waitingBytes(), kMaxWaitingBytes);
    EXPECT_GT(waitingBytes(), kMaxWaitingBytes - large);

    // Images free into the pool and take from it.
    release();
    unsigned char* kept = nullptr;
    {
        limnex::Image image(1024, 1024, 4, 0);
        kept = image.data;
    }
    EXPECT_EQ(waitingBytes(), size_t(1024) * 1024 * 4);
    limnex::Image reused(1024, 1024, 4, 7);
    EXPECT_EQ(reused.data, kept);
    // A reused buffer still holds the old zeros, so the constructor has to fill it right to the
    // end.
    EXPECT_EQ(reused.data[1024 * 1024 * 4 - 1], 7);
    release();
    EXPECT_EQ(waitingBytes(), 0u);
}

} // namespace
