#pragma once

#include "engine/simd/Level.h"

#include <cstddef>
#include <cstdint>

namespace limnex::sharpen {

// The inverse-diffusion velocity -left - right - up - down + 4 x centre of each colour byte (edges
// repeated), the range of the colour bytes and the largest |velocity|, which scale and clip the result.
struct VelocityRange {
    int low = 255, high = 0, largest = 0;
};

// Three rows of the picture (the outer ones repeated at the top and bottom) and the row written.
struct RowsJob {
    const uint8_t *up, *at, *down;
    uint8_t* out;
    size_t width, channels;
    VelocityRange* range;
    float scale, low, high;
};

// The velocity range of the row's colour bytes, merged into *range.
struct Gather {
    static void run(simd::Level level, const RowsJob& job);
};

// Adds the velocity scaled to the amplitude and clips to the picture's own range, in CImg's float steps;
// other bytes are copied.
struct Apply {
    static void run(simd::Level level, const RowsJob& job);
};

} // namespace limnex::sharpen
