#pragma once
// The size of a picture file from its header, read before anything is decoded, so that a small file that
// claims a huge picture (a decompression bomb) is refused at the cost of a few bytes read.

#include <cstddef>
#include <cstdio>
#include <string>

namespace kt {
namespace image {

// The formats whose size the header gives; the picture readers of the product read no others.
enum class PictureFormat { Unknown, PNG, JPEG, GIF, BMP, TIFF, PNM, PCX, TGA };

struct PictureHeader {
    PictureFormat format = PictureFormat::Unknown;
    // For a file of several frames (GIF), the largest width and height of any frame or of its screen.
    long long width = 0;
    long long height = 0;
    // What the toolkit's decoder holds: a GIF's every frame, since it decodes them all; of a TIFF only the
    // first page, the one it decodes.
    long long frames = 1;
    long long pixels = 0;
    // How the stored picture is turned to be seen upright, as the EXIF Orientation of a JPEG or the
    // Orientation tag of a TIFF gives it: 1 upright (also when absent or out of range) to 8.
    int orientation = 1;
    // TIFF: what its first extra sample is (0 unspecified, 1 associated alpha, 2 unassociated alpha); -1
    // when it has none.
    int extraSample = -1;
};

// Reads the header from the file's current position; false when the format is none of the above or its
// header is cut short or damaged.
bool readPictureHeader(std::FILE* file, PictureHeader& header);

// "PNG", "JPEG" ...; "unknown" for Unknown.
const char* pictureFormatName(PictureFormat format);

} // namespace image
} // namespace kt
