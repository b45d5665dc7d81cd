#pragma once

namespace limnex {

// The view's float depth buffer with the near and far plane distances of its projection.
class FilterFunctorDepth {
public:
    FilterFunctorDepth(const float* depth, float nearPlane, float farPlane)
        : m_depth(depth), m_near(nearPlane), m_far(farPlane) {}

    // Scene distance of a window depth between this operator's planes (see limnex::sceneDistance).
    float sceneDistance(float depth) const;

    const float* m_depth;
    float m_near;
    float m_far;
};

} // namespace limnex
