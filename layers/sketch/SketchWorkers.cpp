#include "layers/sketch/SketchWorkers.h"

#include "engine/Filter.h"
#include "layers/sketch/SketchPaintThreads.h"

namespace limnex {

namespace {

// Each "row" of this operator is one part of the work; the row width only tells the filter how much work a
// part is, so that it spreads the parts over its threads.
struct PartFunctor : FilterFunctor {
    const std::function<void(size_t, size_t)>* body;

    explicit PartFunctor(const std::function<void(size_t, size_t)>* b) : FilterFunctor(nullptr, 0), body(b) {}
    void row(int y, int, int, size_t) { (*body)(size_t(y), size_t(y) + 1); }
    void operator()(int, int, size_t) {}
};

} // namespace

void sketchWorkerFor(size_t count, const std::function<void(size_t, size_t)>& body) {
    if (count == 0) return;
    Filter<PartFunctor> filter(static_cast<int>(kMinBandPixels), static_cast<int>(count), PartFunctor{&body});
    filter.doWork();
}

int sketchPaintThreads(size_t pixels) {
    return sketchPaintThreadCount(pixels, workerThreadCount());
}

} // namespace limnex
