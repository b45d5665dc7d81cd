#pragma once

#include "engine/simd/Level.h"

#include <cstddef>
#include <cstdint>

namespace limnex::gradient {

// CImg's linear normalisation to 0..255 of values between low and high: a constant image becomes 0, one
// already spanning 0..255 stays as it is.
// Works on one float or a vector of them.
struct Normalisation {
    float low = 0.0f, high = 0.0f;
    template <typename V> inline __attribute__((always_inline)) V operator()(const V& v) const {
        if (low == high) return V{};
        if (low == 0.0f && high == 255.0f) return v;
        return (v - low) / (high - low) * 255.0f + 0.0f;
    }
};

// Whether byte i of a row of pixels `channels` bytes wide is a colour byte (alpha is not).
inline bool isColour(size_t i, size_t channels) {
    return channels != 4 || i % 4 != 3;
}

// a x I and b x I of each byte of a source row, with the first and last pixel once more beyond each end
// (edges repeated), so that every pixel reads its neighbours at the same offsets.
struct ProductsJob {
    const uint8_t* source;
    size_t count, channels;
    float *a, *b;
};

// The products of a row.
void products(simd::Level level, const ProductsJob& job);

// One row of magnitudes from the products of the rows above, at and below it: their range, their square
// roots, or those normalised to bytes.
struct MagnitudeJob {
    const float *aUp, *bUp, *bAt, *aDown, *bDown;
    size_t count, channels;
    int power;
    bool hasX, hasY;
    float *low, *high;
    float* out;
    Normalisation range;
    uint8_t* bytes;
};

// The smallest and largest Gx^power + Gy^power of the row's colour bytes into *low and *high: their square
// roots are the smallest and largest magnitude, the square root being monotonic.
void extremes(simd::Level level, const MagnitudeJob& job);

// The magnitudes of the row: square roots as floats into out, or normalised to bytes.
void roots(simd::Level level, const MagnitudeJob& job);

// Normalised values of a row, as floats in place or as bytes.
struct NormaliseJob {
    float* values;
    size_t count;
    Normalisation range;
    uint8_t* bytes;
};

void normalise(simd::Level level, const NormaliseJob& job);

} // namespace limnex::gradient
