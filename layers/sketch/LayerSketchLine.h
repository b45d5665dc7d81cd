#pragma once

#include "layers/sketch/Segment2D.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

namespace limnex {

struct SketchColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

struct SketchColorStop {
    float t;
    SketchColor color;
};

// One stroke: its axis, the guide colours picked up along it and its radii at both ends.
class LayerSketchLine : public kt::geometry::Segment2D {
public:
    // Keyed by the distance from the seed; the walk only moves forward, so the stops are stored in
    // ascending order and a binary search finds the stop at a distance.
    std::vector<SketchColorStop> m_colors;
    float m_startRadius = 0.0f;
    float m_endRadius = 0.0f;
    float m_maxRadius = 0.0f;
    // Position in the band's generation order and the band itself; together they seed the line's own fill
    // randomness, so painting does not depend on which thread paints the line or when.
    uint32_t m_band = 0;
    uint32_t m_index = 0;

    // Adds a stop at t, replacing one already stored there.
    void addColor(float t, const SketchColor& color);
    // The first stop whose key is at least t; the last stop when there is none. The line must have stops.
    const SketchColor& colorAt(float t) const;

    // Extra distance that painting reaches beyond a line's radius: the sampled points are widened to the
    // pixel corners around them.
    static constexpr float kPaintReach = 1.5f;

    // True when the two strokes can paint a common pixel: their axes come closer than the sum of their radii
    // plus the reach of the pixel rounding on both sides. Symmetric.
    bool depends(const LayerSketchLine& other) const;
    bool depends(const boost::shared_ptr<LayerSketchLine>& other) const { return depends(*other); }
};

// Shortest distance between the segments [p0, p1] and [q0, q1].
float segmentDistance(kt::geometry::Point2f p0, kt::geometry::Point2f p1, kt::geometry::Point2f q0,
                      kt::geometry::Point2f q1);

} // namespace limnex
