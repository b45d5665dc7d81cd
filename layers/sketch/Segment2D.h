#pragma once

#include "params/MathTypes.h"

#include <cmath>

namespace kt {
namespace geometry {

using Point2f = kt::math::vec2<float>;

// A 2-D segment with its unit direction, length and normalised line equation, all in single precision.
// The signed distance of p from the line is (a·px + b·py + c) ÷ d.
class Segment2D {
public:
    Point2f m_start;
    Point2f m_end;
    Point2f m_direction;
    float m_length = 0.0f;
    float m_lineEquation[4] = {0.0f, 0.0f, 0.0f, 1.0f};

    Segment2D() = default;
    Segment2D(Point2f start, Point2f end) { set(start, end); }
    virtual ~Segment2D() = default;
    Segment2D(const Segment2D&) = default;
    Segment2D& operator=(const Segment2D&) = default;

    void set(Point2f start, Point2f end) {
        m_start = start;
        m_end = end;
        const float dx = end.x - start.x;
        const float dy = end.y - start.y;
        m_length = std::sqrt(dx * dx + dy * dy);
        if (m_length != 0.0f) {
            m_direction = {dx / m_length, dy / m_length};
            m_lineEquation[0] = dy / m_length;
            m_lineEquation[1] = -dx / m_length;
            m_lineEquation[2] = (start.y * dx - start.x * dy) / m_length;
        } else {
            m_direction = {dx, dy};
            m_lineEquation[0] = m_lineEquation[1] = m_lineEquation[2] = 0.0f;
        }
        m_lineEquation[3] = 1.0f;
    }

    float lineDistance(float x, float y) const {
        return std::fabs(m_lineEquation[0] * x + m_lineEquation[1] * y + m_lineEquation[2]) /
               m_lineEquation[3];
    }
};

} // namespace geometry
} // namespace kt
