#pragma once
// Seconds on the monotonic clock, for spans and bounds: a change of the wall clock never moves them.
#include <chrono>

namespace limnex {

inline double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace limnex
