#pragma once

#include <cstddef>

namespace limnex::hsv {

// One pixel's colour bytes shifted in hue, saturation and value, in place (see FilterFunctorHSV). A hue
// shift by whole turns of the hue circle is folded into one turn.
void shiftPixel(unsigned char* rgb, int hue, int saturation, int value);

// The same shift of the pixels of a run, `channels` bytes apart (at least three), in vector lanes; bit for
// bit shiftPixel's.
void shiftRun(unsigned char* px, size_t count, size_t channels, int hue, int saturation, int value);

} // namespace limnex::hsv
