#pragma once
// Visibility of a descriptor: its "visible" flag, conditions on bool parameters
// ("visible_bool_cond", "_val", "_op"), two conditions on choice parameters ("visible_choice_cond",
// "_val", "_n_val" and their "_2" forms) and, for grids, a non-empty value. A condition that refers
// back to a descriptor under evaluation, directly or through others, counts as failing.

#include "params/ParameterMap.h"

#include <string>
#include <vector>

namespace kt {

// The "visible" flag only (true when absent or unreadable).
bool isDescriptorVisible(const parameter_map_t& descriptor);
// The full evaluation against the descriptor list it belongs to and the current parameters.
bool isDescriptorVisible(const parameter_map_t& descriptor, const std::vector<parameter_map_t>& descriptors,
                         const parameter_map_t& params);
// The binds of "visible_bool_cond" (text or list) and "visible_choice_cond"; true when there are any.
bool getVisibilityConditionsBind(const parameter_map_t& descriptor, std::vector<std::string>& binds);

} // namespace kt
