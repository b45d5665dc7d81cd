#pragma once

namespace cimg_library {
template <typename T> struct CImg;
}

namespace limnex {

// CImg's recursive (Deriche) blur of 8-bit planes with Neumann boundaries, `blur(sigma, 1, false)`, with
// the lines of each pass shared out between the Filter workers. Every line is filtered by CImg's own code
// in the same order of passes (all rows, then all columns), so the result is byte for byte CImg's.
void recursiveBlur(cimg_library::CImg<unsigned char>& planes, float sigma);

// The same blur of planeCount planes of width × height bytes each, one after the other, as CImg lays them
// out; for callers that keep their planes in a buffer of their own.
void recursiveBlur(unsigned char* planes, int width, int height, int planeCount, float sigma);

} // namespace limnex
