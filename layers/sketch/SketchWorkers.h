#pragma once

#include <cstddef>
#include <functional>

namespace limnex {

// Splits [0, count) over the engine's per-pixel worker threads (the count the engine's thread setting gives)
// and returns when every part is done; small counts run on the calling thread.
void sketchWorkerFor(size_t count, const std::function<void(size_t, size_t)>& body);

// Paint threads for an image of the given size under the engine's thread setting.
int sketchPaintThreads(size_t pixels);

} // namespace limnex
