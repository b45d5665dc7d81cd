#include "ui/InstalledStyles.h"

#include "engine/ImageFile.h"
#include "engine/InstalledImages.h"
#include "engine/PictureFile.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdio>
#include <string>

namespace fs = boost::filesystem;

namespace limnex {

namespace {

// Whether the entry, with its links followed, lies inside the folder (given with its links followed).
bool leadsInside(const fs::path& folder, const fs::path& entry) {
    boost::system::error_code ec;
    const fs::path target = fs::canonical(entry, ec);
    if (ec) return false;
    auto f = folder.begin(), t = target.begin();
    for (; f != folder.end(); ++f, ++t)
        if (t == target.end() || *f != *t) return false;
    return t != target.end();
}

bool present(const fs::path& path) {
    boost::system::error_code ec;
    return fs::exists(path, ec);
}

} // namespace

void getInstalledStylesPaths(std::vector<fs::path>& paths) {
    const fs::path folder = getInstalledStylesPath();
    const fs::path resolved = fs::canonical(folder);
    for (fs::directory_iterator it(folder), end; it != end; ++it) {
        const fs::path& entry = it->path();
        if (entry.extension() != ".style" || !leadsInside(resolved, entry)) continue;
        boost::system::error_code ec;
        if (fs::is_directory(fs::status(entry, ec))) continue;
        paths.push_back(entry);
    }
}

bool getStyleThumbnail(const fs::path& style, int width, int height, double scale, wxBitmap& bitmap) {
    const int w = static_cast<int>(width * scale);
    const int h = static_cast<int>(height * scale);
    const fs::path temp = getTempFolder();
    if (w < 1 || h < 1 || temp.empty()) return false;
    const fs::path cache = temp / "Style Thumbnails";
    char size[32];
    std::snprintf(size, sizeof size, "_%ix%i", w, h);
    const fs::path thumb = cache / (style.stem().string() + size + ".png");

    wxLogNull quiet;
    if (!present(cache)) {
        boost::system::error_code ignored;
        fs::create_directory(cache, ignored);
    }
    fs::path preview = style;
    preview.replace_extension(".jpg");
    wxImage loaded;
    // A thumbnail older than the preview, or one that cannot be read (a write cut short), is made again,
    // and written whole or not at all.
    if (!cacheCurrent(thumb, preview) || !readPreviewFile(thumb.string(), std::max(w, h), loaded)) {
        if (!present(preview)) return false;
        wxImage picture;
        if (!readPreviewFile(preview.string(), std::max(w, h), picture)) return false;
        picture.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
        std::string unwritten;
        if (!writeImageFileAs(picture, thumb.string(), wxBITMAP_TYPE_PNG, unwritten)) return false;
        if (!readPreviewFile(thumb.string(), std::max(w, h), loaded)) return false;
    }
    const wxBitmap made(loaded, -1, scale);
    if (!made.IsOk()) return false;
    bitmap = made;
    return true;
}

} // namespace limnex
