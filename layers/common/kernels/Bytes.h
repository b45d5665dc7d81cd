#pragma once

namespace limnex {

// A pixel value clamped to 0..255 and truncated toward zero; NaN gives 0.
inline unsigned char clampToByte(float x) {
    if (!(x > 0.0f)) return 0;
    if (x >= 255.0f) return 255;
    return static_cast<unsigned char>(x);
}

} // namespace limnex
