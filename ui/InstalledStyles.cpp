/*
 * Lists the installed style files and makes small pictures of them. The listing resolves the
 * folder once and tests each entry against it; the thumbnail call derives the preview's and the
 * cached picture's paths from the style's path, then wraps the loaded image in a bitmap.
 */
#include "ui/InstalledStyles.h"

#include "engine/InstalledImages.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <boost/filesystem/operations.hpp>

#include <cstdio>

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
    // A target equal to the folder has no part left here, so the folder itself does not count as
    // inside.
    return t != target.end();
}

} // namespace

void getInstalledStylesPaths(std::vector<fs::path>& paths) {
    const fs::path folder = getInstalledStylesPath();
    const fs::path resolved = fs::canonical(folder);
    for (fs::directory_iterator it(folder), end; it != end; ++it) {
        const fs::path& entry = it->path();
        if (entry.extension() != ".style" || !leadsInside(resolved, entry)) continue;
        boost::system::error_code ec;
        // A status that cannot be read is not a directory, so such an entry stays listed.
        if (fs::is_directory(fs::status(entry, ec))) continue;
        paths.push_back(entry);
    }
}

bool getStyleThumbnail(const fs::path& style, int width, int height, double scale, wxBitmap& bitmap) {
    // Fractions are cut: 96 x 64 at scale 1.5 gives 144 x 96 pixels.
    const int w = static_cast<int>(width * scale);
    const int h = static_cast<int>(height * scale);
    const fs::path temp = getTempFolder();
    if (w < 1 || h < 1 || temp.empty()) return false;
    char size[32];
    std::snprintf(size, sizeof size, "_%ix%i", w, h);
    fs::path preview = style;
    preview.replace_extension(".jpg");
    wxImage loaded;
    if (!cachedPreview(preview, temp / "Style Thumbnails" / (style.stem().string() + size + ".png"), w, h,
                       loaded))
        return false;
    const wxBitmap made(loaded, -1, scale);
    if (!made.IsOk()) return false;
    bitmap = made;
    return true;
}

} // namespace limnex
