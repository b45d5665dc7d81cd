// Pictures read as other programs show them. Each fixture is made by ImageMagick from one upright picture
// and read through the reader that the image layer, the image mask and the previews share; the result,
// blended once over grey as a layer blends, must match ImageMagick's own decode, turned upright and
// blended over the same grey.
#include "engine/PictureFile.h"
#include "engine/Image.h"
#include "engine/InstalledImages.h"
#include "engine/Layer.h"
#include "tests/ScratchFolder.h"

#include <boost/filesystem/operations.hpp>
#include <boost/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

const int kGrey = 127;

std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An EXIF block holding only an Orientation, put right after a JPEG's start marker.
void addExifOrientation(const std::string& path, int orientation, bool bigEndian) {
    std::string jpeg = readAll(path);
    auto u16 = [bigEndian](int v) {
        return bigEndian ? std::string{char(v >> 8), char(v & 0xFF)}
                         : std::string{char(v & 0xFF), char(v >> 8)};
    };
    auto u32 = [&u16, bigEndian](int v) { return bigEndian ? u16(v >> 16) + u16(v) : u16(v) + u16(v >> 16); };
    const std::string tiff = std::string(bigEndian ? "MM" : "II") + u16(42) + u32(8) + u16(1) + u16(274) +
                             u16(3) + u32(1) + u16(orientation) + u16(0) + u32(0);
    const std::string exif = std::string("Exif\0\0", 6) + tiff;
    const int length = int(exif.size()) + 2;
    const std::string segment = std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + exif;
    jpeg.insert(2, segment);
    std::ofstream(path, std::ios::binary) << jpeg;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<int> rgb;
};

// ImageMagick's decode: upright, over grey, after `options`.
Picture reference(const std::string& file, const std::string& scratch, const std::string& options = "") {
    Picture p;
    const std::string raw = scratch + "/reference.rgb";
    const std::string command =
        "convert " + quote(file) + " " + options + " -auto-orient -background 'rgb(127,127,127)' " +
        "-alpha remove -alpha off -depth 8 -write rgb:" + quote(raw) + " -format '%w %h' info:";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe || std::fscanf(pipe, "%d %d", &p.width, &p.height) != 2) p.width = p.height = 0;
    if (pipe) pclose(pipe);
    const std::string bytes = readAll(raw);
    for (unsigned char c : bytes)
        p.rgb.push_back(c);
    return p;
}

// A picture as read, blended over grey as a layer blends by its alpha.
Picture blended(const wxImage& picture) {
    Picture p;
    p.width = picture.GetWidth();
    p.height = picture.GetHeight();
    const unsigned char* rgb = picture.GetData();
    const unsigned char* alpha = picture.HasAlpha() ? picture.GetAlpha() : nullptr;
    for (int i = 0; i < p.width * p.height; ++i) {
        const float a = alpha ? alpha[i] / 255.0f : 1.0f;
        for (int c = 0; c < 3; ++c)
            p.rgb.push_back(int(std::lround(rgb[i * 3 + c] * a + kGrey * (1.0f - a))));
    }
    return p;
}

// The largest difference of any channel, or 256 when the sizes differ.
int difference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty())
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        worst = std::max(worst, std::abs(a.rgb[i] - b.rgb[i]));
    return worst;
}

class PictureFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_TIFF)) wxImage::AddHandler(new wxTIFFHandler);
    }

    void SetUp() override {
        // 48 x 32, a different colour in each part so that every turn and flip shows; an orange at alpha
        // 128, a green at alpha 64 and a fully transparent corner; the same without alpha, and with alpha
        // only on or off.
        ASSERT_EQ(0, std::system(("convert -size 48x32 xc:none -fill 'rgb(255,127,0)' -draw 'rectangle 0,0 "
                                  "15,15' -fill 'rgb(30,60,255)' -draw 'rectangle 16,0 31,15' -fill "
                                  "'rgba(255,127,0,0.502)' -draw 'rectangle 32,0 47,15' -fill "
                                  "'rgba(40,200,90,0.25)' -draw 'rectangle 0,16 23,31' -fill white -draw "
                                  "'rectangle 24,16 39,31' " +
                                  quote(file("upright.png")))
                                     .c_str()));
        ASSERT_EQ(0, std::system(("convert " + quote(file("upright.png")) +
                                  " -background 'rgb(200,30,160)' -alpha remove -alpha off " +
                                  quote(file("opaque.png")))
                                     .c_str()));
        ASSERT_EQ(0, std::system(("convert " + quote(file("upright.png")) +
                                  " -channel A -threshold 50% +channel " + quote(file("onoff.png")))
                                     .c_str()));
    }

    std::string file(const std::string& name) const { return m_scratch.file(name); }

    // Makes `name` from one of the pictures with ImageMagick's options.
    std::string make(const std::string& name, const std::string& from, const std::string& options) {
        const std::string path = file(name);
        EXPECT_EQ(0,
                  std::system(("convert " + quote(file(from)) + " " + options + " " + quote(path)).c_str()))
            << name;
        return path;
    }

    int readDifference(const std::string& path, const std::string& referenceOptions) {
        wxImage picture;
        std::string error;
        if (!limnex::readPictureFile(path, picture, error)) {
            ADD_FAILURE() << path << ": " << error;
            return 256;
        }
        return difference(blended(picture), reference(path, m_scratch.dir(), referenceOptions));
    }

    limnex::test::ScratchFolder m_scratch{"picture-file"};
};

TEST_F(PictureFile, ReadsAsOtherProgramsShow) {
    struct Case {
        Case(std::string file, std::string options = "")
            : path(std::move(file)), referenceOptions(std::move(options)) {}
        std::string path;
        // ImageMagick widens a one-bit alpha to half its range; the bit means opaque.
        std::string referenceOptions;
    };
    std::vector<Case> cases = {
        // Transparency given as a mask colour.
        {make("transparent.gif", "onoff.png", "")},
        // Alpha of either kind, and left unspecified; turned by the Orientation tag, with and without alpha.
        {make("associated.tif", "upright.png", "-define tiff:alpha=associated -compress none")},
        {make("unassociated.tif", "upright.png", "-define tiff:alpha=unassociated -compress lzw")},
        {make("unspecified.tif", "upright.png", "-define tiff:alpha=unspecified -compress none")},
        {make("turned-alpha.tif", "upright.png", "-orient RightTop -define tiff:alpha=unassociated")},
        // BMP: 32-bit alpha in V5 and V4 headers, 16-bit channels with and without alpha.
        {make("v5.bmp", "upright.png", "")},
        {make("v4.bmp", "upright.png", "-define bmp:format=bmp4")},
        {make("565.bmp", "opaque.png", "-type TrueColor -define bmp:subtype=RGB565")},
        {make("555.bmp", "opaque.png", "-type TrueColor -define bmp:subtype=RGB555")},
        {make("1555.bmp", "onoff.png", "-define bmp:subtype=ARGB1555"), "-channel A -threshold 25% +channel"},
        // Read right before: no change.
        {make("alpha.png", "upright.png", "")},
        {make("plain.bmp", "opaque.png", "-type TrueColor -define bmp:format=bmp3")},
    };
    for (const char* orientation :
         {"TopRight", "BottomRight", "BottomLeft", "LeftTop", "RightTop", "RightBottom", "LeftBottom"})
        cases.push_back(
            {make(std::string(orientation) + ".tif", "opaque.png", std::string("-orient ") + orientation)});
    const std::string jpeg = make("plain.jpg", "opaque.png", "-quality 95 -sampling-factor 1x1");
    cases.push_back({jpeg});
    for (int orientation = 2; orientation <= 8; ++orientation) {
        const std::string turned = file("exif" + std::to_string(orientation) + ".jpg");
        std::ofstream(turned, std::ios::binary) << readAll(jpeg);
        addExifOrientation(turned, orientation, orientation % 2 == 0);
        cases.push_back({turned});
    }
    for (const Case& c : cases)
        EXPECT_LE(readDifference(c.path, c.referenceOptions), 2) << c.path;

    // A file of those layouts without all its rows is refused with the reason.
    const std::string cut = make("cut.bmp", "opaque.png", "-type TrueColor -define bmp:subtype=RGB565");
    const std::string bytes = readAll(cut);
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 40);
    wxImage picture;
    std::string error;
    EXPECT_FALSE(limnex::readPictureFile(cut, picture, error));
    EXPECT_EQ("it is damaged or cannot be decoded", error);
}

// The image layer and the image mask load through the same reader, and so do the previews: they agree
// on the transparency and on which way is up.
TEST_F(PictureFile, LayerMaskAndPreviewAgree) {
    const std::string gif = make("agree.gif", "onoff.png", "");
    const std::string tiff =
        make("agree.tif", "upright.png", "-orient RightTop -define tiff:alpha=associated");
    const std::string jpeg = make("agree.jpg", "opaque.png", "-quality 95 -sampling-factor 1x1");
    addExifOrientation(jpeg, 6, true);
    const boost::filesystem::path root = m_scratch.dir();
    boost::filesystem::create_directories(root / "tmp");
    limnex::setExtensionFolders(root, root / "tmp");
    for (const std::string& path : {gif, tiff, jpeg}) {
        const Picture expected = reference(path, m_scratch.dir());
        // The layer's picture at its own size holds the rows bottom-up.
        boost::shared_ptr<limnex::Image> layer;
        limnex::Layer::initImageFromFile(path, -1, -1, nullptr, false, layer);
        ASSERT_TRUE(layer && layer->isOk()) << path;
        wxImage upright(layer->width, layer->height, false);
        if (layer->channels == 4) upright.SetAlpha();
        for (int y = 0; y < layer->height; ++y)
            for (int x = 0; x < layer->width; ++x) {
                const unsigned char* p = layer->data + (size_t(layer->height - 1 - y) * layer->width + x) *
                                                           size_t(layer->channels);
                upright.SetRGB(x, y, p[0], p[1], p[2]);
                if (layer->channels == 4) upright.SetAlpha(x, y, p[3]);
            }
        EXPECT_LE(difference(blended(upright), expected), 2) << path;

        wxImage preview;
        ASSERT_TRUE(limnex::readPreviewFile(path, 96, preview)) << path;
        EXPECT_LE(difference(blended(preview), expected), 2) << path;
    }
    // A preview cached in a lossless format keeps the picture as read.
    const std::string bmp = make("agree.bmp", "upright.png", "");
    for (const std::string& path : {gif, tiff, bmp}) {
        wxImage thumbnail;
        const Picture expected = reference(path, m_scratch.dir());
        ASSERT_TRUE(limnex::getImageThumbnail(path, expected.width, expected.height, 1.0, thumbnail)) << path;
        EXPECT_LE(difference(blended(thumbnail), expected), 2) << path;
    }
    limnex::setExtensionFolders(boost::filesystem::path(), boost::filesystem::path());
}

} // namespace
