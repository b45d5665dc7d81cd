#pragma once
// The colour of a black body (an ideal thermal radiator) at a temperature in kelvin, as linear RGB for a
// luminance of 1. The chromaticity is the cubic-spline fit of the Planckian locus in the CIE 1931 (x, y)
// diagram by Kim et al., valid from 1667 K to 25000 K (temperatures outside are limited to that range);
// it is taken to XYZ with Y = 1 and converted with the sRGB (D65) matrix.

namespace kt {
namespace image {

// With `clamp` each channel is limited to [0, 1]; without it a channel may leave that range (6500 K gives
// slightly more than 1 in red and blue).
template <class T> void blackbodyToRGB(T temperature, T& red, T& green, T& blue, bool clamp);

} // namespace image
} // namespace kt
