// The whole sketch evaluation (preparation and the nine bands) with the pencil defaults, on a flat-shaded
// render and on a photo-like texture, with one thread and with all threads. Counters: "step_ms_max", the
// longest single step; "cpu_ms", the CPU time of the whole process (paint and worker threads included).
#include "engine/Filter.h"
#include "layers/sketch/LayerSketchSharedData.h"
#include "layers/sketch/SketchPaintThreads.h"
#include "layers/sketch/SketchStrokes.h"
#include "layers/sketch/SketchWorkers.h"
#include "tests/sketch/SketchTestImages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double processCpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void sketchEvaluation(benchmark::State& state, bool texture) {
    const int w = int(state.range(0)), h = int(state.range(1));
    limnex::setWorkerThreadCount(int(state.range(2)));
    const sketchtest::Picture source = texture ? sketchtest::texture(w, h) : sketchtest::architecture(w, h);
    double longest = 0, cpu = 0;
    int lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sketchtest::Picture target = source;
        state.ResumeTiming();
        const double cpu0 = processCpuMilliseconds();
        auto t0 = Clock::now();
        limnex::LayerSketchSharedData shared(const_cast<sketchtest::Picture&>(source).pixels(),
                                             target.pixels());
        sketchtest::pencilDefaults(shared, w, h);
        shared.precompute(limnex::sketchWorkerFor);
        auto t1 = Clock::now();
        double stepMax = milliseconds(t0, t1);
        const int painters = limnex::sketchPaintThreads(size_t(w) * size_t(h));
        for (int band = 0; band < limnex::kSketchBands; ++band) {
            auto a = Clock::now();
            lines += limnex::runSketchBand(shared, band, painters).painted;
            stepMax = std::max(stepMax, milliseconds(a, Clock::now()));
        }
        longest = std::max(longest, stepMax);
        cpu += processCpuMilliseconds() - cpu0;
    }
    state.counters["step_ms_max"] = longest;
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["lines"] = benchmark::Counter(double(lines), benchmark::Counter::kAvgIterations);
    limnex::setWorkerThreadCount(0);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (auto [w, h] : {std::pair<int, int>{1280, 720}, {1920, 1080}, {3840, 2160}})
        for (int threads : {1, 0}) // one thread; all threads
            b->Args({w, h, threads});
    b->ArgNames({"w", "h", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
}

} // namespace

BENCHMARK_CAPTURE(sketchEvaluation, render, false)->Apply(sizes);
BENCHMARK_CAPTURE(sketchEvaluation, texture, true)->Apply(sizes);
