// Every filter layer at its default parameters on a 1920 x 1080 RGB picture, on one thread and on all, as
// a ratio to a memcpy of the same image (the memory-bandwidth floor). Arguments: threads (1, or 0 for all).
#include "bench/MemcpyRatio.h"
#include "bench/Picture.h"
#include "bench/Threads.h"
#include "engine/Filter.h"
#include "engine/Image.h"
#include "engine/simd/Level.h"
#include "layers/common/LayerGradient.h"
#include "layers/filters/LayerBloom.h"
#include "layers/filters/LayerBlur.h"
#include "layers/filters/LayerBrightnessContrast.h"
#include "layers/filters/LayerColor.h"
#include "layers/filters/LayerColorTemperatureTint.h"
#include "layers/filters/LayerDOF.h"
#include "layers/filters/LayerFog.h"
#include "layers/filters/LayerGammaExposure.h"
#include "layers/filters/LayerHSV.h"
#include "layers/filters/LayerInvert.h"
#include "layers/filters/LayerPaint.h"
#include "layers/filters/LayerRadialBlur.h"
#include "layers/filters/LayerSharpen.h"
#include "layers/filters/LayerVignette.h"

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = limnex::bench::kViewWidth, kHeight = limnex::bench::kViewHeight;

const limnex::Image& picture() {
    return limnex::bench::viewPicture();
}

// Near things at the bottom of the view, the background (depth 1) in the top third.
const std::vector<float>& depth() {
    static const std::vector<float> buffer = [] {
        std::vector<float> d(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                d[size_t(y) * kWidth + size_t(x)] =
                    y > kHeight * 2 / 3 ? 1.0f : 0.9f + 0.099f * float(y) / kHeight;
        return d;
    }();
    return buffer;
}

constexpr size_t kBytes = size_t(kWidth) * kHeight * 3;

void BM_Memcpy(benchmark::State& state) {
    limnex::Image target(kWidth, kHeight, 3, 0);
    limnex::bench::copyAgainstMemcpy(state, picture().data, target.data, kBytes);
    limnex::bench::labelThreads(state, 0);
}

// Parameters that make a layer do real work where its defaults leave the picture nearly as it is.
template <typename L> void adjust(kt::parameter_map_t&) {}
template <> void adjust<limnex::LayerGammaExposure>(kt::parameter_map_t& p) {
    p["gamma"] = 1.8f;
    p["exposure"] = 1.2f;
}
template <> void adjust<limnex::LayerBrightnessContrast>(kt::parameter_map_t& p) {
    p["brightness"] = 12.0f;
    p["contrast"] = 1.3f;
}
template <> void adjust<limnex::LayerColorTemperatureTint>(kt::parameter_map_t& p) {
    p["temperature"] = 20.0f;
    p["tint"] = -10.0f;
}

// The layer runs in place on the same picture every iteration, with the processor's depth hand-over.
template <typename L> void BM_Layer(benchmark::State& state) {
    limnex::bench::ThreadScope threads(int(state.range(0)));
    auto layer = boost::make_shared<L>(1);
    kt::parameter_map_t parameters = layer->getParameters();
    adjust<L>(parameters);
    layer->setParameters(parameters);
    std::vector<float> buffer = depth();
    layer->setViewportDepth(nullptr, buffer.data(), 1.0f, 1000.0f);
    auto image = boost::make_shared<limnex::Image>(picture());
    limnex::bench::loopAgainstMemcpy(state, kBytes, [&] {
        // Layers that cut their work into several steps run them all.
        int steps = 0, step = 0, result = limnex::LayerAgain;
        while (result == limnex::LayerAgain)
            result = layer->process(image, step++, steps);
        if (result != limnex::LayerDone) state.SkipWithError("layer failed");
        benchmark::ClobberMemory();
    });
    limnex::bench::labelThreads(state, 0);
}

// The narrower forms of the byte-table layers and the vignette, for processors without byte permutes or
// AVX-512; the second argument is the widest level they may use (0 baseline, 1 AVX2).
template <typename L> void BM_LayerAtLevel(benchmark::State& state) {
    limnex::simd::ScopedLevel cap(static_cast<limnex::simd::Level>(state.range(1)));
    BM_Layer<L>(state);
}

// The vignette at a size or shape it has not met: BM_Layer's runs after the first take the falloff the
// layer keeps, this one computes it every time.
void BM_VignetteNewShape(benchmark::State& state) {
    limnex::bench::ThreadScope threads(int(state.range(0)));
    auto image = boost::make_shared<limnex::Image>(picture());
    limnex::bench::loopAgainstMemcpy(state, kBytes, [&] {
        limnex::LayerVignette layer(1);
        int steps = 0;
        if (layer.process(image, 0, steps) != limnex::LayerDone) state.SkipWithError("layer failed");
        benchmark::ClobberMemory();
    });
    limnex::bench::labelThreads(state, 0);
}

// Hue, saturation and value at its defaults is the identity and costs nothing; this is a real shift.
void BM_HSVShift(benchmark::State& state) {
    limnex::bench::ThreadScope threads(int(state.range(0)));
    limnex::LayerHSV layer(1);
    kt::parameter_map_t parameters = layer.getParameters();
    parameters["h"] = 10;
    layer.setParameters(parameters);
    auto image = boost::make_shared<limnex::Image>(picture());
    limnex::bench::loopAgainstMemcpy(state, kBytes, [&] {
        int steps = 0;
        layer.process(image, 0, steps);
        benchmark::ClobberMemory();
    });
    limnex::bench::labelThreads(state, 0);
}

void BM_Gradient(benchmark::State& state) {
    limnex::bench::ThreadScope threads(int(state.range(0)));
    limnex::LayerGradient gradient;
    const auto source = boost::make_shared<limnex::Image>(picture());
    std::vector<unsigned char> depthBytes(size_t(kWidth) * kHeight, 128);
    kt::parameter_map_t parameters;
    parameters["mode"] = std::string("color_depth");
    boost::shared_ptr<limnex::Image> result;
    limnex::bench::loopAgainstMemcpy(
        state, kBytes, [&] { gradient.getGradient(source, depthBytes.data(), nullptr, parameters, result); });
    limnex::bench::labelThreads(state, 0);
}

#define LIMNEX_BENCH_THREADS                                                                                 \
    ->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(limnex::bench::withMinimum)

BENCHMARK(BM_Memcpy) LIMNEX_BENCH_THREADS;
BENCHMARK_TEMPLATE(BM_Layer, limnex::LayerInvert) LIMNEX_BENCH_THREADS;
BENCHMARK_TEMPLATE(BM_Layer, limnex::LayerColor) LIMNEX_BENCH_THREADS;
BENCHMARK_TEMPLATE(BM_Layer, limnex::LayerColorTemperatureTint) LIMNEX_BENCH_THREADS;
BENCHMARK_TEMPLATE(BM_Layer, limnex::LayerGammaExposure) LIMNEX_BENCH_THREADS;
BENCHMARK_TEMPLATE(BM_Layer, limnex::LayerBrightnessContrast) LIMNEX_BENCH_THREADS;
BENCHMARK_TEMPLATE(BM_LayerAtLevel, limnex::LayerColorTemperatureTint)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(limnex::bench::withMinimum);
BENCHMARK_TEMPLATE(BM_LayerAtLevel, limnex::LayerGammaExposure)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(limnex::bench::withMinimum);
BENCHMARK(BM_HSVShift) LIMNEX_BENCH_THREADS;
BENCHMARK_TEMPLATE(BM_Layer, limnex::LayerVignette) LIMNEX_BENCH_THREADS;
BENCHMARK(BM_VignetteNewShape) LIMNEX_BENCH_THREADS;
BENCHMARK_TEMPLATE(BM_LayerAtLevel, limnex::LayerVignette)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(limnex::bench::withMinimum);
BENCHMARK_TEMPLATE(BM_Layer, limnex::LayerBlur) LIMNEX_BENCH_THREADS;
BENCHMARK_TEMPLATE(BM_Layer, limnex::LayerBloom) LIMNEX_BENCH_THREADS;
BENCHMARK_TEMPLATE(BM_Layer, limnex::LayerSharpen) LIMNEX_BENCH_THREADS;
BENCHMARK(BM_Gradient) LIMNEX_BENCH_THREADS;
BENCHMARK_TEMPLATE(BM_Layer, limnex::LayerDOF) LIMNEX_BENCH_THREADS;
BENCHMARK_TEMPLATE(BM_Layer, limnex::LayerFog) LIMNEX_BENCH_THREADS;
BENCHMARK_TEMPLATE(BM_Layer, limnex::LayerPaint) LIMNEX_BENCH_THREADS;
BENCHMARK_TEMPLATE(BM_Layer, limnex::LayerRadialBlur) LIMNEX_BENCH_THREADS;

} // namespace
