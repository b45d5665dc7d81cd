// Our blur, bloom, gradient, sharpen and hue shift against OpenCV on the same 1920 x 1080 picture in the
// same run: each benchmark times its own operation and the peer's alternately and reports "x_peer", our
// time over the peer's. Arguments: threads (1, or 0 for all, for both sides).
#include "bench/MemcpyRatio.h"
#include "bench/Picture.h"
#include "bench/Threads.h"
#include "engine/Image.h"
#include "engine/simd/Level.h"
#include "layers/common/LayerGradient.h"
#include "layers/filters/LayerBloom.h"
#include "layers/filters/LayerBlur.h"
#include "layers/filters/LayerHSV.h"
#include "layers/filters/LayerSharpen.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <boost/make_shared.hpp>

#include <chrono>
#include <functional>
#include <vector>

namespace {

using limnex::bench::kViewHeight;
using limnex::bench::kViewWidth;
using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times ours and the peer's alternately, so that both see the same machine; the iteration time is ours.
void againstPeer(benchmark::State& state, const std::function<void()>& ours,
                 const std::function<void()>& peer) {
    limnex::bench::ThreadScope threads(int(state.range(0)));
    cv::setNumThreads(state.range(0) == 1 ? 1 : -1);
    double oursTotal = 0.0, peerTotal = 0.0;
    for (auto _ : state) {
        const double o = seconds(ours);
        oursTotal += o;
        peerTotal += seconds(peer);
        state.SetIterationTime(o);
    }
    if (peerTotal > 0.0) state.counters["x_peer"] = oursTotal / peerTotal;
    limnex::bench::labelThreads(state, 0);
}

// The picture as OpenCV's 8-bit three-channel matrix.
cv::Mat peerPicture() {
    const limnex::Image& p = limnex::bench::viewPicture();
    return cv::Mat(p.height, p.width, CV_8UC3, p.data).clone();
}

// A layer whose size in thousandths of the larger side gives sigma; blur and bloom take a third of it.
template <typename L> void layerAgainstGaussian(benchmark::State& state, float sigma) {
    L layer(1);
    kt::parameter_map_t parameters = layer.getParameters();
    parameters["size"] = sigma * 3.0f * 1000.0f / float(kViewWidth);
    layer.setParameters(parameters);
    auto image = boost::make_shared<limnex::Image>(limnex::bench::viewPicture());
    const cv::Mat source = peerPicture();
    cv::Mat target;
    againstPeer(
        state,
        [&] {
            int steps = 0;
            layer.process(image, 0, steps);
        },
        [&] { cv::GaussianBlur(source, target, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE); });
}

void BM_BlurSigma5(benchmark::State& state) {
    layerAgainstGaussian<limnex::LayerBlur>(state, 5.0f);
}
void BM_BlurSigma20(benchmark::State& state) {
    layerAgainstGaussian<limnex::LayerBlur>(state, 20.0f);
}
void BM_BloomSigma5(benchmark::State& state) {
    layerAgainstGaussian<limnex::LayerBloom>(state, 5.0f);
}
// The blur's narrower vector forms, for processors without AVX-512; the second argument is the widest level
// the blur may use (0 baseline, 1 AVX2).
void BM_BlurSigma5AtLevel(benchmark::State& state) {
    limnex::simd::ScopedLevel cap(static_cast<limnex::simd::Level>(state.range(1)));
    layerAgainstGaussian<limnex::LayerBlur>(state, 5.0f);
}

// Both axes of the rotation-invariant gradient: OpenCV's two Scharr passes into 16-bit planes.
void scharr(const cv::Mat& source, cv::Mat& dx, cv::Mat& dy) {
    cv::Scharr(source, dx, CV_16S, 1, 0, 1, 0, cv::BORDER_REPLICATE);
    cv::Scharr(source, dy, CV_16S, 0, 1, 1, 0, cv::BORDER_REPLICATE);
}

void gradientAgainstScharr(benchmark::State& state) {
    limnex::LayerGradient gradient;
    const auto source = boost::make_shared<limnex::Image>(limnex::bench::viewPicture());
    kt::parameter_map_t parameters;
    boost::shared_ptr<limnex::Image> result;
    const cv::Mat peer = peerPicture();
    cv::Mat dx, dy;
    againstPeer(
        state, [&] { gradient.getGradient(source, nullptr, nullptr, parameters, result); },
        [&] { scharr(peer, dx, dy); });
}

void sharpenAgainstScharr(benchmark::State& state) {
    limnex::LayerSharpen layer(1);
    auto image = boost::make_shared<limnex::Image>(limnex::bench::viewPicture());
    const cv::Mat peer = peerPicture();
    cv::Mat dx, dy;
    againstPeer(
        state,
        [&] {
            int steps = 0;
            layer.process(image, 0, steps);
        },
        [&] { scharr(peer, dx, dy); });
}

void BM_Gradient(benchmark::State& state) {
    gradientAgainstScharr(state);
}
void BM_Sharpen(benchmark::State& state) {
    sharpenAgainstScharr(state);
}
// The narrower vector forms of the gradient and the sharpening, as for the blur above.
void BM_GradientAtLevel(benchmark::State& state) {
    limnex::simd::ScopedLevel cap(static_cast<limnex::simd::Level>(state.range(1)));
    gradientAgainstScharr(state);
}
void BM_SharpenAtLevel(benchmark::State& state) {
    limnex::simd::ScopedLevel cap(static_cast<limnex::simd::Level>(state.range(1)));
    sharpenAgainstScharr(state);
}

// A hue shift against OpenCV's conversion to HSV and back.
void BM_HSVShift(benchmark::State& state) {
    limnex::LayerHSV layer(1);
    kt::parameter_map_t parameters = layer.getParameters();
    parameters["h"] = 10;
    layer.setParameters(parameters);
    auto image = boost::make_shared<limnex::Image>(limnex::bench::viewPicture());
    const cv::Mat source = peerPicture();
    cv::Mat hsv, back;
    againstPeer(
        state,
        [&] {
            int steps = 0;
            layer.process(image, 0, steps);
        },
        [&] {
            cv::cvtColor(source, hsv, cv::COLOR_RGB2HSV);
            cv::cvtColor(hsv, back, cv::COLOR_HSV2RGB);
        });
}

#define LIMNEX_PEER_THREADS                                                                                  \
    ->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Apply(limnex::bench::withMinimum)

BENCHMARK(BM_BlurSigma5) LIMNEX_PEER_THREADS;
BENCHMARK(BM_BlurSigma20) LIMNEX_PEER_THREADS;
BENCHMARK(BM_BloomSigma5) LIMNEX_PEER_THREADS;
BENCHMARK(BM_BlurSigma5AtLevel)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply(limnex::bench::withMinimum);
BENCHMARK(BM_Gradient) LIMNEX_PEER_THREADS;
BENCHMARK(BM_Sharpen) LIMNEX_PEER_THREADS;
BENCHMARK(BM_GradientAtLevel)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply(limnex::bench::withMinimum);
BENCHMARK(BM_SharpenAtLevel)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply(limnex::bench::withMinimum);
BENCHMARK(BM_HSVShift) LIMNEX_PEER_THREADS;

} // namespace
