/*
 * Turns a depth image into a grey picture with darkened creases. Depths are first converted to
 * distances, then each drawn pixel is compared with pairs of opposite neighbours, and the share of
 * pairs lying nearer sets its darkness. A wrong image size or bad settings throw before any of
 * this.
 */
#include "hostsim/native/Shading.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace hostsim {

std::vector<uint8_t> ambientOcclusion(const std::vector<float>& depth, int width, int height,
                                      const OcclusionSettings& s) {
    if (width < 1 || height < 1 || depth.size() != static_cast<size_t>(width) * height)
        throw std::runtime_error("hostsim: depth image of the wrong size");
    // The negated comparison also refuses NaN planes.
    if (!(s.farPlane > s.nearPlane) || s.radius < 1 || s.samples < 1)
        throw std::runtime_error("hostsim: invalid occlusion settings");
    // Distances along the line of sight, so that the test below does not depend on the depth curve.
    std::vector<float> distance(depth.size());
    const float n = s.nearPlane, f = s.farPlane;
    for (size_t i = 0; i < depth.size(); ++i) {
        const float d = depth[i];
        // With planes 1 and 1000, depth 0 gives 2000 / 2000 = 1 and depth 1 gives 2000 / 2 = 1000.
        distance[i] = s.perspective ? 2 * n * f / (f + n - (2 * d - 1) * (f - n)) : n + d * (f - n);
    }
    // Pairs of opposite neighbours: on a plane their mean distance is the pixel's own, in a concave
    // corner it is nearer. Comparing pairs keeps slanted planes unshaded.
    std::vector<std::array<int, 2>> offsets;
    const int pairs = std::max(1, s.samples / 2);
    for (int k = 0; k < pairs; ++k) {
        const double a = M_PI * k / pairs;
        // Radius 8 alternates between reaches of 8 and 4 pixels.
        const int r = (k % 2 == 0) ? s.radius : std::max(1, s.radius / 2);
        offsets.push_back(
            {static_cast<int>(std::lround(std::cos(a) * r)), static_cast<int>(std::lround(std::sin(a) * r))});
    }
    std::vector<uint8_t> rgb(depth.size() * 3);
    auto at = [&](int x, int y) {
        // Neighbours beyond the border fall back on the nearest edge pixel.
        return static_cast<size_t>(std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            uint8_t* out = &rgb[i * 3];
            if (depth[i] >= 1.0f) {
                std::copy(s.background.begin(), s.background.end(), out);
                continue;
            }
            const float z = distance[i];
            int occluded = 0;
            for (const auto& o : offsets) {
                const size_t a = at(x + o[0], y + o[1]), b = at(x - o[0], y - o[1]);
                // A skipped pair still counts in the divisor below.
                if (depth[a] >= 1.0f || depth[b] >= 1.0f) continue;
                const float crease = 2 * z - distance[a] - distance[b];
                // At distance 100, neighbours at 95 and 95 give 10, inside the limits 0.4 and 40.
                // Larger steps are left unshaded.
                if (crease > 0.004f * z && crease < 0.4f * z) ++occluded;
            }
            const float shade =
                std::clamp(1.0f - s.gain * occluded / static_cast<float>(offsets.size()), 0.0f, 1.0f);
            // Shade 0.75 at opacity 0.5 gives 0.875, stored as 223.
            const float value = 1.0f - std::clamp(s.opacity, 0.0f, 1.0f) * (1.0f - shade);
            std::fill(out, out + 3, static_cast<uint8_t>(std::lround(value * 255)));
        }
    }
    return rgb;
}

} // namespace hostsim
