#pragma once

#include <cstddef>

namespace limnex::vignette {

// The falloff cos(sqrt(dx^2 + dy2) / reach x power)^4 of columns first .. first + count - 1 of a row whose
// squared vertical offset from the centre is dy2, dx being the column's offset from centerX; bit for bit
// the one-pixel form's.
void rowFalloffFor(float* out, int first, int count, float centerX, float dy2, float reach, float power);

// A row of width falloffs from its right half: columns firstRight .. width - 1 are mirror[0 ..], column x
// left of firstRight is column width - x (mirror holding one value past the right edge for column 0).
void expandMirror(const float* mirror, size_t firstRight, size_t width, float* falloff);

// Scales the colour bytes of count pixels by their falloff; alpha and further channels stay.
void applyFalloff(unsigned char* pixels, int channels, const float* falloff, size_t count);

} // namespace limnex::vignette
