#include "engine/InstalledImages.h"
#include "../base/MemoryLimit.h"
#include "../base/PictureBomb.h"
#include "engine/Log.h"
#include "engine/PictureFile.h"
#include "tests/ScratchFolder.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

class InstalledImages : public ::testing::Test {
protected:
    limnex::test::ScratchFolder m_scratch{"installed"};
    fs::path root;
    fs::path pictures;

    void SetUp() override {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        root = m_scratch.dir();
        fs::create_directories(root / "module" / "LayerImageImages" / "nested");
        fs::create_directories(root / "tmp");
        limnex::setExtensionFolders(root / "module", root / "tmp");
        pictures = root / "module" / "LayerImageImages";
    }

    fs::path picture(const std::string& name, int w, int h) {
        wxImage image(w, h);
        image.SetRGB(wxRect(0, 0, w, h), 10, 200, 30);
        const fs::path path = pictures / name;
        EXPECT_TRUE(image.SaveFile(wxString(path.string()), wxBITMAP_TYPE_PNG));
        return path;
    }
};

TEST_F(InstalledImages, ListsFilesButNotFolders) {
    picture("Paper.png", 4, 4);
    std::ofstream(pictures / "notes.txt") << "text";
    std::ofstream(pictures / "nested" / "inner.png") << "x";
    std::vector<fs::path> paths;
    limnex::getInstalledImagesPaths(paths);
    std::vector<std::string> names;
    for (const auto& p : paths)
        names.push_back(p.filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Paper.png", "notes.txt"}));
    EXPECT_EQ(limnex::getInstalledImagesPath(), root / "module" / "LayerImageImages");
}

TEST_F(InstalledImages, MissingFolderThrows) {
    limnex::setExtensionFolders(root / "elsewhere", root / "tmp");
    std::vector<fs::path> paths;
    EXPECT_THROW(limnex::getInstalledImagesPaths(paths), fs::filesystem_error);
}

TEST_F(InstalledImages, ThumbnailsAreStretchedAndCachedBySize) {
    const fs::path paper = picture("Paper.png", 400, 100);
    wxImage preview;
    ASSERT_TRUE(limnex::getImageThumbnail(paper, 96, 64, 2.0, preview));
    EXPECT_EQ(preview.GetWidth(), 192);
    EXPECT_EQ(preview.GetHeight(), 128);
    EXPECT_TRUE(fs::exists(root / "tmp" / "Thumbnails" / "Paper_192x128.png"));
    ASSERT_TRUE(limnex::getImageThumbnail(paper, 96, 64, 1.5, preview));
    EXPECT_TRUE(fs::exists(root / "tmp" / "Thumbnails" / "Paper_144x96.png"));

    // A later call reads only the cache: the picture itself may be gone.
    fs::remove(paper);
    ASSERT_TRUE(limnex::getImageThumbnail(paper, 192, 128, 1.0, preview));
    EXPECT_EQ(preview.GetWidth(), 192);
}

TEST_F(InstalledImages, UnreadablePictureGivesNoPreview) {
    std::ofstream(pictures / "notes.png") << "not a picture";
    wxImage preview(3, 3);
    EXPECT_FALSE(limnex::getImageThumbnail(pictures / "notes.png", 96, 64, 1.0, preview));
    EXPECT_EQ(preview.GetWidth(), 3);
    EXPECT_FALSE(fs::exists(root / "tmp" / "Thumbnails" / "notes_96x64.png"));
}

// Previews come from files anyone may put in the folders: they are decoded at a reduced size where the format
// allows it (JPEG), refused when huge otherwise, and a refusal names the file and its size in the log.
TEST_F(InstalledImages, HugePreviewsAreDecodedSmallOrRefusedBeforeDecoding) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
    std::vector<std::string> log;
    limnex::setLogSink([&log](const std::string& line) { log.push_back(line); });
    const fs::path bomb = pictures / "Bomb.png";
    picturebomb::write(bomb.string(), 20000, 20000);
    const int refused = underMemoryLimit(size_t(256) << 20, [&bomb] {
        wxImage preview;
        return !limnex::getImageThumbnail(bomb, 96, 64, 1.0, preview);
    });
    EXPECT_EQ(refused, 0);
    wxImage preview;
    EXPECT_FALSE(limnex::getImageThumbnail(bomb, 96, 64, 1.0, preview));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(),
              "The preview \"" + bomb.string() +
                  "\" is not shown: it is 20000 x 20000 pixels, more than 4096 a side for a preview");

    // A GIF's frames are all decoded and kept: eight within the side limit hold more than a preview may.
    const fs::path frames = pictures / "Frames.gif";
    picturebomb::writeGif(frames.string(), 3000, 3000, 8);
    EXPECT_EQ(underMemoryLimit(size_t(256) << 20,
                               [&frames] {
                                   wxImage preview;
                                   return !limnex::getImageThumbnail(frames, 96, 64, 1.0, preview);
                               }),
              0);
    EXPECT_FALSE(limnex::getImageThumbnail(frames, 96, 64, 1.0, preview));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(),
              "The preview \"" + frames.string() +
                  "\" is not shown: it is 8 frames, 72000000 pixels in all, more than 16777216 for a "
                  "preview");

    const fs::path wide = picture("Wide.png", 4097, 2);
    EXPECT_FALSE(limnex::getImageThumbnail(wide, 96, 64, 1.0, preview));
    ASSERT_TRUE(limnex::getImageThumbnail(picture("Edge.png", 4096, 2), 96, 64, 1.0, preview));

    wxImage photo(4160, 2080);
    photo.SetRGB(wxRect(0, 0, 4160, 2080), 200, 100, 50);
    const fs::path jpeg = pictures / "Photo.jpg";
    ASSERT_TRUE(photo.SaveFile(wxString(jpeg.string()), wxBITMAP_TYPE_JPEG));
    wxImage small;
    ASSERT_TRUE(limnex::readPreviewFile(jpeg.string(), 96, small));
    // Decoded at a fraction of its size: a whole decode would be 4160 x 2080.
    EXPECT_LE(small.GetWidth(), 4160 / 8);
    EXPECT_NEAR(small.GetWidth(), 2 * small.GetHeight(), 2);
    ASSERT_TRUE(limnex::getImageThumbnail(jpeg, 96, 64, 1.0, preview));
    EXPECT_EQ(preview.GetWidth(), 96);
    limnex::setLogSink(nullptr);
}

} // namespace
