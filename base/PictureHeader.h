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
};

// Reads the header from the file's current position; false when the format is none of the above or its
// header is cut short or damaged.
bool readPictureHeader(std::FILE* file, PictureHeader& header);

// "PNG", "JPEG" ...; "unknown" for Unknown.
const char* pictureFormatName(PictureFormat format);

} // namespace image
} // namespace kt
