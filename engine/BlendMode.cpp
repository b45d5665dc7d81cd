/*
 * Translates blend modes to and from their stored names through one table and computes a mode for
 * a single float channel. Both lookups scan that table, so a new mode needs just one entry there
 * to gain both directions. The arithmetic is separate: a switch picks the mode value, and one
 * shared last step mixes it with the base by opacity.
 */
#include "engine/BlendMode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace limnex {

namespace {
// Display order, which the descriptor's choices follow and the lookups try first to last.
const struct {
    BlendMode mode;
    const char* name;
} kModes[kBlendModeCount] = {
    {BlendNormal, "normal"},        {BlendOverlay, "overlay"},
    {BlendMultiply, "multiply"},    {BlendAdd, "add"},
    {BlendSubtract, "subtract"},    {BlendDifference, "difference"},
    {BlendHardLight, "hard_light"}, {BlendScreen, "screen"},
    {BlendColorBurn, "color_burn"},
};
} // namespace

const char* blendModeName(BlendMode mode) {
    for (const auto& m : kModes)
        if (m.mode == mode) return m.name;
    return "";
}

bool findBlendMode(const std::string& name, BlendMode& mode) {
    for (const auto& m : kModes) {
        if (name == m.name) {
            mode = m.mode;
            return true;
        }
    }
    return false;
}

BlendMode getBlendMode(const std::string& name) {
    BlendMode mode = BlendNormal;
    // The result can be ignored because a miss leaves mode untouched, so BlendNormal remains.
    findBlendMode(name, mode);
    return mode;
}

float blend(float b, float t, BlendMode mode, float opacity) {
    float m;
    switch (mode) {
    case BlendAdd:
        m = std::min(b + t, 1.0f);
        break;
    case BlendDifference:
        m = std::fabs(b - t);
        break;
    case BlendColorBurn:
        // The test avoids dividing by zero: a black top gives 0 even over a white base. Base 0.5
        // with top 0.25 gives 1 - 0.5 / 0.25 = -1, which goes unclamped into the mix.
        m = t > std::numeric_limits<float>::epsilon() ? 1.0f - (1.0f - b) / t : 0.0f;
        break;
    case BlendHardLight:
        m = t >= 0.5f ? 1.0f - 2.0f * (1.0f - b) * (1.0f - t) : 2.0f * b * t;
        break;
    case BlendMultiply:
        m = b * t;
        break;
    case BlendOverlay:
        // Hard light with the test moved from top to base. Both branches give t at b = 0.5, so
        // there is no jump.
        m = b >= 0.5f ? 1.0f - 2.0f * (1.0f - b) * (1.0f - t) : 2.0f * b * t;
        break;
    case BlendScreen:
        m = 1.0f - (1.0f - b) * (1.0f - t);
        break;
    case BlendSubtract:
        m = std::max(b - t, 0.0f);
        break;
    case BlendNormal:
    default:
        m = t;
        break;
    }
    return (1.0f - opacity) * b + opacity * m;
}

} // namespace limnex
