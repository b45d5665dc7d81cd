// Draws the installed pictures of the image layer and the image mask into a folder.
//
//   limnex_make_layer_images FOLDER

#include "resources/images/LayerPictures.h"

#include <boost/filesystem/operations.hpp>

#include <iostream>
#include <set>
#include <vector>

namespace fs = boost::filesystem;
using limnex::pictures::InstalledPicture;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: limnex_make_layer_images FOLDER\n";
        return 64;
    }
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxPNGHandler);
    try {
        const fs::path folder = fs::absolute(argv[1]);
        fs::create_directories(folder);
        // The folder is the build's own: pictures the list no longer has go.
        std::set<std::string> names;
        for (const InstalledPicture& picture : limnex::pictures::installedPictures())
            names.insert(picture.file);
        std::vector<fs::path> stale;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (!names.count(entry.path().filename().string()) && fs::is_regular_file(entry.status()))
                stale.push_back(entry.path());
        for (const fs::path& file : stale)
            fs::remove(file);
        bool ok = true;
        for (const InstalledPicture& picture : limnex::pictures::installedPictures())
            ok = limnex::pictures::writePicture(picture, folder) && ok;
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "limnex_make_layer_images: " << e.what() << "\n";
        return 1;
    }
}
