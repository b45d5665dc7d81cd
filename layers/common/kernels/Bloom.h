#pragma once

#include <cstddef>

namespace limnex::bloom {

// The glow of n pixels, channel by channel (c < colorChannels): target byte c of pixel i becomes
// sums[b x 256 + s], b the byte of plane c (planes[c x planeStride + i]) and s source byte c of pixel i.
// A pixel's other channels are neither read nor written, so source and target may be one picture.
void addGlow(const unsigned char* sums, const unsigned char* planes, size_t planeStride, int colorChannels,
             const unsigned char* source, size_t sourceStep, unsigned char* target, size_t targetStep,
             size_t n);

} // namespace limnex::bloom
