#pragma once
// The BMP pixel layouts that the toolkit's reader gets wrong, read here instead: 16-bit pixels, whose
// channels it widens by a shift (white comes out 248), and 32-bit pixels under an alpha mask, whose alpha it
// drops (what a V4 or V5 header holds for an RGBA picture).

#include <cstdint>
#include <cstdio>

namespace kt {
namespace image {

struct BmpBitfields {
    int width = 0;
    // Rows; a file stored top row first says so by a negative height, kept here in topDown.
    int height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    // Where the pixels start, counted from the start of the file.
    uint32_t pixelsAt = 0;
    // Red, green, blue and alpha; a mask of 0 has no channel.
    uint32_t masks[4] = {0, 0, 0, 0};
};

// Reads the headers from the file's current position, which is the start of the file; true when the file
// has one of those layouts. The position is left anywhere.
bool readBmpBitfields(std::FILE* file, BmpBitfields& layout);

// The pixels of such a file, top row first: width x height x 3 bytes of R, G, B
// into `rgb` and width x height bytes into `alpha`. Each channel is widened to eight bits by repeating its
// bits. `hasAlpha` is false when there is no alpha mask or every pixel's alpha is 0 (a file that leaves the
// bits unused means an opaque picture). False when the file does not hold every row.
bool readBmpBitfieldPixels(std::FILE* file, const BmpBitfields& layout, unsigned char* rgb,
                           unsigned char* alpha, bool& hasAlpha);

} // namespace image
} // namespace kt
