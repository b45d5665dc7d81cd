// Installs the style files into a folder, each with its ".jpg" preview rendered by the stand-in host: the
// example model drawn in that style, at the proportions of the style picker's thumbnails.
//
//   limnex_make_styles SOURCE_FOLDER FOLDER SKETCHUP_SIM MODEL

#include "resources/BuildSupport.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// The picker shows 96 x 64 and twice that on high-resolution screens; a preview of twice that again keeps
// it sharp when scaled down. The view has the same proportions, so the camera frames the model as a user's
// view of that shape would.
constexpr int kPreviewWidth = 384, kPreviewHeight = 256;
const char* const kViewSize = "960x640";

std::vector<fs::path> styleFiles(const fs::path& source) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(source))
        if (entry.path().extension() == ".style" && fs::is_regular_file(entry.status()))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// One host session selects each style in turn and writes the view; the previews are moved into the folder
// only once all of them were written.
bool renderPreviews(const fs::path& folder, const std::vector<fs::path>& styles, const std::string& sim,
                    const std::string& model) {
    const fs::path scratch = fs::temp_directory_path() / fs::unique_path("limnex-styles-%%%%%%%%");
    std::vector<std::string> arguments = {sim, "--size", kViewSize};
    for (const fs::path& style : styles) {
        arguments.push_back("--job");
        arguments.push_back("style:file=" + (folder / style.filename()).string());
        arguments.push_back("--job");
        arguments.push_back("write-image:file=" + (scratch / (style.stem().string() + ".jpg")).string() +
                            ",width=" + std::to_string(kPreviewWidth) +
                            ",height=" + std::to_string(kPreviewHeight) + ",antialias=1");
    }
    arguments.push_back(model);
    bool ok = limnex::resources::runHost(arguments, scratch / "home", "limnex_make_styles");
    for (const fs::path& style : styles) {
        if (!ok) break;
        const fs::path preview = scratch / (style.stem().string() + ".jpg");
        if (!fs::is_regular_file(preview)) {
            std::cerr << "limnex_make_styles: no preview was rendered for " << style.filename().string()
                      << "\n";
            ok = false;
        }
    }
    for (const fs::path& style : styles) {
        if (!ok) break;
        const std::string name = style.stem().string() + ".jpg";
        fs::copy_file(scratch / name, folder / name, fs::copy_option::overwrite_if_exists);
    }
    boost::system::error_code ec;
    fs::remove_all(scratch, ec);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: limnex_make_styles SOURCE_FOLDER FOLDER SKETCHUP_SIM MODEL\n";
        return 64;
    }
    try {
        const fs::path folder = fs::absolute(argv[2]);
        const std::vector<fs::path> styles = styleFiles(argv[1]);
        fs::create_directories(folder);
        // Styles and previews the sources no longer have go.
        limnex::resources::removeStaleFiles(folder, [&](const fs::path& file) {
            const std::string extension = file.extension().string();
            return (extension == ".style" || extension == ".jpg") &&
                   std::none_of(styles.begin(), styles.end(),
                                [&](const fs::path& style) { return style.stem() == file.stem(); });
        });
        for (const fs::path& style : styles)
            fs::copy_file(style, folder / style.filename(), fs::copy_option::overwrite_if_exists);
        if (!renderPreviews(folder, styles, argv[3], argv[4])) return 1;
    } catch (const std::exception& e) {
        std::cerr << "limnex_make_styles: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
