// Writes the installed presets into a folder: each preset's project file from the preset book and,
// with --pictures, its picture rendered through the host stand-in from an example model.
//
//   limnex_make_presets FOLDER [--pictures SKETCHUP_SIM LOADER MODEL]

#include "base/bmp_image.h"
#include "resources/BuildSupport.h"
#include "resources/presets/PresetBook.h"

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using limnex::presets::InstalledPreset;

namespace {

// Pictures are shown at 96 x 64 and drawn twice as large on high-resolution screens; they are rendered
// at five times that, a common size for a view, and averaged down, so they show what a render shows.
constexpr int kPictureWidth = 192, kPictureHeight = 128, kOversample = 5;

bool renderPictures(const fs::path& folder, const std::string& sim, const std::string& loader,
                    const std::string& model) {
    const fs::path scratch = fs::temp_directory_path() / fs::unique_path("limnex-presets-%%%%%%%%");
    std::vector<std::string> arguments = {sim, "--extension", loader, "--size", "960x640"};
    const std::string size =
        std::to_string(kPictureWidth * kOversample) + "x" + std::to_string(kPictureHeight * kOversample);
    for (const InstalledPreset& preset : limnex::presets::installedPresets()) {
        arguments.push_back("--job");
        arguments.push_back("render:project=" + (folder / (preset.name + ".lmx")).string() +
                            ",output=" + (scratch / (preset.name + ".png")).string() + ",size=" + size);
    }
    arguments.push_back(model);
    bool ok = limnex::resources::runHost(arguments, scratch / "home", "limnex_make_presets");
    for (const InstalledPreset& preset : limnex::presets::installedPresets()) {
        if (!ok) break;
        kt::image::bmp_image rendered;
        if (!rendered.loadPNG((scratch / (preset.name + ".png")).wstring())) {
            std::cerr << "limnex_make_presets: no picture was rendered for " << preset.name << "\n";
            ok = false;
            break;
        }
        const kt::image::bmp_image picture(rendered, kPictureWidth, kPictureHeight);
        const fs::path target = folder / (preset.name + ".png");
        if (!picture.savePNG(target.wstring())) {
            std::cerr << "limnex_make_presets: cannot write " << target.string() << "\n";
            ok = false;
        }
    }
    boost::system::error_code ec;
    fs::remove_all(scratch, ec);
    return ok;
}

// Project files and pictures of presets the book no longer has.
bool stalePresetFile(const fs::path& file) {
    const std::string extension = file.extension().string();
    if (extension != ".lmx" && extension != ".png") return false;
    for (const InstalledPreset& preset : limnex::presets::installedPresets())
        if (preset.name == file.stem().string()) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool pictures = argc == 6 && std::strcmp(argv[2], "--pictures") == 0;
    if (argc != 2 && !pictures) {
        std::cerr << "usage: limnex_make_presets FOLDER [--pictures SKETCHUP_SIM LOADER MODEL]\n";
        return 64;
    }
    try {
        const fs::path folder = fs::absolute(argv[1]);
        fs::create_directories(folder);
        limnex::resources::removeStaleFiles(folder, stalePresetFile);
        limnex::presets::registerPresetLayers();
        for (const InstalledPreset& preset : limnex::presets::installedPresets())
            limnex::presets::writePreset(preset, folder);
        if (pictures && !renderPictures(folder, argv[3], argv[4], argv[5])) return 1;
    } catch (const std::exception& e) {
        std::cerr << "limnex_make_presets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
