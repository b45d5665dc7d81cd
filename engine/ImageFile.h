#pragma once

#include <string>

#include <wx/gdicmn.h>

class wxImage;

namespace limnex {

class Image;

// The picture upright (the image's rows run bottom-up) as a three-channel wxImage of its bottom-left
// width x height; false when the image has no pixels.
bool uprightPicture(const Image& image, int width, int height, wxImage& out);

// Writes the picture in the format its file name's extension names (any case). The bytes go to a new file
// beside the target that then takes its place (sys::ReplacingFile), so a failure leaves what was there, no
// partial file, and a link at the name is replaced, never written through. A read-only file, or a name that
// is not a regular file (a folder, a FIFO, a device node), is refused before anything is encoded; a
// replaced file keeps its permission bits. Any name the folder accepts can be written: the temporary name
// never needs more room. False with the reason in `error`.
// With a fallback other than wxBITMAP_TYPE_INVALID, a picture the toolkit cannot encode in the name's format
// (GIF, or an extension it does not know) is written in the fallback's format under the same name.
bool writeImageFile(const wxImage& picture, const std::string& path, std::string& error,
                    wxBitmapType fallback = wxBITMAP_TYPE_INVALID);
// The same in the given format, whatever the name's extension says.
bool writeImageFileAs(const wxImage& picture, const std::string& path, wxBitmapType type, std::string& error);
// The same for the bottom-left width x height of an image, upright. PNG, JPEG and BMP are encoded from the
// image's own rows, so a print-size picture is not copied; other formats go through an upright copy, made
// only once the name was found writable.
bool writeImageFile(const Image& image, int width, int height, const std::string& path, std::string& error);

} // namespace limnex
