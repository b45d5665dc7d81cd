#pragma once

#include <string>

class wxImage;

namespace limnex {

// The largest side of a picture read from outside: the largest image the product renders.
constexpr int kMaxPictureSide = 16000;
// A preview that cannot be decoded at a reduced size is refused beyond this side: decoding it whole would
// cost a list of thumbnails hundreds of megabytes and seconds.
constexpr int kMaxPreviewSide = 4096;

// Reads a picture file that comes from outside (a layer's or a mask's picture, a preview, a file another
// program wrote). Before anything is decoded it refuses a path that is not a regular file (a FIFO would block
// the reader), a format whose size its header does not give, a picture larger than maxSide a side, and
// frames that hold more than maxSide x maxSide pixels in all, so a small file that claims a huge picture
// costs a few bytes read; the file is then decoded as the format its header showed. The picture comes out as
// other programs show it: upright by the EXIF orientation of a JPEG or the Orientation tag of a TIFF, its
// transparency as alpha (a mask colour such as a GIF's becomes alpha 0), colours not multiplied by alpha, and
// the channels of a 16-bit BMP widened to the full range. With fitSide above 0 the
// picture is for a preview: a JPEG is decoded at the smallest reduced scale that still covers fitSide x
// fitSide, and other formats are refused beyond kMaxPreviewSide a side. False with the reason in `error`, a
// clause that does not name the file ("it is 26000 x 26000 pixels, ..."); an allocation that fails says that
// memory ran out.
bool readPictureFile(const std::string& path, wxImage& picture, std::string& error,
                     int maxSide = kMaxPictureSide, int fitSide = 0);

// A picture for a preview of at most fit x fit pixels: readPictureFile with fitSide = fit. A refusal is
// written to the log with the file's path, since a list of previews has no place for a message.
bool readPreviewFile(const std::string& path, int fit, wxImage& picture);

// A layer's failure text for a picture file that could not be read: "Unable to load image" (translated), the
// name as the user gave it in double quotes and, when known, the reason after a colon.
std::string pictureError(const std::string& name, const std::string& reason);

} // namespace limnex
