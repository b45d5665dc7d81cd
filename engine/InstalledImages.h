#pragma once

#include <boost/filesystem/path.hpp>

#include <functional>
#include <string>
#include <vector>

class wxBitmap;
class wxImage;

namespace limnex {

// The folders the engine needs from the host: the folder that holds the module (beside which the
// pictures are installed) and the extension's temporary folder (where their previews are cached). The
// host sets them once at start-up.
void setExtensionFolders(const boost::filesystem::path& extensionFolder,
                         const boost::filesystem::path& tempFolder);

// Where pictures named relative to the model are looked for: the folder of the active model's file. The
// host installs the lookup at start-up; a lookup that fails or gives an empty folder means no model folder.
void setModelFolderLookup(std::function<bool(boost::filesystem::path&)> lookup);
// The active model's folder through the installed lookup; false when there is none.
bool getModelFolder(boost::filesystem::path& folder);

// The extension's temporary folder, where previews are cached; empty until the host sets it.
boost::filesystem::path getTempFolder();

// "LayerImageImages" in the extension folder; not tested for existence.
boost::filesystem::path getInstalledImagesPath();

// "styles" in the extension folder: the style files installed with the extension.
boost::filesystem::path getInstalledStylesPath();

// Appends the path of every entry of the installed-images folder that is not a folder, in the order the
// system lists them. Throws boost::filesystem::filesystem_error when the folder cannot be read.
void getInstalledImagesPaths(std::vector<boost::filesystem::path>& paths);

// A preview of source, stretched to w x h pixels, through the cache file cached: read from it while it is
// there, readable and no older than the source (it outlives the source), else made from the source and
// written whole or not at all, in the cache file's format where the toolkit writes it with the picture's
// transparency, else PNG. False, with the output unchanged, when neither gives a picture.
bool cachedPreview(const boost::filesystem::path& source, const boost::filesystem::path& cached, int w, int h,
                   wxImage& preview);

// A preview of width x height logical pixels at content scale scale, stretched to that shape and cached as
// "<stem>_<W>x<H><extension>" in the "Thumbnails" folder of the temporary folder, which later calls reuse.
// The cache file holds the picture's own format where the toolkit can write it, else PNG; it is written whole
// or not at all, and one that cannot be read, or is older than the picture, is made again. False, with the
// output unchanged, when the picture cannot be read or the cache file cannot be written.
bool getImageThumbnail(const boost::filesystem::path& image, int width, int height, double scale,
                       wxImage& preview);
bool getImageThumbnail(const boost::filesystem::path& image, int width, int height, double scale,
                       wxBitmap& bitmap);

} // namespace limnex
