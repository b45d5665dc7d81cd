/*
 * Holds the geometry behind a stroke: the colour stops along its axis and the test for whether two
 * strokes may touch the same pixels. depends() rejects distant pairs by their bounding boxes and
 * measures the rest with segmentDistance(), which works in double precision and compares squared
 * distances until its last step.
 */
#include "layers/sketch/LayerSketchLine.h"

#include <algorithm>
#include <cmath>

namespace limnex {

using kt::geometry::Point2f;

void LayerSketchLine::addColor(float t, const SketchColor& color) {
    auto it = std::lower_bound(m_colors.begin(), m_colors.end(), t,
                               [](const SketchColorStop& stop, float key) { return stop.t < key; });
    if (it != m_colors.end() && it->t == t)
        it->color = color;
    else
        m_colors.insert(it, SketchColorStop{t, color});
}

const SketchColor& LayerSketchLine::colorAt(float t) const {
    auto it = std::lower_bound(m_colors.begin(), m_colors.end(), t,
                               [](const SketchColorStop& stop, float key) { return stop.t < key; });
    // With stops at 0, 4 and 8, a distance of 5 gives the stop at 8, and so does 9, which lies
    // past the end.
    return it != m_colors.end() ? it->color : m_colors.back().color;
}

namespace {

double pointSegmentDistance2(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = 0.0;
    // A segment of zero length keeps t at 0 and is measured as a point, which avoids dividing by
    // zero.
    if (len2 > 0.0) t = std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0);
    const double cx = ax + t * dx - px, cy = ay + t * dy - py;
    return cx * cx + cy * cy;
}

double cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

} // namespace

float segmentDistance(Point2f p0, Point2f p1, Point2f q0, Point2f q1) {
    const double rx = double(p1.x) - p0.x, ry = double(p1.y) - p0.y;
    const double sx = double(q1.x) - q0.x, sy = double(q1.y) - q0.y;
    const double denominator = cross(rx, ry, sx, sy);
    // For (0, 0)–(4, 0) and (1, -1)–(1, 3) the denominator is 16 and t = u = 4 / 16 = 0.25: both
    // lie within 0 to 1, so the segments cross. Parallel ones have a denominator of 0 and go on to
    // the end-point distances.
    if (denominator != 0.0) {
        const double qpx = double(q0.x) - p0.x, qpy = double(q0.y) - p0.y;
        const double t = cross(qpx, qpy, sx, sy) / denominator;
        const double u = cross(qpx, qpy, rx, ry) / denominator;
        if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0) return 0.0f;
    }
    // When two segments do not cross, the shortest gap touches an end point of one of them, so
    // four distances suffice.
    const double d = std::min({pointSegmentDistance2(p0.x, p0.y, q0.x, q0.y, q1.x, q1.y),
                               pointSegmentDistance2(p1.x, p1.y, q0.x, q0.y, q1.x, q1.y),
                               pointSegmentDistance2(q0.x, q0.y, p0.x, p0.y, p1.x, p1.y),
                               pointSegmentDistance2(q1.x, q1.y, p0.x, p0.y, p1.x, p1.y)});
    return float(std::sqrt(d));
}

bool LayerSketchLine::depends(const LayerSketchLine& other) const {
    const float reach = m_maxRadius + other.m_maxRadius + 2.0f * kPaintReach;
    // Bounding boxes first: most pairs that the scheduler compares are far apart.
    const float ax0 = std::min(m_start.x, m_end.x), ax1 = std::max(m_start.x, m_end.x);
    const float ay0 = std::min(m_start.y, m_end.y), ay1 = std::max(m_start.y, m_end.y);
    const float bx0 = std::min(other.m_start.x, other.m_end.x),
                bx1 = std::max(other.m_start.x, other.m_end.x);
    const float by0 = std::min(other.m_start.y, other.m_end.y),
                by1 = std::max(other.m_start.y, other.m_end.y);
    if (ax0 - reach > bx1 || bx0 - reach > ax1 || ay0 - reach > by1 || by0 - reach > ay1) return false;
    return segmentDistance(m_start, m_end, other.m_start, other.m_end) <= reach;
}

} // namespace limnex
