// Loads arbitrary bytes as a project stream into a stack of the module's own layers. A load that fails
// must leave the stack as it was; one that succeeds must save bytes that load again and save to the same
// bytes, and the stack it made must evaluate over a small view without crashing.
#include "engine/Filter.h"
#include "engine/HostView.h"
#include "engine/Image.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"

#include "layers/LayerFamilies.h"

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <sstream>

namespace {

std::string save(const limnex::LayerStack& stack) {
    std::ostringstream out;
    stack.save(out);
    return out.str();
}

// A small view: a colour ramp, and a depth with a near object in its middle over a far background.
class SmallView : public limnex::HostView {
public:
    static constexpr int kWidth = 24, kHeight = 16;
    bool viewportSize(int& w, int& h) override {
        w = kWidth;
        h = kHeight;
        return true;
    }
    bool readColor(int w, int h, unsigned char* rgb) override {
        for (size_t i = 0; i < size_t(w) * size_t(h) * 3; ++i)
            rgb[i] = static_cast<unsigned char>(i * 7);
        return true;
    }
    bool readDepth(int w, int h, float* depth) override {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                depth[size_t(y) * size_t(w) + size_t(x)] =
                    (x > w / 4 && x < 3 * w / 4 && y > h / 4 && y < 3 * h / 4) ? 0.3f : 1.0f;
        return true;
    }
    bool readDepthBytes(int w, int h, unsigned char* depth) override {
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
            depth[i] = static_cast<unsigned char>(i);
        return true;
    }
    bool renderView(int w, int h, boost::shared_ptr<limnex::Image>& image) override {
        image.reset(new limnex::Image(w, h, 3, 90));
        return true;
    }
};

bool setUp() {
    limnex::registerBuiltLayerFamilies();
    limnex::setHostView(boost::make_shared<SmallView>());
    // One worker keeps every input's run the same; the thread code has tests of its own.
    limnex::setWorkerThreadCount(1);
    return true;
}

// Runs the processor over the view until the stack is done; a layer may fail, with its message.
void evaluate(const boost::shared_ptr<limnex::LayerStack>& stack) {
    limnex::LayerProcessor processor(stack);
    if (!processor.updateGLResolution()) std::abort();
    processor.start(kt::parameter_map_t());
    for (int step = 0; step < 256; ++step) {
        const int state = processor.doWork();
        if (state == limnex::LayerProcessor::Done || state == limnex::LayerProcessor::Idle) return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const bool ready = setUp();
    (void)ready;
    auto stack = boost::make_shared<limnex::LayerStack>();
    stack->appendLayer(1, 0);
    const std::string before = save(*stack);

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (!stack->load(in)) {
        if (save(*stack) != before || stack->getLoadError().empty()) std::abort();
        return 0;
    }
    const std::string first = save(*stack);
    limnex::LayerStack again;
    std::istringstream reread(first);
    if (!again.load(reread) || save(again) != first) std::abort();
    evaluate(stack);
    return 0;
}
