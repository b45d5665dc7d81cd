#pragma once

#include <cstddef>

namespace limnex {

// Paint threads for an image of the given size under the engine's thread setting.
int sketchPaintThreads(size_t pixels);

} // namespace limnex
