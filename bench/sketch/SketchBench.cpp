// The sketch layer's whole evaluation (its ten steps, more on large images) with the pencil defaults, on a
// flat-shaded render and on a photo-like texture, with one paint thread and with all threads. Time is wall
// time; counters: "cpu_ms", the CPU time of the whole process (paint and worker threads included);
// "step_ms_max", the longest single step; "step0_ms", the preparation step.
#include "engine/Filter.h"
#include "engine/Image.h"
#include "layers/sketch/LayerSketch.h"
#include "tests/sketch/SketchTestImages.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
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

void sketchLayer(benchmark::State& state, bool texture) {
    const int w = int(state.range(0)), h = int(state.range(1));
    // One worker thread leaves one paint thread (and a serial blur); 0 is the machine's own count.
    limnex::setWorkerThreadCount(state.range(2) == 1 ? 2 : 0);
    const sketchtest::Picture source = texture ? sketchtest::texture(w, h) : sketchtest::architecture(w, h);
    limnex::LayerSketch layer(1);
    auto image = boost::make_shared<limnex::Image>(w, h, 3, 0);
    double longest = 0, first = 0, cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(image->data, source.bytes.data(), source.bytes.size());
        state.ResumeTiming();
        const double cpu0 = processCpuMilliseconds();
        for (int step = 0, result = 3; result == 3; ++step) {
            int steps = 0;
            const auto a = Clock::now();
            result = layer.process(image, step, steps);
            if (result == 2) state.SkipWithError(layer.m_errorMessage.c_str());
            const double t = milliseconds(a, Clock::now());
            longest = std::max(longest, t);
            if (step == 0) first = std::max(first, t);
        }
        cpu += processCpuMilliseconds() - cpu0;
    }
    state.counters["step_ms_max"] = longest;
    state.counters["step0_ms"] = first;
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    limnex::setWorkerThreadCount(0);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (auto [w, h] : {std::pair<int, int>{1280, 720}, {1920, 1080}, {3840, 2160}})
        for (int threads : {1, 0}) // one paint thread; all threads
            b->Args({w, h, threads});
    b->ArgNames({"w", "h", "paint_threads"})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
}

} // namespace

BENCHMARK_CAPTURE(sketchLayer, render, false)->Apply(sizes);
BENCHMARK_CAPTURE(sketchLayer, texture, true)->Apply(sizes);
