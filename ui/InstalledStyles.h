#pragma once
// The style files installed with the extension (its "styles" folder) and small pictures of them, made
// from the preview picture beside each style and cached in the extension's temporary folder.

#include <boost/filesystem/path.hpp>

#include <vector>

class wxBitmap;

namespace limnex {

// Appends every entry of the installed styles folder that is not a folder and whose extension is exactly
// ".style", in the order the system lists them. An entry that leads outside the folder (a link) is not
// listed. Throws boost::filesystem::filesystem_error when the folder cannot be read.
void getInstalledStylesPaths(std::vector<boost::filesystem::path>& paths);

// A picture of width x height logical pixels at the content scale, made once from the ".jpg" beside the
// style and kept as "<stem>_<W>x<H>.png" in "Style Thumbnails" of the temporary folder. False, with the
// bitmap unchanged, when there is no preview or a file cannot be read or written.
bool getStyleThumbnail(const boost::filesystem::path& style, int width, int height, double scale,
                       wxBitmap& bitmap);

} // namespace limnex
