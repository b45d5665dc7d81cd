#pragma once

#include <cstddef>

namespace limnex::hsv {

// One pixel's colour bytes shifted in hue, saturation and value, in place (see FilterFunctorHSV).
void shiftPixel(unsigned char* rgb, int hue, int saturation, int value);

// The same shift of the pixels of a run (`channels` bytes apart, at least three) in vector lanes, bit for
// bit shiftPixel's, for hue shifts within -255..255. Returns how many pixels it did, from the first on; the
// caller shifts the rest one by one.
size_t shiftRun(unsigned char* px, size_t count, size_t channels, int hue, int saturation, int value);

} // namespace limnex::hsv
