#pragma once

#include <functional>

// The tests' side of the user-interface seam: counts the yields, runs what a test wants done inside one,
// and keeps the instance handed over.
namespace testui {

extern int yields;
extern std::function<void()> duringYield;
extern void* instance;

void reset();

} // namespace testui
