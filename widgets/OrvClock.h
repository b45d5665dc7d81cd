#pragma once
// The clock of the widgets' throttles and debounces: monotonic, so a change of the wall clock never holds
// an event back or lets a burst through, and replaceable, so tests step it by hand.
#include <cstdint>
#include <functional>
#include <limits>

namespace OrvaneWidgets {

// A time stamp that was never set; the first event after it always passes.
constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

// Microseconds on the monotonic clock (or on the clock a test installed).
std::int64_t monotonicMicros();
// Replaces the clock; an empty function restores the monotonic one.
void setMonotonicClock(std::function<std::int64_t()> clock);

// Whether at least `micros` have passed since `stamp`; an unset stamp counts as long ago, and a stamp in
// the future (a clock replaced under it) as not yet.
inline bool elapsedAtLeast(std::int64_t stamp, std::int64_t now, std::int64_t micros) {
    if (stamp == kNoTime) return true;
    const std::int64_t passed = now - stamp;
    return passed >= micros;
}

} // namespace OrvaneWidgets
