// One full evaluation of a typical five-layer stack by the layer processor at 1920 x 1080, against the sum
// of the same layers run alone on the picture: what the processor adds (the view capture, the depth reads,
// the layer caches) shows as the ratio "x_layers". Arguments: threads (1, or 0 for all).
// Then every installed preset from start to complete image, redraw after redraw as the tool asks for them,
// with its longest step; and the resident memory of a ten-layer stack at 3840 x 2160.
#include "bench/Threads.h"
#include "engine/HostView.h"
#include "engine/Image.h"
#include "engine/ImageBuffers.h"
#include "engine/Layer.h"
#include "engine/LayerFactory.h"
#include "engine/LayerImage.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "layers/filters/FilterLayers.h"
#include "layers/filters/LayerBrightnessContrast.h"
#include "layers/filters/LayerGammaExposure.h"
#include "layers/filters/LayerHSV.h"
#include "layers/filters/LayerVignette.h"
#include "layers/masks/MaskLayers.h"
#include "params/MathTypes.h"
#include "resources/presets/PresetBook.h"

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kPaperType = 15;
constexpr int kRadialMaskType = 16;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A view that always shows the same rendered picture: gradients, blocks and a little noise, a depth that
// rises towards the top.
class FixedView : public limnex::HostView {
public:
    explicit FixedView(int width = kWidth, int height = kHeight)
        : m_width(width), m_height(height), m_rgb(size_t(width) * size_t(height) * 3),
          m_depth(size_t(width) * size_t(height)), m_depthBytes(m_depth.size()) {
        std::mt19937 random(7);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                const bool block = ((x / 120) + (y / 90)) % 3 == 0;
                m_rgb[i * 3] = static_cast<unsigned char>(x * 255 / width);
                m_rgb[i * 3 + 1] = static_cast<unsigned char>((block ? 200 : 60) + int(random() % 8));
                m_rgb[i * 3 + 2] = static_cast<unsigned char>(y * 255 / height);
                m_depth[i] = 0.9f + 0.099f * float(y) / float(height);
                m_depthBytes[i] = static_cast<unsigned char>(y * 255 / height);
            }
    }
    bool viewportSize(int& width, int& height) override {
        width = m_width;
        height = m_height;
        return true;
    }
    void hostSize(int& width, int& height) override { viewportSize(width, height); }
    bool readColor(int width, int height, unsigned char* rgb) override {
        if (width != m_width || height != m_height) return false;
        std::memcpy(rgb, m_rgb.data(), m_rgb.size());
        return true;
    }
    bool readDepth(int width, int height, float* depth) override {
        if (width != m_width || height != m_height) return false;
        std::memcpy(depth, m_depth.data(), m_depth.size() * sizeof(float));
        return true;
    }
    bool readDepthBytes(int width, int height, unsigned char* depth) override {
        if (width != m_width || height != m_height) return false;
        std::memcpy(depth, m_depthBytes.data(), m_depthBytes.size());
        return true;
    }
    // A render at the view's own size is the same picture.
    bool renderView(int width, int height, boost::shared_ptr<limnex::Image>& image) override {
        if (width != m_width || height != m_height) return false;
        image.reset(new limnex::Image(width, height, 3, 0));
        std::memcpy(image->data, m_rgb.data(), m_rgb.size());
        return true;
    }
    const std::vector<unsigned char>& rgb() const { return m_rgb; }
    std::vector<float>& depth() { return m_depth; }

private:
    int m_width, m_height;
    std::vector<unsigned char> m_rgb;
    std::vector<float> m_depth;
    std::vector<unsigned char> m_depthBytes;
};

// A sheet of paper colour laid over the picture by overlay, through its masks.
class PaperLayer : public limnex::LayerImage {
public:
    explicit PaperLayer(int id) : LayerImage(id) {
        m_type = kPaperType;
        makeDefaultParameters(LayerImage::getParameterDescriptors());
        m_parameters["opacity"] = 0.6f;
        m_parameters["blend_mode"] = std::string("overlay");
    }
    int process(boost::shared_ptr<limnex::Image>& image, int step, int& steps) override {
        if (step == 0) {
            startProcess();
            m_layerImage.reset(new limnex::Image(image->width, image->height, 3, 0));
            m_layerImage->fillRGB(kt::math::vec4<float>(0.93f, 0.89f, 0.8f, 1.0f));
        }
        return combineImage(image, m_layerImage, step, steps);
    }
};

void setParameter(limnex::LayerStack& stack, int id, const char* key, const boost::any& value) {
    kt::parameter_map_t p = stack.getLayerByID(id)->getParameters();
    p[key] = value;
    stack.setLayerParameters(id, p);
}

// Views up to 4K are read from the GL buffer; past the default limit of two megapixels (just below Full
// HD) the host would render the view.
void readWholeView(limnex::LayerStack& stack) {
    kt::parameter_map_t settings = stack.getParameters();
    settings["max_viewport_resolution"] = 9;
    stack.setParameters(settings);
}

// Gamma, brightness and contrast, the paper with a radial mask, a hue shift and a vignette.
void appendTypicalLayers(limnex::LayerStack& stack) {
    const int gamma = stack.appendLayer(limnex::LayerGammaExposure::kType)->getId();
    setParameter(stack, gamma, "gamma", 1.3f);
    setParameter(stack, gamma, "exposure", 1.1f);
    const int contrast = stack.appendLayer(limnex::LayerBrightnessContrast::kType)->getId();
    setParameter(stack, contrast, "brightness", 8.0f);
    setParameter(stack, contrast, "contrast", 1.2f);
    stack.appendLayer(kPaperType);
    const int mask = stack.appendLayer(kRadialMaskType)->getId();
    setParameter(stack, mask, "invert_mask", true);
    const int hue = stack.appendLayer(limnex::LayerHSV::kType)->getId();
    setParameter(stack, hue, "h", 6);
    setParameter(stack, hue, "s", 12);
    stack.appendLayer(limnex::LayerVignette::kType);
}

// The typical layers, `copies` times over.
boost::shared_ptr<limnex::LayerStack> typicalStack(int copies = 1) {
    limnex::registerFilterLayers();
    limnex::registerMaskLayers();
    limnex::registerLayerType(kPaperType, [](int id) { return boost::make_shared<PaperLayer>(id); });
    auto stack = boost::make_shared<limnex::LayerStack>();
    readWholeView(*stack);
    for (int copy = 0; copy < copies; ++copy)
        appendTypicalLayers(*stack);
    return stack;
}

// Runs a started processor to the end as the tool does: a redraw after another, each asked for at once
// while the processor wants it, the timer's work (scene and style) done in between. The longest redraw
// goes to longestRedraw; the final state is returned.
int runToCompletion(limnex::LayerProcessor& processor, double& longestRedraw) {
    int result = limnex::LayerProcessor::Processing;
    for (int call = 0; call < 10000 && result != limnex::LayerProcessor::Done; ++call) {
        if (!processor.wantsRedraw() && result == limnex::LayerProcessor::Processing) {
            processor.m_frameTimeChanged = false;
            processor.styleChanged();
        }
        const auto redraw = Clock::now();
        result = processor.doWork();
        longestRedraw = std::max(longestRedraw, secondsSince(redraw));
        if (result == limnex::LayerProcessor::Idle) break;
    }
    return result;
}

struct Scene {
    boost::shared_ptr<FixedView> view;
    boost::shared_ptr<limnex::LayerStack> stack;
    limnex::LayerProcessor processor{stack};

    explicit Scene(boost::shared_ptr<limnex::LayerStack> layers = typicalStack(), int width = kWidth,
                   int height = kHeight)
        : view(boost::make_shared<FixedView>(width, height)), stack(layers) {
        limnex::setHostView(view);
        processor.updateGLResolution();
    }
    ~Scene() { limnex::setHostView(boost::shared_ptr<limnex::HostView>()); }

    // The fastest of a few runs of every top-level layer on its own over the view's picture.
    double layersAlone() {
        double sum = 0.0;
        for (int i = 0; i < stack->getLayerCount(); ++i) {
            const boost::shared_ptr<limnex::Layer> layer = stack->getLayer(i);
            if (layer->isChild()) continue;
            layer->setViewportDepth(nullptr, view->depth().data(), 1.0f, 1000.0f);
            double best = 1e9;
            for (int run = 0; run < 5; ++run) {
                auto image = boost::make_shared<limnex::Image>(kWidth, kHeight, 3, 0);
                std::memcpy(image->data, view->rgb().data(), view->rgb().size());
                const auto start = Clock::now();
                int steps = 0;
                layer->process(image, 0, steps);
                best = std::min(best, secondsSince(start));
            }
            layer->setViewportDepth(nullptr, nullptr, 0.0f, 0.0f);
            sum += best;
        }
        return sum;
    }
};

// A fresh evaluation every iteration (the caches dropped, as after a change of the view), one doWork per
// redraw until the processor is done.
void BM_Processor(benchmark::State& state) {
    limnex::bench::ThreadScope threads(int(state.range(0)));
    Scene scene;
    const double alone = scene.layersAlone();
    double longest = 0.0, total = 0.0;
    for (auto _ : state) {
        scene.stack->clearCache();
        scene.processor.start(kt::parameter_map_t());
        const auto start = Clock::now();
        const int result = runToCompletion(scene.processor, longest);
        total += secondsSince(start);
        if (!scene.processor.getStatusText().empty())
            state.SkipWithError(scene.processor.getStatusText().c_str());
        if (result != limnex::LayerProcessor::Done)
            state.SkipWithError(scene.processor.getStatusText().c_str());
    }
    const double iterations = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["layers_alone_ms"] = alone * 1e3;
    state.counters["longest_redraw_ms"] = longest * 1e3;
    state.counters["x_layers"] = total / iterations / alone;
    limnex::bench::labelThreads(state, 0);
}

// Every installed preset from the start of an evaluation to its complete image, as after a change of the
// view; with its longest single step and longest redraw, after one untimed run. Arguments: the preset's
// index, threads.
void BM_Preset(benchmark::State& state) {
    limnex::bench::ThreadScope threads(int(state.range(1)));
    limnex::presets::registerPresetLayers();
    const auto& preset = limnex::presets::installedPresets().at(size_t(state.range(0)));
    auto stack = boost::make_shared<limnex::LayerStack>(limnex::presets::buildPreset(preset));
    readWholeView(*stack);
    Scene scene(stack);
    double longestRedraw = 0.0, longestStep = 0.0;
    // The first run of a process also starts the worker threads and fills the image buffer pool; the user
    // waits for that once, and for every later view change what the measured runs take.
    double firstRedraw = 0.0;
    scene.processor.start(kt::parameter_map_t());
    runToCompletion(scene.processor, firstRedraw);
    state.counters["first_run_longest_step_ms"] = scene.processor.longestStep() * 1e3;
    for (auto _ : state) {
        scene.stack->clearCache();
        scene.processor.start(kt::parameter_map_t());
        if (runToCompletion(scene.processor, longestRedraw) != limnex::LayerProcessor::Done ||
            !scene.processor.getStatusText().empty())
            state.SkipWithError(("not completed: " + scene.processor.getStatusText()).c_str());
        longestStep = std::max(longestStep, scene.processor.longestStep());
    }
    state.counters["longest_step_ms"] = longestStep * 1e3;
    state.counters["longest_redraw_ms"] = longestRedraw * 1e3;
    state.SetLabel(preset.name + (state.range(1) == 1 ? ", 1 thread" : ", all threads"));
}

void presetArguments(benchmark::internal::Benchmark* b) {
    for (size_t i = 0; i < limnex::presets::installedPresets().size(); ++i)
        b->Args({int64_t(i), 0});
}

// The resident memory of the process (kB lines of /proc/self/status) in MiB: "VmRSS" now, "VmHWM" its peak.
double residentMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(line.find(':') + 1)) / 1024.0;
    return 0.0;
}

// A ten-layer stack (the typical layers twice, their two masks beside them) over a 3840 x 2160 view: the
// resident memory after complete evaluations, the stack's caches held. Run it alone for a clean peak.
void BM_TenLayers4K(benchmark::State& state) {
    Scene scene(typicalStack(2), 3840, 2160);
    double longest = 0.0;
    for (auto _ : state) {
        scene.stack->clearCache();
        scene.processor.start(kt::parameter_map_t());
        if (runToCompletion(scene.processor, longest) != limnex::LayerProcessor::Done)
            state.SkipWithError(scene.processor.getStatusText().c_str());
    }
    state.counters["resident_MiB"] = residentMiB("VmRSS");
    state.counters["peak_resident_MiB"] = residentMiB("VmHWM");
}

// Bytes per pixel the evaluation of a preset holds at its peak at 4000 x 4000 pixels (a 16000 x 16000 render
// is sixteen times that): the process's peak resident memory is reset once the view exists (the host's own
// picture), so "bytes_per_pixel" counts only what the layers and the processor add. Arguments: the preset's
// index; 0 for the view's evaluation, 1 for a render at that size.
void BM_PresetPeakMemory(benchmark::State& state) {
    constexpr int kSide = 4000;
    limnex::presets::registerPresetLayers();
    const auto& preset = limnex::presets::installedPresets().at(size_t(state.range(0)));
    auto stack = boost::make_shared<limnex::LayerStack>(limnex::presets::buildPreset(preset));
    // No limit on the size read from the view: the whole large picture is evaluated as a render would be.
    kt::parameter_map_t settings = stack->getParameters();
    settings["max_viewport_resolution"] = 0;
    stack->setParameters(settings);
    Scene scene(stack, kSide, kSide);
    // What earlier benchmarks left in the buffer pool and the C library's free lists would otherwise be
    // reused here and never show.
    limnex::imagebuffers::release();
    malloc_trim(0);
    const double before = residentMiB("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";
    double longest = 0.0;
    kt::parameter_map_t render;
    if (state.range(1) == 1) {
        render["resolution_x"] = kSide;
        render["resolution_y"] = kSide;
    }
    for (auto _ : state) {
        scene.stack->clearCache();
        scene.processor.start(render);
        if (runToCompletion(scene.processor, longest) != limnex::LayerProcessor::Done)
            state.SkipWithError(scene.processor.getStatusText().c_str());
    }
    const double added = residentMiB("VmHWM") - before;
    state.counters["added_peak_MiB"] = added;
    state.counters["bytes_per_pixel"] = added * 1024.0 * 1024.0 / (double(kSide) * kSide);
    state.SetLabel(preset.name + (state.range(1) == 1 ? ", render" : ", view"));
}

void presetIndicesViewAndRender(benchmark::internal::Benchmark* b) {
    for (size_t i = 0; i < limnex::presets::installedPresets().size(); ++i)
        for (int render : {0, 1})
            b->Args({int64_t(i), render});
}

// First, so that its peak is its own when the whole file runs.
BENCHMARK(BM_TenLayers4K)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK(BM_PresetPeakMemory)
    ->Apply(presetIndicesViewAndRender)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK(BM_Processor)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

BENCHMARK(BM_Preset)
    ->Apply(presetArguments)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

} // namespace
