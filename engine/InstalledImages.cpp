#include "engine/InstalledImages.h"

#include "engine/Image.h"
#include "engine/ImageFile.h"
#include "engine/Layer.h"
#include "engine/PictureFile.h"

#include <boost/filesystem/operations.hpp>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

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

std::function<bool(fs::path&)>& modelFolderLookup() {
    static std::function<bool(fs::path&)> lookup;
    return lookup;
}

wxString toWx(const fs::path& path) {
    return wxString::FromUTF8(path.string().c_str());
}

} // namespace

void setExtensionFolders(const fs::path& extension, const fs::path& temp) {
    extensionFolder() = extension;
    tempFolder() = temp;
}

void setModelFolderLookup(std::function<bool(fs::path&)> lookup) {
    modelFolderLookup() = std::move(lookup);
}

bool getModelFolder(fs::path& folder) {
    fs::path found;
    if (!modelFolderLookup() || !modelFolderLookup()(found) || found.empty()) return false;
    folder = found;
    return true;
}

fs::path getInstalledImagesPath() {
    return extensionFolder() / "LayerImageImages";
}

fs::path getTempFolder() {
    return tempFolder();
}

fs::path getInstalledStylesPath() {
    return extensionFolder() / "styles";
}

void getInstalledImagesPaths(std::vector<fs::path>& paths) {
    for (fs::directory_iterator it(getInstalledImagesPath()), end; it != end; ++it) {
        if (!fs::is_directory(it->status())) paths.push_back(it->path());
    }
}

namespace {

// Whether a file cached from source may be used: it is there and no older than the source, if the source is
// still there (a cache outlives its source). To the file system's own precision: a picture saved again within
// the second its preview was made is newer all the same.
bool cacheCurrent(const fs::path& cached, const fs::path& source) {
    std::error_code ec;
    const auto made = std::filesystem::last_write_time(cached.string(), ec);
    if (ec) return false;
    const auto changed = std::filesystem::last_write_time(source.string(), ec);
    return ec || changed <= made;
}

} // namespace

bool cachedPreview(const fs::path& source, const fs::path& cached, int w, int h, wxImage& preview) {
    wxLogNull quiet;
    boost::system::error_code ignored;
    if (!fs::exists(cached.parent_path(), ignored)) fs::create_directory(cached.parent_path(), ignored);
    wxImage loaded;
    std::string unreadable;
    // A cache file older than the picture, or one that cannot be read (a write cut short), is made again.
    if (!cacheCurrent(cached, source) ||
        !readPictureFile(cached.string(), loaded, unreadable, kMaxPictureSide, std::max(w, h))) {
        if (!fs::exists(source, ignored)) return false;
        wxImage picture;
        if (!readPreviewFile(source.string(), std::max(w, h), picture)) return false;
        picture.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
        // In the cache file's format where the toolkit writes it, else PNG: the file is read by its header.
        // Transparency only PNG and TIFF keep as the toolkit writes them.
        std::string extension = cached.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        const bool keepsAlpha = extension == ".png" || extension == ".tif" || extension == ".tiff";
        std::string unwritten;
        if (!(picture.HasAlpha() && !keepsAlpha
                  ? writeImageFileAs(picture, cached.string(), wxBITMAP_TYPE_PNG, unwritten)
                  : writeImageFile(picture, cached.string(), unwritten, wxBITMAP_TYPE_PNG)))
            return false;
        if (!readPreviewFile(cached.string(), std::max(w, h), loaded)) return false;
    }
    preview = loaded;
    return true;
}

bool getImageThumbnail(const fs::path& image, int width, int height, double scale, wxImage& preview) {
    const int w = static_cast<int>(width * scale);
    const int h = static_cast<int>(height * scale);
    if (w < 1 || h < 1 || tempFolder().empty()) return false;
    char size[32];
    std::snprintf(size, sizeof size, "_%ix%i", w, h);
    return cachedPreview(
        image, tempFolder() / "Thumbnails" / (image.stem().string() + size + image.extension().string()), w,
        h, preview);
}

bool getImageThumbnail(const fs::path& image, int width, int height, double scale, wxBitmap& bitmap) {
    wxImage preview;
    if (!getImageThumbnail(image, width, height, scale, preview)) return false;
    bitmap = wxBitmap(preview, -1, scale);
    return bitmap.IsOk();
}

void Layer::initImageFromFile(const std::string& file, int width, int height, const unsigned char* mask,
                              bool keepProportions, boost::shared_ptr<Image>& image, std::string* error) {
    if (error) error->clear();
    auto load = [&](const fs::path& path) {
        std::string reason;
        image.reset(new Image(toWx(path), width, height, mask, keepProportions, &reason));
        // The reason of the first place that holds something at the name; a missing file needs none.
        boost::system::error_code ec;
        if (!image->isOk() && error && error->empty() && fs::status(path, ec).type() != fs::file_not_found &&
            !ec)
            *error = reason;
        return image->isOk();
    };
    const fs::path path(file);
    fs::path folder;
    // An absolute name means that file only; joined to a folder it would name the same file again.
    const bool loaded =
        load(path) ||
        (!file.empty() && !path.is_absolute() &&
         ((getModelFolder(folder) && load(folder / path)) || load(getInstalledImagesPath() / path)));
    if (loaded && error) error->clear();
}

} // namespace limnex
