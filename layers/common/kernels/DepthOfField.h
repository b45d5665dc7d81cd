#pragma once

#include "layers/common/kernels/Depth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace limnex::dof {

// 0 (sharp) to 1 (strongest blur): |z(D) - focus| x power / 1000, at most 1.
inline float defocus(float depth, float nearPlane, float farPlane, float focus, float power) {
    const float c =
        std::min(std::fabs(sceneDistance(depth, nearPlane, farPlane) - focus) * power * 0.001f, 1.0f);
    return c > 0.0f ? c : 0.0f;
}

// defocus() of count depths into out.
void defocusRun(const float* depth, size_t count, float nearPlane, float farPlane, float focus, float power,
                float* out);

// The window radius of a pixel of this defocus, 0 (kept as it is) to `kernels`.
inline int radiusFor(float defocus, int kernels) {
    return std::min(int((float(kernels) + 0.01f) * defocus), kernels);
}

// The gathering work of count pixels of these defocus values: the sum of their windows' areas.
size_t work(const float* defocus, size_t count, int kernels);

// A picture blurred by each pixel's defocus: the source, the target, and the defocus of every pixel.
struct Gather {
    const unsigned char* source;
    size_t sourceChannels;
    unsigned char* target;
    size_t targetChannels;
    const float* defocus;
    int width, height, colorChannels;
};

// The window of radius r > 0 around pixel (x, y), index `index`, weighted by weights (size x size, size
// 2r + 1) times each neighbour's defocus, into the target's colour bytes.
void gatherOne(const Gather& g, int x, int y, size_t index, int r, const float* weights, int size);

// The same for pixels x .. x + 3 of one radius, three colour channels, the windows inside the picture's
// sides: the four sums side by side, each in the order and arithmetic of gatherOne.
void gatherFour(const Gather& g, int x, int y, size_t index, int r, const float* weights, int size);

// Pyramid level `level` (lw x lh pixels of `channels` channels) sampled bilinearly at the place of pixel
// (x, y) of a width x height picture: colorChannels values into out.
void sample(const unsigned char* level, int lw, int lh, int channels, int colorChannels, int x, int y,
            int width, int height, float* out);

} // namespace limnex::dof
