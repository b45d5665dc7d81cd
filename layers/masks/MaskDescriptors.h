#pragma once

#include "params/ParameterMap.h"

namespace limnex {

// Descriptors of the mask layers' tables; labels go through the translation catalogue when built.
// A float slider with the shared field and slider widths.
kt::parameter_map_t maskSliderDescriptor(const char* label, const char* bind, float def, float min,
                                         float max);
// A check box with the shared field width.
kt::parameter_map_t maskBoolDescriptor(const char* label, const char* bind, bool def);

} // namespace limnex
