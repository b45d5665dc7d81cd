#pragma once

#include <cmath>

namespace limnex {

// Scene distance of a window depth: 2nf / (n + f - (2D - 1)(f - n)), the near plane at D = 0 and the far
// plane at D = 1. Planes that give no finite distance (a parallel projection) give the far plane.
inline float sceneDistance(float depth, float nearPlane, float farPlane) {
    const float denominator = nearPlane + farPlane - (2.0f * depth - 1.0f) * (farPlane - nearPlane);
    const float z = 2.0f * nearPlane * farPlane / denominator;
    return std::isfinite(z) ? z : farPlane;
}

} // namespace limnex
