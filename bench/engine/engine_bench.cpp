// Blend modes and a trivial point operator through limnex::Filter, each as a ratio to a memcpy of the same
// image (the memory-bandwidth floor). Arguments: width, height, threads (0 = all).
#include "bench/MemcpyRatio.h"
#include "bench/Threads.h"
#include "engine/BlendMode.h"
#include "engine/Composite.h"
#include "engine/Filter.h"
#include "engine/Image.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The same seed gives the same picture on every run, so timings are compared on identical data.
// Each byte is the low 8 bits of one 32-bit random number.
limnex::Image noise(int width, int height, int channels, unsigned seed) {
    limnex::Image image(width, height, channels, 0);
    std::mt19937 random(seed);
    for (size_t i = 0; i < image.byteCount(); ++i)
        image.data[i] = static_cast<unsigned char>(random());
    return image;
}

// Counts three channels even when the blended top image has four, so all ratios share one
// reference: 1920 x 1080 gives 6,220,800 bytes.
size_t imageBytes(const benchmark::State& state) {
    return size_t(state.range(0)) * size_t(state.range(1)) * 3;
}

// Measures the reference against itself, so "x_memcpy" should come out near 1. The copy runs on
// the calling thread alone; the thread argument serves only the label.
void BM_Memcpy(benchmark::State& state) {
    const limnex::Image source = noise(int(state.range(0)), int(state.range(1)), 3, 1);
    limnex::Image target(source.width, source.height, 3, 0);
    limnex::bench::copyAgainstMemcpy(state, source.data, target.data, imageBytes(state));
    limnex::bench::labelThreads(state, 2);
}

// Inverts the colour channels: about the least work a point operator can do.
struct InvertFunctor : limnex::FilterFunctor {
    InvertFunctor(unsigned char* data, int channels) : FilterFunctor(data, channels) {}
    void operator()(int, int, size_t index) {
        // `index` counts pixels, so it is scaled by the channel count to reach the pixel's first
        // byte. A fourth channel would be left untouched.
        unsigned char* p = m_data + index * size_t(m_channels);
        p[0] = 255 - p[0];
        p[1] = 255 - p[1];
        p[2] = 255 - p[2];
    }
};

void BM_TrivialOperator(benchmark::State& state) {
    // Set before any timing and put back to the default when the function returns, so the choice
    // does not leak into the next benchmark.
    limnex::bench::ThreadScope threads(int(state.range(2)));
    limnex::Image image = noise(int(state.range(0)), int(state.range(1)), 3, 2);
    limnex::bench::loopAgainstMemcpy(state, imageBytes(state), [&] {
        // The filter is built inside the timed body, so its set-up cost is part of the result. The
        // image is inverted in place and every second iteration restores it, which does not change
        // the amount of work.
        limnex::Filter<InvertFunctor> filter(image.width, image.height, InvertFunctor(image.data, 3));
        filter.doWork();
        benchmark::ClobberMemory();
    });
    limnex::bench::labelThreads(state, 2);
}

void BM_Blend(benchmark::State& state, limnex::BlendMode mode, int topChannels) {
    limnex::bench::ThreadScope threads(int(state.range(2)));
    limnex::Image base = noise(int(state.range(0)), int(state.range(1)), 3, 3);
    const limnex::Image top = noise(base.width, base.height, topChannels, 4);
    std::string error;
    limnex::bench::loopAgainstMemcpy(state, imageBytes(state), [&] {
        // `base` is not refilled between iterations, so whatever one blend writes into it is the
        // input of the next. A failed blend marks the run as an error instead of reporting its
        // time.
        if (!limnex::compositeImage(base, top, mode, 0.7f, error)) state.SkipWithError(error.c_str());
        benchmark::ClobberMemory();
    });
    limnex::bench::labelThreads(state, 2);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int threads : {1, 0})
        b->Args({1920, 1080, threads});
    // Wall-clock time is needed because the main thread's CPU time would leave out work done by
    // other threads.
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
    limnex::bench::withMinimum(b);
}

// Each entry is registered twice below, with a three-channel and a four-channel top image, and
// `sizes` runs both with one thread and with all: nine modes give 36 runs.
const struct {
    limnex::BlendMode mode;
    const char* name;
} kModes[] = {
    {limnex::BlendNormal, "normal"},         {limnex::BlendAdd, "add"},
    {limnex::BlendDifference, "difference"}, {limnex::BlendColorBurn, "color_burn"},
    {limnex::BlendHardLight, "hard_light"},  {limnex::BlendMultiply, "multiply"},
    {limnex::BlendOverlay, "overlay"},       {limnex::BlendScreen, "screen"},
    {limnex::BlendSubtract, "subtract"},
};

// The initialiser registers the benchmarks as a side effect before `main` runs; the value itself
// carries no information.
const bool registered = [] {
    benchmark::RegisterBenchmark("memcpy", BM_Memcpy)->Apply([](benchmark::internal::Benchmark* b) {
        b->Args({1920, 1080, 1})->Unit(benchmark::kMicrosecond)->UseRealTime();
        limnex::bench::withMinimum(b);
    });
    benchmark::RegisterBenchmark("trivial_operator", BM_TrivialOperator)->Apply(sizes);
    for (const auto& m : kModes) {
        // The mode and the channel count are bound here as extra arguments of `BM_Blend`; size and
        // thread count arrive through the state.
        benchmark::RegisterBenchmark((std::string("blend/") + m.name).c_str(), BM_Blend, m.mode, 3)
            ->Apply(sizes);
        benchmark::RegisterBenchmark((std::string("blend_alpha/") + m.name).c_str(), BM_Blend, m.mode, 4)
            ->Apply(sizes);
    }
    return true;
}();

} // namespace
