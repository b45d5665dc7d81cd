#pragma once

namespace cimg_library {
template <typename T> struct CImg;
}

namespace limnex {

// CImg's recursive (Deriche) blur of 8-bit planes with Neumann boundaries, `blur(sigma, 1, false)`, with
// the lines of each pass shared out between the Filter workers. Every line is filtered with CImg's own
// operations in CImg's order, in the same order of passes (all rows, then all columns), so the result is
// byte for byte CImg's.
void recursiveBlur(cimg_library::CImg<unsigned char>& planes, float sigma);

// The same blur of planeCount planes of width × height bytes each, one after the other, as CImg lays them
// out; for callers that keep their planes in a buffer of their own.
void recursiveBlur(unsigned char* planes, int width, int height, int planeCount, float sigma);

// The same blur of channels 0 .. planeCount - 1 (at most 4) of an interleaved image of `channels` bytes a
// pixel, in place; the other channels stay. The bytes are those of blurring the channels as planes.
void recursiveBlurChannels(unsigned char* pixels, int width, int height, int channels, int planeCount,
                           float sigma);

// The blur of planeCount (at most 4) planes taken from an interleaved image, plane c from its channel
// min(c, channels - 1), written one after the other to `planes` (planeCount × width × height bytes).
void recursiveBlurToPlanes(const unsigned char* pixels, int channels, unsigned char* planes, int width,
                           int height, int planeCount, float sigma);

} // namespace limnex
