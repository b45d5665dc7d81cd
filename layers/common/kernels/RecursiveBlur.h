#pragma once

// The lines of CImg's order-0 Deriche blur, filtered 16 at a time in vector lanes (the passes that share
// them out are layers/common/RecursiveBlur.cpp).

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace limnex::recursiveblur {

// The coefficients of CImg's order-0 Deriche filter, computed exactly as CImg computes them.
struct Deriche {
    double a0, a1, a2, a3, b1, b2, coefp, coefn;

    explicit Deriche(float sigma) {
        const double nsigma = sigma;
        const double nnsigma = nsigma < 0.1f ? 0.1f : nsigma;
        const double alpha = 1.695f / nnsigma, ema = std::exp(-alpha), ema2 = std::exp(-2 * alpha);
        b1 = -2 * ema;
        b2 = ema2;
        const double k = (1 - ema) * (1 - ema) / (1 + 2 * alpha * ema - ema2);
        a0 = k;
        a1 = k * (alpha - 1) * ema;
        a2 = k * (alpha + 1) * ema;
        a3 = -k * ema2;
        coefp = (a0 + a1) / (1 + b1 + b2);
        coefn = (a2 + a3) / (1 + b1 + b2);
    }
};

// Lines filtered side by side: a unit is 16 lines whose samples at one position lie in 16 contiguous
// bytes, so a pass loads and stores whole vectors. Rows become such units through 16 x 16 byte transposes.
constexpr int kLanes = 16;
constexpr int kMaxPlanes = 4;

// Where plane c's sample (x, y) lies: base + plane[c] + y x rowStep + x x pixelStep + channel[c]. Planar
// buffers have pixelStep 1 and channel 0; interleaved images have plane 0 and channel c's offset.
struct Layout {
    unsigned char* base = nullptr;
    ptrdiff_t pixelStep = 1, rowStep = 0;
    ptrdiff_t plane[kMaxPlanes] = {};
    int channel[kMaxPlanes] = {};
    int count = 0;

    unsigned char* pixel(int c, int x, int y) const {
        return base + plane[c] + ptrdiff_t(y) * rowStep + ptrdiff_t(x) * pixelStep;
    }
    unsigned char* at(int c, int x, int y) const { return pixel(c, x, y) + channel[c]; }
    bool planar() const { return pixelStep == 1; }
};

inline Layout planarLayout(unsigned char* base, int width, int height, int count) {
    Layout l;
    l.base = base;
    l.rowStep = width;
    l.count = count;
    for (int c = 0; c < count; ++c)
        l.plane[c] = ptrdiff_t(c) * width * height;
    return l;
}

inline Layout interleavedLayout(unsigned char* base, int width, int channels, int count) {
    Layout l;
    l.base = base;
    l.pixelStep = channels;
    l.rowStep = ptrdiff_t(width) * channels;
    l.count = count;
    for (int c = 0; c < count; ++c)
        l.channel[c] = std::min(c, channels - 1);
    return l;
}

// The passes' arguments: where the lines come from and go, and which group of 16 x `groups` lines.
struct PassJob {
    const Layout* source;
    const Layout* target;
    int width, height;
    int first, groups;
    const Deriche* deriche;
    unsigned char* lines;
    double* forward;
};

// How many units of 16 lines the running form filters side by side at best.
int unitsAtOnce();

// Filters the job's strips of rows, or its groups of columns, with the form for the running processor.
void filterRows(const PassJob& job);
void filterColumns(const PassJob& job);

} // namespace limnex::recursiveblur
