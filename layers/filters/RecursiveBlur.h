#pragma once

namespace cimg_library {
template <typename T> struct CImg;
}

namespace limnex {

// CImg's recursive (Deriche) blur of 8-bit planes with Neumann boundaries, `blur(sigma, 1, false)`, with
// the lines of each pass shared out between the Filter workers. Every line is filtered by CImg's own code
// in the same order of passes (all rows, then all columns), so the result is byte for byte CImg's.
void recursiveBlur(cimg_library::CImg<unsigned char>& planes, float sigma);

} // namespace limnex
