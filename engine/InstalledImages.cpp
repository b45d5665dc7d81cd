#include "engine/InstalledImages.h"

#include <boost/filesystem/operations.hpp>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstdio>

namespace limnex {

namespace fs = boost::filesystem;

namespace {
fs::path& extensionFolder() {
    static fs::path folder;
    return folder;
}
fs::path& tempFolder() {
    static fs::path folder;
    return folder;
}

wxString toWx(const fs::path& path) {
    return wxString::FromUTF8(path.string().c_str());
}
} // namespace

void setExtensionFolders(const fs::path& extension, const fs::path& temp) {
    extensionFolder() = extension;
    tempFolder() = temp;
}

fs::path getInstalledImagesPath() {
    return extensionFolder() / "LayerImageImages";
}

void getInstalledImagesPaths(std::vector<fs::path>& paths) {
    for (fs::directory_iterator it(getInstalledImagesPath()), end; it != end; ++it) {
        if (!fs::is_directory(it->status())) paths.push_back(it->path());
    }
}

bool getImageThumbnail(const fs::path& image, int width, int height, double scale, wxImage& preview) {
    const int w = static_cast<int>(width * scale);
    const int h = static_cast<int>(height * scale);
    if (w < 1 || h < 1 || tempFolder().empty()) return false;
    const fs::path folder = tempFolder() / "Thumbnails";
    char size[32];
    std::snprintf(size, sizeof size, "_%ix%i", w, h);
    const fs::path cached = folder / (image.stem().string() + size + image.extension().string());

    wxLogNull quiet;
    if (!fs::exists(folder)) {
        boost::system::error_code ignored;
        fs::create_directory(folder, ignored);
    }
    if (!fs::exists(cached)) {
        wxImage picture;
        if (!picture.LoadFile(toWx(image), wxBITMAP_TYPE_ANY, -1) || !picture.IsOk()) return false;
        picture.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
        if (!picture.SaveFile(toWx(cached))) return false;
    }
    wxImage loaded;
    if (!loaded.LoadFile(toWx(cached), wxBITMAP_TYPE_ANY, -1) || !loaded.IsOk()) return false;
    preview = loaded;
    return true;
}

bool getImageThumbnail(const fs::path& image, int width, int height, double scale, wxBitmap& bitmap) {
    wxImage preview;
    if (!getImageThumbnail(image, width, height, scale, preview)) return false;
    bitmap = wxBitmap(preview, -1, scale);
    return bitmap.IsOk();
}

} // namespace limnex
