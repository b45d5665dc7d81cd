/*
 * Blurs pixels as weighted means of their neighbours, each neighbour counting by its own defocus
 * times a kernel weight. defocusRun turns depths into defocus values and work estimates the cost
 * of a run from them. The gather functions read defocus from rows above and below the pixel, so
 * those values must be complete before gathering starts. sample is separate and reads a picture of
 * another size with bilinear interpolation.
 */
#include "layers/common/kernels/DepthOfField.h"

#include "layers/common/kernels/Bytes.h"

#include <algorithm>

namespace limnex::dof {

// One form for every level: the compiler makes vector code of the runs, and the four pixels of gatherFour
// the lanes of one vector.

void defocusRun(const float* depth, size_t count, float nearPlane, float farPlane, float focus, float power,
                float* out) {
    for (size_t i = 0; i < count; ++i)
        out[i] = defocus(depth[i], nearPlane, farPlane, focus, power);
}

// Adds up the window areas: radii 1 and 3 give 9 + 49 = 58. Windows cut by the picture's edge
// count in full.
size_t work(const float* defocus, size_t count, int kernels) {
    size_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t side = size_t(2 * radiusFor(defocus[i], kernels) + 1);
        sum += side * side;
    }
    return sum;
}

// Handles any position by clipping the window to the picture. The result goes to pixel index of
// the target, which is independent of x and y.
void gatherOne(const Gather& g, int x, int y, size_t index, int r, const float* weights, int size) {
    const int u0 = std::max(x - r, 0), u1 = std::min(x + r, g.width - 1);
    const int v0 = std::max(y - r, 0), v1 = std::min(y + r, g.height - 1);
    // One weight per neighbour serves all channels; each channel still sums in the same order.
    float weightSum = 0.0f, sum[3] = {0.0f, 0.0f, 0.0f};
    for (int v = v0; v <= v1; ++v) {
        // Weights are addressed from the unclipped corner. For x = 1 and r = 3 the columns start
        // at 0, which is weight 0 - (1 - 3) = 2 of its row.
        const float* w = weights + size_t(v - (y - r)) * size_t(size);
        const float* defocus = g.defocus + size_t(v) * size_t(g.width);
        const unsigned char* row = g.source + size_t(v) * size_t(g.width) * g.sourceChannels;
        for (int u = u0; u <= u1; ++u) {
            const float weight = defocus[u] * w[u - (x - r)];
            weightSum += weight;
            const unsigned char* in = row + size_t(u) * g.sourceChannels;
            for (int c = 0; c < g.colorChannels; ++c)
                sum[c] += weight * float(in[c]);
        }
    }
    unsigned char* out = g.target + index * g.targetChannels;
    // Dividing by the weights actually used keeps the brightness at clipped edges. If they are all
    // zero, 0 / 0 is NaN and clampToByte gives 0.
    for (int c = 0; c < g.colorChannels; ++c)
        out[c] = clampToByte(sum[c] / weightSum);
}

// Gathers pixels x to x + 3 with one radius and kernel. Columns are not clipped, so x - r must be
// at least 0 and x + 3 + r below the width: with r = 2 and width 100, x runs from 2 to 94. It also
// needs size = 2r + 1 and three colour channels.
void gatherFour(const Gather& g, int x, int y, size_t index, int r, const float* weights, int size) {
    const int v0 = std::max(y - r, 0), v1 = std::min(y + r, g.height - 1);
    const size_t stride = g.sourceChannels;
    float weightSum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float sum[4][3] = {};
    for (int v = v0; v <= v1; ++v) {
        const float* w = weights + size_t(v - (y - r)) * size_t(size);
        const size_t first = size_t(v) * size_t(g.width) + size_t(x - r);
        const float* defocus = g.defocus + first;
        const unsigned char* in = g.source + first * stride;
        for (int k = 0; k < size; ++k) {
            for (int p = 0; p < 4; ++p) {
                // Neighbour k of pixel p lies k + p columns after the first, so the four windows
                // overlap, each shifted by one.
                const float weight = defocus[k + p] * w[k];
                weightSum[p] += weight;
                const unsigned char* pixel = in + size_t(k + p) * stride;
                sum[p][0] += weight * float(pixel[0]);
                sum[p][1] += weight * float(pixel[1]);
                sum[p][2] += weight * float(pixel[2]);
            }
        }
    }
    for (int p = 0; p < 4; ++p) {
        unsigned char* out = g.target + (index + size_t(p)) * g.targetChannels;
        for (int c = 0; c < 3; ++c)
            out[c] = clampToByte(sum[p][c] / weightSum[p]);
    }
}

void sample(const unsigned char* level, int lw, int lh, int channels, int colorChannels, int x, int y,
            int width, int height, float* out) {
    // Scales x to the level and clamps it: from width 100 to 50, x = 31 gives 15.5, halfway
    // between columns 15 and 16, and x = 99 gives 49.5, held at 49.
    const float sx = std::max(std::min(float(x) / (float(width) / float(lw)), float(lw - 1)), 0.0f);
    const float sy = std::max(std::min(float(y) / (float(height) / float(lh)), float(lh - 1)), 0.0f);
    const int ix = int(sx), iy = int(sy);
    // On the last column or row the second neighbour is the first one again, so nothing past the
    // level is read.
    const int ix1 = std::min(ix + 1, lw - 1), iy1 = std::min(iy + 1, lh - 1);
    const float fx = sx - float(ix), fy = sy - float(iy);
    const unsigned char* p00 = level + (size_t(iy) * size_t(lw) + size_t(ix)) * size_t(channels);
    const unsigned char* p10 = level + (size_t(iy) * size_t(lw) + size_t(ix1)) * size_t(channels);
    const unsigned char* p01 = level + (size_t(iy1) * size_t(lw) + size_t(ix)) * size_t(channels);
    const unsigned char* p11 = level + (size_t(iy1) * size_t(lw) + size_t(ix1)) * size_t(channels);
    // Blends along x in both rows, then between the rows; out keeps the fraction.
    for (int c = 0; c < colorChannels; ++c)
        out[c] = (float(p11[c]) * fx + float(p01[c]) * (1.0f - fx)) * fy +
                 (float(p10[c]) * fx + float(p00[c]) * (1.0f - fx)) * (1.0f - fy);
}

} // namespace limnex::dof
