// Draws the installed pictures of the image layer and the image mask into a folder.
//
//   limnex_make_layer_images FOLDER

#include "resources/BuildSupport.h"
#include "resources/images/LayerPictures.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <iostream>

namespace fs = boost::filesystem;
using limnex::pictures::InstalledPicture;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: limnex_make_layer_images FOLDER\n";
        return 64;
    }
    // writePicture needs both handlers, so they are added before the first picture is drawn.
    // wxImage takes ownership of them, which is why nothing here deletes them.
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxPNGHandler);
    try {
        const fs::path folder = fs::absolute(argv[1]);
        fs::create_directories(folder);
        // Pictures the list no longer has go.
        limnex::resources::removeStaleFiles(folder, [](const fs::path& file) {
            // True means the file goes. Only the name is compared, not the extension, so a foreign
            // file offered to this test counts as stale too.
            const auto& pictures = limnex::pictures::installedPictures();
            return std::none_of(pictures.begin(), pictures.end(), [&](const InstalledPicture& picture) {
                return picture.file == file.filename();
            });
        });
        // writePicture stands left of the &&, so one failed picture does not stop the rest from
        // being written; the failure still shows in the exit code.
        bool ok = true;
        for (const InstalledPicture& picture : limnex::pictures::installedPictures())
            ok = limnex::pictures::writePicture(picture, folder) && ok;
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "limnex_make_layer_images: " << e.what() << "\n";
        return 1;
    }
}
