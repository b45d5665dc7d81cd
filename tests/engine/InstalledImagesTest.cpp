#include "engine/InstalledImages.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <fstream>

namespace {

namespace fs = boost::filesystem;

class InstalledImages : public ::testing::Test {
protected:
    fs::path root;
    fs::path pictures;

    void SetUp() override {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        root = fs::path(::testing::TempDir()) / fs::unique_path("installed-%%%%-%%%%");
        fs::create_directories(root / "module" / "LayerImageImages" / "nested");
        fs::create_directories(root / "tmp");
        limnex::setExtensionFolders(root / "module", root / "tmp");
        pictures = root / "module" / "LayerImageImages";
    }
    void TearDown() override { fs::remove_all(root); }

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

} // namespace
