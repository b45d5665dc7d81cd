#pragma once

#include <string>

namespace limnex {

// Stored in projects by name ("normal", "add", ...), never by number.
enum BlendMode {
    BlendNormal = 0,
    BlendAdd = 1,
    BlendDifference = 2,
    BlendColorBurn = 3,
    BlendHardLight = 4,
    BlendMultiply = 5,
    BlendOverlay = 6,
    BlendScreen = 7,
    BlendSubtract = 8,
};

constexpr int kBlendModeCount = 9;

// The stored value of a mode ("color_burn" for BlendColorBurn); empty for a value outside the enumeration.
const char* blendModeName(BlendMode mode);

// The mode stored as name, compared exactly; any other text (labels and the empty text included) gives
// BlendNormal.
BlendMode getBlendMode(const std::string& name);

// As getBlendMode, but false for a text that names no mode, so that callers can report it.
bool findBlendMode(const std::string& name, BlendMode& mode);

// One channel of top over base, both nominally in 0..1, mixed with the base by opacity. Values outside 0..1
// pass through the formulas; only add and subtract clamp their mode value.
float blend(float base, float top, BlendMode mode, float opacity);

} // namespace limnex
