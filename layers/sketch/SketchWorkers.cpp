/*
 * Picks how many threads paint, from the pixel count and the engine's worker count.
 */
#include "layers/sketch/SketchWorkers.h"

#include "engine/Filter.h"
#include "layers/sketch/SketchPaintThreads.h"

namespace limnex {

int sketchPaintThreads(size_t pixels) {
    return sketchPaintThreadCount(pixels, workerThreadCount());
}

} // namespace limnex
