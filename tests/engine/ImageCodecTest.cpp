// The output image's encoders (read from the image's bottom-up rows, no upright copy) and the capture's
// PNG reader: the pixels a file holds are the picture's, whatever compression the encoder chose.
#include "engine/ImageCodec.h"
#include "engine/Image.h"
#include "engine/ImageFile.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using limnex::Image;

// Gives each test a scratch folder and the four wxWidgets image handlers with which the reference
// files are written and the results read back.
class ImageCodec : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler list belongs to the process, so a handler is added only if an earlier
        // fixture hasn't done so.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_TIFF)) wxImage::AddHandler(new wxTIFFHandler);
        m_folder = m_scratch.dir();
    }

    std::string path(const std::string& name) const { return (m_folder / name).string(); }

    limnex::test::ScratchFolder m_scratch{"limnex-codec"};
    fs::path m_folder;
};

// Pencil lines on paper (which compresses best unfiltered) or smooth shading (best from the row above).
Image picture(int width, int height, int channels, bool smooth) {
    // Starts as white paper with opaque alpha; the line pattern then touches only the pixels its
    // condition picks.
    Image image(width, height, channels, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = image.data + (size_t(y) * width + x) * channels;
            if (smooth) {
                // Since x is below width, the quotient stays at 254 or less and the cast doesn't
                // wrap. The sine below likewise stays within 28 to 228.
                p[0] = (unsigned char)(x * 255 / width);
                p[1] = (unsigned char)(y * 255 / height);
                p[2] = (unsigned char)(128 + 100 * std::sin(0.05 * (x + y)));
            } else if ((x * 7 + y * 3) % 23 == 0 || (x + 2 * y) % 41 < 2) {
                p[0] = p[1] = p[2] = (unsigned char)(40 + (x * y) % 60);
            }
            // Wraps past 255 in the 300 pixel wide picture. The alpha differs from pixel to pixel,
            // so a writer that mixed it into the colours would be noticed.
            if (channels == 4) p[3] = (unsigned char)(x + y);
        }
    return image;
}

// The upright RGB bytes of the image's bottom-left width x height, as a file should hold them.
std::vector<unsigned char> upright(const Image& image, int width, int height) {
    std::vector<unsigned char> rgb;
    // Starts at the top row of the requested part, not of the image: for 64 x 48 out of 65 x 49
    // the image's uppermost row and rightmost column are left out. The row stride stays
    // image.width.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rgb.push_back(image.data[(size_t(y) * image.width + x) * image.channels + c]);
    return rgb;
}

// Returns the file's RGB bytes from the top row down. An unreadable file gives an empty vector and
// leaves width and height alone, so the comparison fails instead of the helper.
std::vector<unsigned char> decoded(const std::string& file, int& width, int& height) {
    // Silences wxWidgets' own error messages until the function returns.
    wxLogNull quiet;
    wxImage loaded;
    if (!loaded.LoadFile(file) || !loaded.IsOk()) return {};
    width = loaded.GetWidth();
    height = loaded.GetHeight();
    return std::vector<unsigned char>(loaded.GetData(), loaded.GetData() + size_t(width) * height * 3);
}

// Reads the raw bytes; stream buffer iterators skip no white space, unlike formatted input. A file
// that can't be opened gives an empty string.
std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ImageCodec, APngHoldsThePicturesPixelsUpright) {
    struct Case {
        int width, height, channels;
        bool smooth;
        // The part to write, counted from the image's bottom-left corner. Parts smaller than the
        // image show whether the writer mixes up the part's width with the image's row stride.
        int partWidth, partHeight;
    } cases[] = {
        {97, 61, 3, false, 97, 61}, {97, 61, 3, true, 97, 61}, {64, 48, 4, false, 64, 48},
        {65, 49, 3, true, 64, 48},  {1, 1, 3, false, 1, 1},    {300, 7, 4, true, 299, 6},
    };
    for (const Case& c : cases) {
        const Image image = picture(c.width, c.height, c.channels, c.smooth);
        const std::string file = path("out.png");
        std::string error;
        ASSERT_TRUE(limnex::writeImageFile(image, c.partWidth, c.partHeight, file, error)) << error;
        int width = 0, height = 0;
        // Evaluated before the size checks below, which need the width and height this call fills
        // in.
        EXPECT_EQ(upright(image, c.partWidth, c.partHeight), decoded(file, width, height))
            << c.width << "x" << c.height << "x" << c.channels << (c.smooth ? " smooth" : " lines");
        EXPECT_EQ(c.partWidth, width);
        EXPECT_EQ(c.partHeight, height);
    }
}

TEST_F(ImageCodec, AJpegIsTheFileWxWidgetsWritesForThePicture) {
    for (int channels : {3, 4}) {
        const Image image = picture(131, 77, channels, true);
        std::string error;
        // The upper-case extension must choose the JPEG writer as well, and the part is one column
        // and one row short of the image.
        ASSERT_TRUE(limnex::writeImageFile(image, 130, 76, path("ours.JPG"), error)) << error;
        wxImage reference;
        ASSERT_TRUE(limnex::uprightPicture(image, 130, 76, reference));
        ASSERT_TRUE(reference.SaveFile(path("theirs.jpg"), wxBITMAP_TYPE_JPEG));
        // Equal bytes mean equal pixels and equal encoder settings; a pixel comparison would be
        // too loose here because JPEG is lossy.
        EXPECT_EQ(contents(path("theirs.jpg")), contents(path("ours.JPG"))) << channels << " channels";
    }
}

// BMP is written from the image's bottom-up rows, TIFF from an upright copy: either way the file holds the
// bytes wxWidgets writes for the upright picture (TIFF with LZW).
TEST_F(ImageCodec, BmpAndTiffAreTheFilesWxWidgetsWritesForThePicture) {
    // BMP rows are padded to a multiple of four bytes. The written widths 33, 34, 31 and 1 make
    // rows of 99, 102, 93 and 3 bytes, so paddings of 1, 2 and 3 bytes all occur.
    struct Case {
        int width, height, channels, partWidth, partHeight;
    } cases[] = {{33, 20, 3, 33, 20}, {34, 21, 4, 34, 21}, {35, 22, 3, 31, 19}, {1, 1, 3, 1, 1}};
    for (const Case& c : cases)
        for (const char* name : {"ours.bmp", "ours.TIF"}) {
            const Image image = picture(c.width, c.height, c.channels, true);
            std::string error;
            ASSERT_TRUE(limnex::writeImageFile(image, c.partWidth, c.partHeight, path(name), error)) << error;
            wxImage reference;
            ASSERT_TRUE(limnex::uprightPicture(image, c.partWidth, c.partHeight, reference));
            const bool tiff = std::string(name).find("TIF") != std::string::npos;
            // 5 is LZW in TIFF's compression numbering. The reference has to ask for it, or its
            // bytes would depend on the toolkit's default.
            if (tiff) reference.SetOption(wxIMAGE_OPTION_COMPRESSION, 5);
            // The name has no extension to go by, so the format is passed explicitly.
            ASSERT_TRUE(reference.SaveFile(path("theirs"), tiff ? wxBITMAP_TYPE_TIFF : wxBITMAP_TYPE_BMP));
            EXPECT_EQ(contents(path("theirs")), contents(path(name)))
                << name << " " << c.width << "x" << c.height << "x" << c.channels;
        }
}

TEST_F(ImageCodec, OtherFormatsGoThroughTheUprightPicture) {
    const Image image = picture(33, 20, 3, false);
    std::string error;
    for (const char* name : {"out.bmp", "out.tif", "out.TIFF"}) {
        ASSERT_TRUE(limnex::writeImageFile(image, 33, 20, path(name), error)) << error;
        int width = 0, height = 0;
        EXPECT_EQ(upright(image, 33, 20), decoded(path(name), width, height)) << name;
    }
    // The bare pixels take 1980 bytes, so a file below that, headers included, can't hold them
    // uncompressed.
    EXPECT_LT(fs::file_size(path("out.tif")), 33u * 20 * 3) << "compressed";
    // An unknown extension is refused without leaving a file behind.
    EXPECT_FALSE(limnex::writeImageFile(image, 33, 20, path("out.xyz"), error));
    EXPECT_FALSE(fs::exists(path("out.xyz")));
}

TEST_F(ImageCodec, AFailedWriteSaysWhyAndLeavesTheFileAsItWas) {
    const Image image = picture(40, 30, 3, false);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the first attempt to overwrite it.
    std::ofstream(path("kept.png")) << "earlier";
    std::string error;
    // Three separate reasons to fail follow: a part wider than the image, an image without pixels,
    // and a folder that doesn't exist.
    EXPECT_FALSE(limnex::writeImageFile(image, 41, 30, path("kept.png"), error)) << "wider than the image";
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(limnex::writeImageFile(Image(), 40, 30, path("kept.png"), error));
    EXPECT_FALSE(limnex::writeImageFile(image, 40, 30, path("no folder/out.png"), error));
    EXPECT_EQ("earlier", contents(path("kept.png")));
    for (const auto& entry : fs::directory_iterator(m_folder))
        EXPECT_EQ("kept.png", entry.path().filename().string()) << "a temporary file stayed";

    // The receiver's failure stops the encoder and is its reason.
    for (bool png : {true, false}) {
        int calls = 0;
        // Stands in for the receiver of the encoded bytes. Returning false refuses the chunk, and
        // the text put in why has to come out as the encoder's error.
        const limnex::EncodedBytes refuse = [&calls](const unsigned char*, size_t, std::string& why) {
            ++calls;
            why = "disk full";
            return false;
        };
        // Without this the reason left by the PNG round would satisfy the check in the JPEG round.
        error.clear();
        const Image large = picture(1500, 1500, 3, true);
        EXPECT_FALSE(png ? limnex::encodePng(large, 1500, 1500, refuse, error)
                         : limnex::encodeJpeg(large, 1500, 1500, refuse, error));
        EXPECT_EQ("disk full", error);
        // A second call would mean the encoder went on offering bytes after the refusal.
        EXPECT_EQ(1, calls);
    }
}

TEST_F(ImageCodec, APngIsReadIntoBottomUpRows) {
    for (int channels : {3, 4}) {
        const Image image = picture(57, 31, channels, true);
        wxImage upright(57, 31);
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 57; ++x) {
                // Row y of the upright picture is stored row 30 - y, so the file's top row comes
                // from the image's last one.
                const unsigned char* p = image.data + (size_t(30 - y) * 57 + x) * channels;
                upright.SetRGB(x, y, p[0], p[1], p[2]);
                if (channels == 4) {
                    // Alpha is allocated at the first pixel only; it must exist before SetAlpha
                    // and may not be allocated twice.
                    if (!upright.HasAlpha()) upright.InitAlpha();
                    upright.SetAlpha(x, y, p[3]);
                }
            }
        ASSERT_TRUE(upright.SaveFile(path("in.png"), wxBITMAP_TYPE_PNG));
        // Starts out null, so a successful read has to supply the image itself.
        boost::shared_ptr<Image> read;
        ASSERT_TRUE(limnex::decodePng(path("in.png"), read));
        ASSERT_TRUE(read && read->isOk());
        EXPECT_EQ(channels, read->channels);
        // Compares the whole buffers, which covers the alpha bytes and the row order along with
        // the colours.
        EXPECT_EQ(std::vector<unsigned char>(image.data, image.data + image.byteCount()),
                  std::vector<unsigned char>(read->data, read->data + read->byteCount()));
    }
    boost::shared_ptr<Image> kept(new Image(2, 2, 3, 7));
    std::ofstream(path("not.png")) << "not a picture";
    EXPECT_FALSE(limnex::decodePng(path("not.png"), kept));
    EXPECT_FALSE(limnex::decodePng(path("missing.png"), kept));
    EXPECT_EQ(2, kept->width) << "a failed read leaves the image as it was";
}

} // namespace
