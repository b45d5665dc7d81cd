/*
 * Checks how installed pictures are listed and how their previews are made, cached, remade and
 * refused. SetUp builds a module folder and a temporary folder and points the library at both;
 * picture() then adds solid-colour PNGs. getImageThumbnail multiplies the requested size by the
 * scale and keeps the result under Thumbnails in the temporary folder, named after the picture and
 * its pixel size, which is where the tests look for it. The folders, the log sink and the file
 * size limit belong to the process, so a test that changes the sink or the limit puts it back.
 */
#include "engine/InstalledImages.h"
#include "../base/MemoryLimit.h"
#include "../base/PictureBomb.h"
#include "engine/Log.h"
#include "engine/PictureFile.h"
#include "tests/ScratchFolder.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <wx/image.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

// Sets up a fresh folder tree for each test, so no cached preview carries over from one test to
// the next.
class InstalledImages : public ::testing::Test {
protected:
    limnex::test::ScratchFolder m_scratch{"installed"};
    fs::path root;
    fs::path pictures;

    void SetUp() override {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        root = m_scratch.dir();
        // The nested folder is there for the listing test. Thumbnails is left out on purpose:
        // making it is up to the library.
        fs::create_directories(root / "module" / "LayerImageImages" / "nested");
        fs::create_directories(root / "tmp");
        // The folders stay set after a test ends, so each SetUp has to name its own.
        limnex::setExtensionFolders(root / "module", root / "tmp");
        pictures = root / "module" / "LayerImageImages";
    }

    // Writes a PNG in one colour whose red is 10, the value by which the tests recognise a preview
    // of it.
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
    // A picture one level down must not be listed, since the search doesn't enter folders. The
    // text file above is listed, as the extension isn't looked at.
    std::ofstream(pictures / "nested" / "inner.png") << "x";
    std::vector<fs::path> paths;
    limnex::getInstalledImagesPaths(paths);
    std::vector<std::string> names;
    for (const auto& p : paths)
        names.push_back(p.filename().string());
    // Directory order is unspecified, so the names are sorted; upper case comes before lower case
    // in this comparison.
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
    // 96 x 64 at scale 2.0 makes 192 x 128. The 400 x 100 picture is stretched to that shape, not
    // fitted into it.
    ASSERT_TRUE(limnex::getImageThumbnail(paper, 96, 64, 2.0, preview));
    EXPECT_EQ(preview.GetWidth(), 192);
    EXPECT_EQ(preview.GetHeight(), 128);
    EXPECT_TRUE(fs::exists(root / "tmp" / "Thumbnails" / "Paper_192x128.png"));
    ASSERT_TRUE(limnex::getImageThumbnail(paper, 96, 64, 1.5, preview));
    EXPECT_TRUE(fs::exists(root / "tmp" / "Thumbnails" / "Paper_144x96.png"));

    // A later call reads only the cache: the picture itself may be gone.
    fs::remove(paper);
    // 192 x 128 at scale 1.0 leads to the same cache file as 96 x 64 at 2.0, because the file name
    // holds only the final pixel size.
    ASSERT_TRUE(limnex::getImageThumbnail(paper, 192, 128, 1.0, preview));
    EXPECT_EQ(preview.GetWidth(), 192);
}

// A picture replaced after its preview was cached gets a new preview; the old one would show what is gone.
TEST_F(InstalledImages, APictureChangedAfterItsPreviewGetsANewOne) {
    const fs::path paper = picture("Paper.png", 40, 20);
    wxImage preview;
    ASSERT_TRUE(limnex::getImageThumbnail(paper, 48, 32, 1.0, preview));
    EXPECT_EQ(preview.GetRed(5, 5), 10);

    wxImage changed(40, 20);
    changed.SetRGB(wxRect(0, 0, 40, 20), 220, 20, 90);
    ASSERT_TRUE(changed.SaveFile(wxString(paper.string()), wxBITMAP_TYPE_PNG));
    const fs::path cached = root / "tmp" / "Thumbnails" / "Paper_48x32.png";
    // Saving alone might leave both files with the same time stamp, so the picture is moved ten
    // seconds past its preview.
    fs::last_write_time(paper, fs::last_write_time(cached) + 10);
    ASSERT_TRUE(limnex::getImageThumbnail(paper, 48, 32, 1.0, preview));
    EXPECT_EQ(preview.GetRed(5, 5), 220);

    // Saved again within the second the preview was made, it is newer all the same.
    changed.SetRGB(wxRect(0, 0, 40, 20), 60, 20, 90);
    ASSERT_TRUE(changed.SaveFile(wxString(paper.string()), wxBITMAP_TYPE_PNG));
    // Boost's last_write_time counts whole seconds, so std::filesystem is used here to set
    // fractions of one.
    const auto made = std::filesystem::last_write_time(cached.string());
    const auto second = std::chrono::time_point_cast<std::chrono::seconds>(made);
    // The preview gets .1 and the picture .6 of the same second. A comparison in whole seconds
    // would call them equal and go on showing the old colour.
    std::filesystem::last_write_time(cached.string(), second + std::chrono::milliseconds(100));
    std::filesystem::last_write_time(paper.string(), second + std::chrono::milliseconds(600));
    ASSERT_TRUE(limnex::getImageThumbnail(paper, 48, 32, 1.0, preview));
    EXPECT_EQ(preview.GetRed(5, 5), 60);
}

TEST_F(InstalledImages, UnreadablePictureGivesNoPreview) {
    std::ofstream(pictures / "notes.png") << "not a picture";
    // An unusual size, so the checks can tell that a failed call leaves the caller's image alone.
    wxImage preview(3, 3);
    EXPECT_FALSE(limnex::getImageThumbnail(pictures / "notes.png", 96, 64, 1.0, preview));
    EXPECT_EQ(preview.GetWidth(), 3);
    EXPECT_FALSE(fs::exists(root / "tmp" / "Thumbnails" / "notes_96x64.png"));
}

// The toolkit cannot write GIF: a GIF's preview is cached as PNG under the cache file's usual name, and a
// cache file that an earlier failed write left empty is made again.
TEST_F(InstalledImages, AGifGetsAPreviewCachedInAFormatTheToolkitWrites) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
    const fs::path small = pictures / "Small.gif";
    picturebomb::writeGif(small.string(), 40, 20, 1);
    const fs::path thumbnails = root / "tmp" / "Thumbnails";
    fs::create_directories(thumbnails);
    // Leaves an empty file at the cache name for 48 x 32. It is newer than the picture, so its age
    // alone doesn't show that it's useless.
    std::ofstream(thumbnails / "Small_48x32.gif").flush();

    // 96 makes a first preview of 96 x 64; 48 makes 48 x 32 and meets the empty file.
    for (const int width : {96, 48}) {
        const int height = width * 2 / 3;
        wxImage preview;
        ASSERT_TRUE(limnex::getImageThumbnail(small, width, height, 1.0, preview)) << width;
        EXPECT_EQ(preview.GetWidth(), width);
        EXPECT_EQ(preview.GetHeight(), height);
        EXPECT_EQ(preview.GetRed(width / 2, height / 2), 0) << "the picture's black";
        const fs::path cached =
            thumbnails / ("Small_" + std::to_string(width) + "x" + std::to_string(height) + ".gif");
        wxImage read;
        std::string error;
        // The file is called .gif but holds a PNG, so the reader has to go by the content and not
        // by the name.
        ASSERT_TRUE(limnex::readPictureFile(cached.string(), read, error)) << cached << ": " << error;
        EXPECT_EQ(read.GetWidth(), width);
        char signature[8] = {};
        std::ifstream(cached.string(), std::ios::binary).read(signature, sizeof signature);
        // The eight bytes that open every PNG file.
        EXPECT_EQ(std::string(signature, sizeof signature), std::string("\x89PNG\r\n\x1a\n", 8));
    }
    // Counts the folder's entries, so a temporary file left beside the previews would show up.
    EXPECT_EQ(std::distance(fs::directory_iterator(thumbnails), fs::directory_iterator()), 2)
        << "nothing but the two cache files";
}

// A cache file is written whole or not at all: a write cut short (here by the file size limit) leaves
// nothing at its name, and the next call makes it.
TEST_F(InstalledImages, AFailedCacheWriteLeavesNoFile) {
    const fs::path paper = picture("Paper.png", 400, 100);
    const fs::path thumbnails = root / "tmp" / "Thumbnails";
    fs::create_directories(thumbnails);
    rlimit saved{};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    // Writing past the limit raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write fails with an error the library can handle.
    void (*savedSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
    // Copies the hard limit and lowers only the soft one, because an unprivileged process can't
    // raise a hard limit again.
    rlimit tiny = saved;
    // 16 bytes let the write begin, with the 8-byte PNG signature, but never finish.
    tiny.rlim_cur = 16;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &tiny));
    wxImage preview(3, 3);
    // The result is only stored here. The limit and the signal handler go back first, since a
    // failed ASSERT would leave the test with the limit still in force.
    const bool made = limnex::getImageThumbnail(paper, 96, 64, 1.0, preview);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);

    EXPECT_FALSE(made);
    EXPECT_EQ(preview.GetWidth(), 3);
    EXPECT_TRUE(fs::is_empty(thumbnails)) << "a partial cache file or a temporary file was left";
    ASSERT_TRUE(limnex::getImageThumbnail(paper, 96, 64, 1.0, preview));
    EXPECT_TRUE(fs::exists(thumbnails / "Paper_96x64.png"));
}

// Previews come from files anyone may put in the folders: they are decoded at a reduced size where the format
// allows it (JPEG), refused when huge otherwise, and a refusal names the file and its size in the log.
TEST_F(InstalledImages, HugePreviewsAreDecodedSmallOrRefusedBeforeDecoding) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
    std::vector<std::string> log;
    // The sink refers to the local vector, so it has to be removed before the test returns.
    limnex::setLogSink([&log](const std::string& line) { log.push_back(line); });
    const fs::path bomb = pictures / "Bomb.png";
    picturebomb::write(bomb.string(), 20000, 20000);
    // Decoding 20000 x 20000 pixels at three bytes each would take 1.2 GB, far above the 256 MB
    // allowed, so the refusal has to come from the header alone.
    const int refused = underMemoryLimit(size_t(256) << 20, [&bomb] {
        wxImage preview;
        return !limnex::getImageThumbnail(bomb, 96, 64, 1.0, preview);
    });
    EXPECT_EQ(refused, 0);
    wxImage preview;
    // Repeated outside the memory limit; this call's log line is the one compared below.
    EXPECT_FALSE(limnex::getImageThumbnail(bomb, 96, 64, 1.0, preview));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(),
              "The preview \"" + bomb.string() +
                  "\" is not shown: it is 20000 x 20000 pixels, more than 4096 a side for a preview");

    // A GIF's frames are all decoded and kept: eight within the side limit hold more than a preview may.
    const fs::path frames = pictures / "Frames.gif";
    // Each side of 3000 is within the limit of 4096, but 3000 * 3000 * 8 = 72000000 pixels exceed
    // 16777216, which is 4096 * 4096.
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

    // One pixel over the side limit is refused, although the picture has only 8194 pixels; exactly
    // 4096 is accepted.
    const fs::path wide = picture("Wide.png", 4097, 2);
    EXPECT_FALSE(limnex::getImageThumbnail(wide, 96, 64, 1.0, preview));
    ASSERT_TRUE(limnex::getImageThumbnail(picture("Edge.png", 4096, 2), 96, 64, 1.0, preview));

    // Wider than 4096, so it would be refused as a PNG. As a JPEG it can be decoded at a reduced
    // size.
    wxImage photo(4160, 2080);
    photo.SetRGB(wxRect(0, 0, 4160, 2080), 200, 100, 50);
    const fs::path jpeg = pictures / "Photo.jpg";
    ASSERT_TRUE(photo.SaveFile(wxString(jpeg.string()), wxBITMAP_TYPE_JPEG));
    wxImage small;
    ASSERT_TRUE(limnex::readPreviewFile(jpeg.string(), 96, small));
    // Decoded at a fraction of its size: a whole decode would be 4160 x 2080.
    EXPECT_LE(small.GetWidth(), 4160 / 8);
    // The proportions of 2 to 1 survive the reduced decode, within two pixels for rounding; the
    // stretch to 96 x 64 comes only in getImageThumbnail.
    EXPECT_NEAR(small.GetWidth(), 2 * small.GetHeight(), 2);
    ASSERT_TRUE(limnex::getImageThumbnail(jpeg, 96, 64, 1.0, preview));
    EXPECT_EQ(preview.GetWidth(), 96);
    limnex::setLogSink(nullptr);
}

} // namespace
