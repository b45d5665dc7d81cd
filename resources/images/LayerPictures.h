#pragma once
// The pictures installed for the image layer and the image mask ("LayerImageImages" beside the module):
// paper, canvas and a few helpers for blending, drawn from fixed seeds so every build installs the same.

#include <wx/image.h>

#include <boost/filesystem/path.hpp>

#include <functional>
#include <string>
#include <vector>

namespace limnex {
namespace pictures {

struct InstalledPicture {
    std::string file; // the name a layer's file parameter takes; its extension picks JPEG or PNG
    int width, height;
    std::string purpose;
    std::function<wxImage(int width, int height)> draw;
};

const std::vector<InstalledPicture>& installedPictures();

// Draws the picture and writes it into folder (through a temporary file renamed into place); false, with
// the reason on stderr, on failure. The image handlers of both formats must be registered.
bool writePicture(const InstalledPicture& picture, const boost::filesystem::path& folder);

} // namespace pictures
} // namespace limnex
