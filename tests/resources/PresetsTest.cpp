/*
 * Checks the installed .lmx presets against the code that builds them. Each file is loaded into a
 * LayerStack and saved again, which must give the same bytes, and each preset of the book is built
 * afresh and compared with its file. The names in the folder and in the book must match as sets.
 * Further tests pin down the first preset, which has to draw with the pencil, and the size of each
 * preset's picture. The preset layers are registered once, before the first test handles a stack.
 */
#include "base/bmp_image.h"
#include "engine/LayerStack.h"
#include "layers/sketch/LayerSketch.h"
#include "resources/presets/PresetBook.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace fs = boost::filesystem;
using limnex::LayerStack;
using limnex::presets::InstalledPreset;
using limnex::presets::installedPresets;

namespace {

const fs::path kFolder = LIMNEX_PRESETS_DIR;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class InstalledPresets : public ::testing::Test {
protected:
    static void SetUpTestSuite() { limnex::presets::registerPresetLayers(); }
};

} // namespace

TEST_F(InstalledPresets, EveryFileInTheFolderLoadsAndSavesBackToTheSameBytes) {
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(kFolder)) {
        if (entry.path().extension() != ".lmx") continue;
        found.insert(entry.path().stem().string());
        const std::string bytes = bytesOf(entry.path());
        LayerStack stack;
        std::istringstream in(bytes);
        ASSERT_TRUE(stack.load(in)) << entry.path() << ": " << stack.getLoadError();
        EXPECT_GT(stack.getLayerCount(), 0) << entry.path();
        std::ostringstream out;
        stack.save(out);
        EXPECT_EQ(bytes, out.str()) << entry.path();
    }
    std::set<std::string> book;
    for (const InstalledPreset& preset : installedPresets())
        book.insert(preset.name);
    // Fails for a file without an entry in the book as well as for an entry without a file. The
    // files are compared by stem, since the book's names carry no extension.
    EXPECT_EQ(book, found);
}

TEST_F(InstalledPresets, InstalledFilesAreWhatTheBookBuildsNow) {
    for (const InstalledPreset& preset : installedPresets()) {
        std::ostringstream built;
        limnex::presets::buildPreset(preset).save(built);
        // A missing file reads as an empty string here, so it shows up as a difference from the
        // built preset.
        EXPECT_EQ(built.str(), bytesOf(kFolder / (preset.name + ".lmx"))) << preset.name;
    }
}

TEST_F(InstalledPresets, TheDefaultPresetSketchesWithThePencil) {
    ASSERT_FALSE(installedPresets().empty());
    EXPECT_EQ("Pencil 1", installedPresets().front().name);
    LayerStack stack;
    std::ifstream in((kFolder / "Pencil 1.lmx").string(), std::ios::binary);
    ASSERT_TRUE(stack.load(in));
    bool pencil = false;
    for (int i = 0; i < stack.getLayerCount(); ++i) {
        const auto layer = stack.getLayer(i);
        std::string algorithm;
        // The algorithm is read only from sketch layers, and one of them set to pencil1 is enough,
        // whatever else the stack holds.
        if (layer->getType() == limnex::LayerSketch::kType &&
            kt::get_param("algorithm", layer->getParameters(), algorithm))
            pencil = pencil || algorithm == "pencil1";
    }
    EXPECT_TRUE(pencil);
}

// The preset dialog lists a preset only with its picture, shown at 96 x 64 and twice that on
// high-resolution screens.
TEST_F(InstalledPresets, EveryPresetHasAPictureTwiceTheThumbnailSize) {
    for (const InstalledPreset& preset : installedPresets()) {
        kt::image::bmp_image picture;
        ASSERT_TRUE(picture.loadPNG((kFolder / (preset.name + ".png")).wstring())) << preset.name;
        EXPECT_EQ(192, picture.width) << preset.name;
        EXPECT_EQ(128, picture.height) << preset.name;
    }
}
