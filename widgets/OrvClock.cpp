/*
 * Gives time stamps in microseconds from std::chrono::steady_clock, or from a replacement function
 * kept in a function-local static, which monotonicMicros looks up anew at each call.
 */
#include "widgets/OrvClock.h"

#include <chrono>

namespace OrvaneWidgets {

namespace {
std::function<std::int64_t()>& clock() {
    static std::function<std::int64_t()> installed;
    return installed;
}
} // namespace

std::int64_t monotonicMicros() {
    if (clock()) return clock()();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void setMonotonicClock(std::function<std::int64_t()> source) {
    clock() = std::move(source);
}

} // namespace OrvaneWidgets
