// The pictures and styles the build installs beside the module: every file is there, decodes at its size,
// is what the generator draws now, and is found the way the layers find it.
#include "engine/Image.h"
#include "engine/InstalledImages.h"
#include "engine/Layer.h"
#include "resources/images/LayerPictures.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <boost/filesystem/operations.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using limnex::pictures::InstalledPicture;
using limnex::pictures::installedPictures;

namespace {

const fs::path kExtension = LIMNEX_EXTENSION_DIR;
const fs::path kStyleSources = LIMNEX_STYLE_SOURCES;

// Looks at one level only and counts subfolders as names too, so a stray folder also breaks a
// comparison with the expected set.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Binary mode keeps line ends untranslated, so the comparisons below are byte for byte. A file
// that cannot be opened gives an empty string, not an error.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

wxImage load(const fs::path& file) {
    wxImage image;
    image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_ANY);
    return image;
}

// The mean absolute difference of the colour bytes, from 0 for equal pictures to 255 for black
// against white. The loop takes its length from a alone, so b must have at least as many pixels.
double meanDifference(const wxImage& a, const wxImage& b) {
    const size_t n = static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3;
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += std::abs(int(a.GetData()[i]) - int(b.GetData()[i]));
    return sum / double(n);
}

// The spread of the grey values: a flat picture has none.
double spread(const wxImage& image) {
    const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
    double sum = 0, squares = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char* p = image.GetData() + i * 3;
        const double v = (p[0] + p[1] + p[2]) / 3.0;
        sum += v;
        squares += v * v;
    }
    const double mean = sum / double(n);
    // The standard deviation, as the root of the mean square less the squared mean. Half the
    // pixels at 0 and half at 255 give 32512.5 - 16256.25 = 16256.25, so 127.5. On a flat picture
    // rounding can leave a tiny negative number, which max turns into 0 before the root.
    return std::sqrt(std::max(0.0, squares / double(n) - mean * mean));
}

class InstalledContent : public ::testing::Test {
protected:
    // wxImage needs a registered handler to decode a format such as JPEG, so this has to run
    // before the first load; once serves the whole suite.
    static void SetUpTestSuite() { wxInitAllImageHandlers(); }
    void SetUp() override {
        m_temp = m_scratch.dir();
        // The second folder is the test's own scratch folder, so that the thumbnails made below
        // land there and not in the installed tree.
        limnex::setExtensionFolders(kExtension, m_temp);
    }
    limnex::test::ScratchFolder m_scratch{"limnex-content"};
    fs::path m_temp;
};

} // namespace

TEST_F(InstalledContent, ThePictureFolderHoldsEveryListedPictureAtItsSizeAsDrawnNow) {
    std::set<std::string> listed;
    for (const InstalledPicture& picture : installedPictures()) {
        listed.insert(picture.file);
        const wxImage installed = load(kExtension / "LayerImageImages" / picture.file);
        ASSERT_TRUE(installed.IsOk()) << picture.file;
        EXPECT_EQ(wxSize(picture.width, picture.height), installed.GetSize()) << picture.file;
        EXPECT_GT(spread(installed), 2.0) << picture.file << " is flat";
        ASSERT_TRUE(limnex::pictures::writePicture(picture, m_temp)) << picture.file;
        // The encoded files must agree, not just their pixels. EXPECT_TRUE around == keeps the raw
        // bytes out of the failure message.
        EXPECT_TRUE(bytesOf(m_temp / picture.file) == bytesOf(kExtension / "LayerImageImages" / picture.file))
            << picture.file << " is not what the generator draws now";
    }
    // The loop shows that each listed picture is there; the equal sets add that the folder holds
    // nothing else.
    EXPECT_EQ(listed, namesIn(kExtension / "LayerImageImages"));
}

TEST_F(InstalledContent, ThePicturesAreListedAndFoundByTheirBareNames) {
    std::vector<fs::path> paths;
    limnex::getInstalledImagesPaths(paths);
    EXPECT_EQ(paths.size(), installedPictures().size());

    // A layer's file parameter holds the bare name the picker stores; the picture is stretched to the view.
    for (const InstalledPicture& picture : installedPictures()) {
        boost::shared_ptr<limnex::Image> image;
        limnex::Layer::initImageFromFile(picture.file, 320, 200, nullptr, false, image);
        ASSERT_TRUE(image && image->isOk()) << picture.file;
        EXPECT_EQ(320, image->width) << picture.file;
        EXPECT_EQ(200, image->height) << picture.file;
    }
    boost::shared_ptr<limnex::Image> missing;
    limnex::Layer::initImageFromFile("No such paper.jpg", 320, 200, nullptr, false, missing);
    EXPECT_FALSE(missing && missing->isOk());

    wxImage preview;
    ASSERT_TRUE(
        limnex::getImageThumbnail(kExtension / "LayerImageImages" / "Paper.jpg", 96, 64, 2.0, preview));
    // 96 x 64 at a scale of 2.0 is 192 x 128, and the stored thumbnail carries that scaled size in
    // its name.
    EXPECT_EQ(wxSize(192, 128), preview.GetSize());
    EXPECT_TRUE(fs::exists(m_temp / "Thumbnails" / "Paper_192x128.jpg"));
}

TEST_F(InstalledContent, EveryStyleIsInstalledWithAPreviewOfItsOwnLook) {
    std::set<std::string> expected;
    std::vector<wxImage> previews;
    for (const fs::directory_entry& entry : fs::directory_iterator(kStyleSources)) {
        if (entry.path().extension() != ".style") continue;
        const std::string stem = entry.path().stem().string();
        expected.insert(stem + ".style");
        expected.insert(stem + ".jpg");
        EXPECT_EQ(bytesOf(entry.path()), bytesOf(kExtension / "styles" / (stem + ".style"))) << stem;
        const wxImage preview = load(kExtension / "styles" / (stem + ".jpg"));
        ASSERT_TRUE(preview.IsOk()) << stem;
        EXPECT_EQ(wxSize(384, 256), preview.GetSize()) << stem;
        EXPECT_GT(spread(preview), 5.0) << stem << ": the preview shows no model";
        previews.push_back(preview);
    }
    // With no styles found, the loop above and the pairs below would check nothing and still pass.
    EXPECT_GE(previews.size(), 3u);
    EXPECT_EQ(expected, namesIn(kExtension / "styles"));
    // j starts after i, so each pair is compared once and no preview with itself: three previews
    // give three comparisons.
    for (size_t i = 0; i < previews.size(); ++i)
        for (size_t j = i + 1; j < previews.size(); ++j)
            EXPECT_GT(meanDifference(previews[i], previews[j]), 10.0) << "two previews look alike";
}
