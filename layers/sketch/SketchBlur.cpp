#include "layers/sketch/SketchBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace limnex {

namespace {

struct Deriche {
    double a0, a1, a2, a3, b1, b2, coefp, coefn;

    explicit Deriche(double sigma) {
        const double alpha = 1.695f / sigma;
        const double ema = std::exp(-alpha), ema2 = std::exp(-2 * alpha);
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

unsigned char toByte(double v) {
    return (unsigned char)(int)v;
}

constexpr int kBlock = 16;

// The recursion for kBlock (or fewer) lines at once: line c's sample m is x[c × across + m × along]. The
// lines are independent, so interleaving them keeps the processor busy instead of waiting on one line's
// chain.
void filterLines(const Deriche& f, unsigned char* x, ptrdiff_t along, ptrdiff_t across, int count, int n,
                 double* y) {
    double yb[kBlock], yp[kBlock], yn[kBlock], ya[kBlock];
    unsigned char xp[kBlock], xn[kBlock], xa[kBlock];
    for (int c = 0; c < count; ++c) {
        xp[c] = x[c * across];
        yb[c] = yp[c] = f.coefp * xp[c];
    }
    for (int m = 0; m < n; ++m) {
        const unsigned char* row = x + m * along;
        double* out = y + ptrdiff_t(m) * kBlock;
        for (int c = 0; c < count; ++c) {
            const unsigned char xc = row[c * across];
            const double yc = out[c] = f.a0 * xc + f.a1 * xp[c] - f.b1 * yp[c] - f.b2 * yb[c];
            xp[c] = xc;
            yb[c] = yp[c];
            yp[c] = yc;
        }
    }
    const unsigned char* last = x + (n - 1) * along;
    for (int c = 0; c < count; ++c) {
        xn[c] = xa[c] = last[c * across];
        yn[c] = ya[c] = f.coefn * xn[c];
    }
    for (int m = n - 1; m >= 0; --m) {
        unsigned char* row = x + m * along;
        const double* in = y + ptrdiff_t(m) * kBlock;
        for (int c = 0; c < count; ++c) {
            const unsigned char xc = row[c * across];
            const double yc = f.a2 * xn[c] + f.a3 * xa[c] - f.b1 * yn[c] - f.b2 * ya[c];
            xa[c] = xn[c];
            xn[c] = xc;
            ya[c] = yn[c];
            yn[c] = yc;
            row[c * across] = toByte(in[c] + yc);
        }
    }
}

// Scratch for the causal pass, kept per thread: parts may be as small as one block, and a fresh buffer of
// this size per part would cost more in page faults than the part's arithmetic.
double* scratch(size_t size) {
    thread_local std::vector<double> buffer;
    if (buffer.size() < size) buffer.resize(size);
    return buffer.data();
}

} // namespace

void sketchSerialFor(size_t count, const std::function<void(size_t, size_t)>& body) {
    if (count > 0) body(0, count);
}

void sketchDericheBlur(unsigned char* planes, int width, int height, int planeCount, float sigma,
                       const SketchParallelFor& parallelFor) {
    const double nsigma = sigma >= 0 ? sigma : -sigma;
    if (width <= 0 || height <= 0 || planeCount <= 0 || nsigma < 0.1f) return;
    const Deriche f(nsigma);
    const size_t planeSize = size_t(width) * size_t(height);
    if (width > 1) {
        // Rows of all planes are one run of lines, height × planes long.
        const size_t rows = size_t(height) * size_t(planeCount);
        parallelFor((rows + kBlock - 1) / kBlock, [&](size_t first, size_t end) {
            double* y = scratch(size_t(width) * kBlock);
            for (size_t block = first; block < end; ++block) {
                const size_t row0 = block * kBlock;
                const int count = int(std::min<size_t>(kBlock, rows - row0));
                filterLines(f, planes + row0 * size_t(width), 1, width, count, width, y);
            }
        });
    }
    if (height > 1) {
        const size_t blocksPerPlane = (size_t(width) + kBlock - 1) / kBlock;
        parallelFor(blocksPerPlane * size_t(planeCount), [&](size_t first, size_t end) {
            double* y = scratch(size_t(height) * kBlock);
            for (size_t block = first; block < end; ++block) {
                const size_t plane = block / blocksPerPlane;
                const int x0 = int(block % blocksPerPlane) * kBlock;
                const int count = std::min(kBlock, width - x0);
                filterLines(f, planes + plane * planeSize + size_t(x0), width, 1, count, height, y);
            }
        });
    }
}

} // namespace limnex
