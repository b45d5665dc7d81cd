#pragma once

#include <cstddef>

namespace limnex {

// Folds a run of floats into the range so far as the loop of FilterFunctorGetRange would, value after
// value: the minimum skips one value and the maximum another, a NaN never counts, and of equal values
// (0 and -0) the first stays.
void foldFloatRange(const float* values, size_t count, float skippedByMinimum, float skippedByMaximum,
                    float& minimum, float& maximum);

} // namespace limnex
