// The mask shapes with the intersect operation over an RGBA image, as a ratio to a memcpy of the same image
// (the memory-bandwidth floor). Arguments: width, height, threads (0 = all).
#include "bench/MemcpyRatio.h"
#include "bench/Threads.h"
#include "engine/Filter.h"
#include "engine/Image.h"
#include "layers/masks/LayerMask.h"
#include "layers/masks/LayerMaskDepth.h"
#include "layers/masks/LayerMaskImage.h"
#include "layers/masks/LayerMaskLinear.h"
#include "layers/masks/LayerMaskRadial.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Measures mask shapes on a four-channel image against a plain memory copy of equal size. Each
// benchmark allocates its buffers once from the width and height arguments, then hands the timed
// work to the shared memcpy helpers with the byte count computed here, so the ratios share one
// base: 1920 x 1080 gives 8,294,400 bytes. The mask template is instantiated once per shape
// functor, with the same parameters for each.
size_t imageBytes(const benchmark::State& state) {
    return size_t(state.range(0)) * size_t(state.range(1)) * 4;
}

void BM_Memcpy(benchmark::State& state) {
    const limnex::Image source(int(state.range(0)), int(state.range(1)), 4, 200);
    limnex::Image target(source.width, source.height, 4, 0);
    limnex::bench::copyAgainstMemcpy(state, source.data, target.data, imageBytes(state));
    limnex::bench::labelThreads(state, 2);
}

template <class F> void BM_Mask(benchmark::State& state) {
    limnex::bench::ThreadScope threads(int(state.range(2)));
    // Made once, outside the timed loop, and not refilled: whatever one iteration writes is what
    // the next one reads.
    boost::shared_ptr<limnex::Image> image(
        new limnex::Image(int(state.range(0)), int(state.range(1)), 4, 255));
    const limnex::Image picture(image->width, image->height, 3, 128);
    kt::parameter_map_t parameters;
    parameters["operation"] = std::string("intersect");
    // The depth shape's view: near things at the bottom, the background in the top third.
    std::vector<float> depth(size_t(image->width) * size_t(image->height));
    // The index runs over the whole buffer, not per row. At 1920 x 1080 the ramp climbs from 0.9
    // to 0.966 at index 1,382,400, the first pixel of row 720; everything after it is 1.
    for (size_t i = 0; i < depth.size(); ++i)
        depth[i] = i > depth.size() * 2 / 3 ? 1.0f : 0.9f + 0.099f * float(i) / float(depth.size());
    // A bare pointer goes into the parameters, so the vector must outlive the loop and not be
    // resized.
    parameters["depth_buffer"] = depth.data();
    parameters["near"] = 0.5f;
    parameters["far"] = 500.0f;
    std::string error;
    limnex::bench::loopAgainstMemcpy(state, imageBytes(state), [&] {
        limnex::applyMaskShape<F>(image, picture.data, 3, parameters, error);
        benchmark::ClobberMemory();
    });
    limnex::bench::labelThreads(state, 2);
}

// Starts without an arrow because each registration below supplies it. Wall-clock time is used
// because the main thread's CPU time would miss work done on other threads.
#define MASK_ARGS                                                                                            \
    Args({1920, 1080, 1})                                                                                    \
        ->Args({1920, 1080, 0})                                                                              \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->UseRealTime()                                                                                      \
        ->Apply(limnex::bench::withMinimum)
BENCHMARK(BM_Memcpy)->MASK_ARGS;
BENCHMARK_TEMPLATE(BM_Mask, limnex::FilterFunctorMaskLinear)->MASK_ARGS;
BENCHMARK_TEMPLATE(BM_Mask, limnex::FilterFunctorMaskRadial)->MASK_ARGS;
BENCHMARK_TEMPLATE(BM_Mask, limnex::FilterFunctorMaskImage)->MASK_ARGS;
BENCHMARK_TEMPLATE(BM_Mask, limnex::FilterFunctorMaskDepth)->MASK_ARGS;

} // namespace
