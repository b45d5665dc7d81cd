/*
 * Drives the layer processor and Layer's static viewport functions from a fake host and checks the
 * states, pictures and messages that come back. The fake view serves colours, depths and scene
 * settings by formula, step layers add 1 to the picture's bytes and move a shared fake clock, and
 * a second layer type waits until the test releases it. The fixture installs the view globally; a
 * typical test then fills the stack, calls redraw so that the view's size is taken up, calls
 * start, and calls doWork once per simulated redraw. Expected bytes are the source colour plus one
 * for each pass.
 */
#include "engine/AORender.h"
#include "engine/HostView.h"
#include "engine/Image.h"
#include "engine/Layer.h"
#include "engine/LayerFactory.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "engine/Log.h"
#include "tests/ScratchFolder.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/image.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using limnex::Image;
using limnex::Layer;
using limnex::LayerProcessor;
using limnex::LayerStack;

// A view of fixed size: colour 10 + column, a depth that is background in the right half.
class FakeView : public limnex::HostView {
public:
    // The size in which the view gives its pixels, kept apart from the host's own size below.
    // Tests of the processor that resize the view change both; the log test makes them differ, 3 x
    // 2 against 6 x 4, to tell which one is printed.
    int width = 16, height = 8;
    int hostWidth = 16, hostHeight = 8;
    // depthFails stops only the read of depth bytes and depthFloatFails only the read of floats,
    // so a test can fail either one alone.
    bool depthFails = false, depthFloatFails = false;
    int page = 0;
    std::string style = "Default";
    bool shadows = true;
    // Counts the float reads that succeed. A failed read returns before the count, and byte reads
    // are not counted.
    int depthReads = 0;
    // Added to each depth at the time of the read, so that a changed offset shows whether a layer
    // was lent a fresh read or the earlier one.
    float depthOffset = 0.0f;

    bool viewportSize(int& w, int& h) override {
        w = width;
        h = height;
        return true;
    }
    void hostSize(int& w, int& h) override {
        w = hostWidth;
        h = hostHeight;
    }
    bool readColor(int w, int h, unsigned char* rgb) override {
        // The colour depends on the column alone and is equal in the three channels: column 0
        // gives 10, column 15 gives 25. Tests look mostly at byte 0, where a base of 10 means the
        // pixels were read back from the view and a base of 77 means renderView made them.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] = (10 + x) & 255;
        return true;
    }
    bool readDepth(int w, int h, float* depth) override {
        if (depthFloatFails) return false;
        ++depthReads;
        // Each depth names its pixel: column 2 of row 1 is 2 + 100 = 102. A resampling test can
        // thus read from a value which source pixel was taken, as long as the view is no more than
        // 100 columns wide.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                depth[size_t(y) * size_t(w) + size_t(x)] = float(x) + 100.0f * float(y) + depthOffset;
        return true;
    }
    bool readDepthBytes(int w, int h, unsigned char* depth) override {
        if (depthFails) return false;
        // The byte is the pixel's index in row order, so the last pixel of a 3 x 3 view holds 8.
        // Past 255 the cast wraps back to 0.
        for (int i = 0; i < w * h; ++i)
            depth[i] = (unsigned char)i;
        return true;
    }
    bool renderView(int w, int h, boost::shared_ptr<Image>& image) override {
        image.reset(new Image(w, h, 3, 77));
        return true;
    }
    int selectedPage() override { return page; }
    std::string selectedStyle() override { return style; }
    // Only the style now selected is found. Changing style in a test therefore makes the name
    // noted at the start of a run unknown, and the processor answers -1 for it.
    int styleIndex(const std::string& name) override { return name == style ? 0 : -1; }
    bool isDisplayingShadows() override { return shadows; }
    bool isDisplaying(const std::string& option) override {
        // An option missing from the map counts as off, so clearing the map switches them all off.
        auto found = options.find(option);
        return found != options.end() && found->second;
    }
    std::map<std::string, bool> options;
};

// The fixture registers the factory under this number and the layer's constructor stores the same
// number as its type; the two must stay equal, because add() casts whatever this type creates to
// StepLayer.
const int kStepType = 6;

// The processor's clock in these tests; a step layer moves it on by its "cost" in milliseconds.
double fakeSeconds = 0.0;

// Adds 1 to every byte per pass over "passes" passes, capturing the view when the image below is empty;
// fails with "error" when it is not empty; reads the depth as floats unless "depth_floats" is false.
// Remembers what the processor lent it.
class StepLayer : public Layer {
public:
    explicit StepLayer(int id) : Layer(id) { m_type = kStepType; }
    int getRequiredSteps() const override {
        // The fallback when the parameter is absent: a layer with no settings is done after a
        // single pass.
        int passes = 1;
        kt::get_param("passes", m_parameters, passes);
        return passes;
    }
    bool usesDepthFloats() const override {
        bool floats = true;
        kt::get_param("depth_floats", m_parameters, floats);
        return floats;
    }
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override {
        // Noted before the error check, so a pass that fails is counted too. An empty list
        // therefore proves that the processor never called the layer.
        passes.push_back(step);
        // Needs both buffers, while seenDepthBytes needs only the bytes. A stack that is lent
        // bytes without floats thus leaves this false and the other true.
        seenDepth = getViewportDepthFloat() != nullptr && getViewportDepth() != nullptr;
        seenDepthBytes = getViewportDepth() != nullptr;
        // Pixel 1 of the first row has depth 1 plus the view's offset, so 1 and 6 stand for
        // offsets 0 and 5. If no floats are lent the last value stays, or -1 from the start, which
        // the view gives only for a negative offset.
        if (seenDepth) firstDepth = getViewportDepthFloat()[1];
        std::string error;
        // An empty text means no failure. This lets add() set the parameter for every layer, and
        // lets a test mend a failing layer by setting it to an empty string.
        if (kt::get_param("error", m_parameters, error) && !error.empty()) {
            m_errorMessage = error;
            return limnex::LayerFailed;
        }
        // No pass is numbered -1, so a layer without the parameter never asks for a style.
        int stylePass = -1;
        kt::get_param("style_pass", m_parameters, stylePass);
        if (step == stylePass) m_styleToAdd = "/styles/a.style";
        // Only the first layer to run finds no image and captures the view; the later passes and
        // layers work on the picture handed on to them. A capture can fail, hence the second
        // check.
        if (!image) initImageFromViewport(image, false, false, false);
        if (!image) {
            m_errorMessage = "no view";
            return limnex::LayerFailed;
        }
        // Every byte goes up by one, so the growth of a pixel counts the passes made on it: 10
        // becomes 13 after three. The cast wraps 255 to 0.
        for (size_t i = 0; i < image->byteCount(); ++i)
            image->data[i] = (unsigned char)(image->data[i] + 1);
        int cost = 0;
        kt::get_param("cost", m_parameters, cost);
        // The time passes inside the step, as it would for real work, so the processor's clock
        // shows the cost as soon as the pass returns. A cost of 10 adds 0.010 seconds.
        fakeSeconds += cost / 1000.0;
        steps = 1;
        // Steps count from 0, so with 10 passes steps 0 to 8 ask to be called again and step 9
        // ends the layer.
        return step + 1 < getRequiredSteps() ? limnex::LayerAgain : limnex::LayerDone;
    }
    std::vector<int> passes;
    bool seenDepth = false, seenDepthBytes = false;
    float firstDepth = -1.0f;
};

const int kAOType = 20;

// Waits for a render of the sibling from its first step on: each later step looks whether it is done,
// moving the clock on by a millisecond, and ends the layer once the test reports it done.
class AOLayer : public Layer, public limnex::AORenderLayer {
public:
    explicit AOLayer(int id) : Layer(id) { m_type = kAOType; }
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override {
        ++looks;
        // Each look costs a millisecond even though nothing is computed. With a still clock, a
        // processor that kept looking within one redraw would never use up its frame budget.
        fakeSeconds += 0.001;
        if (!image) initImageFromViewport(image, false, false, false);
        // Only step 0 starts the render. The look that ends the layer must come with a later step,
        // since step 0 would set the flag again.
        if (step == 0) rendering = true;
        // While the render is awaited the layer reports no progress, 0 steps, and asks to be
        // called again; the look that finds it done reports 1 step.
        steps = rendering ? 0 : 1;
        return rendering ? limnex::LayerAgain : limnex::LayerDone;
    }
    void stopRendering() override { rendering = false; }
    bool progressCallback(float, int) override { return false; }
    bool waitingForRender() const override { return rendering; }
    int looks = 0;
    bool rendering = false;
};

// Gives each test a fresh view, stack and processor and installs the view as the global host. The
// processor is built from the stack, so the stack must be declared before it. A test that assigns
// a new stack has to build its own processor on it, because this one was made from the earlier
// stack.
class Processor : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration has to come before the first add(), which creates its layers by type
        // number.
        limnex::registerLayerType(kStepType, [](int id) { return boost::make_shared<StepLayer>(id); });
        limnex::registerLayerType(kAOType, [](int id) { return boost::make_shared<AOLayer>(id); });
        limnex::setHostView(view);
        // The screen size is static state of Layer and outlives a test. Zeroing it here and in
        // TearDown keeps one test's view size from being taken for the next one's.
        Layer::setScreenSizeGL(0, 0);
        processor.m_progressCallback = [this](int percent, const std::string& text) {
            reports.emplace_back(percent, text);
        };
        // One step per redraw unless a test gives a budget: the pacing below is by redraws.
        processor.setFrameBudget(0.0);
        // The processor sees time pass only when a layer's step moves this clock, so budget tests
        // give the same result on a slow machine as on a fast one.
        processor.setClock([] { return fakeSeconds; });
        fakeSeconds = 0.0;
    }
    void TearDown() override {
        // Releases the view from the global slot, which would otherwise keep it alive after the
        // fixture is gone.
        limnex::setHostView(boost::shared_ptr<limnex::HostView>());
        Layer::setScreenSizeGL(0, 0);
    }
    // Appends a layer, then changes a copy of its parameters and hands the copy back to the stack
    // under the layer's id. The id also goes into the name, which is how a test finds "step 1" in
    // an error message for the second layer. The returned reference lives only as long as the
    // stack holds the layer.
    StepLayer& add(int passes, const std::string& error = std::string(), int cost = 0, int stylePass = -1) {
        auto layer = stack->appendLayer(kStepType);
        kt::parameter_map_t p = layer->getParameters();
        kt::set_param("passes", p, passes);
        kt::set_param("error", p, error);
        kt::set_param("cost", p, cost);
        kt::set_param("style_pass", p, stylePass);
        kt::set_param("name", p, std::string("step ") + std::to_string(layer->getId()));
        stack->setLayerParameters(layer->getId(), p);
        return static_cast<StepLayer&>(*layer);
    }
    // Takes up the view's current size and must be called after a test changes it. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void redraw() { ASSERT_TRUE(processor.updateGLResolution()); }
    // A render-API request of 101 x 61 into output, a file in a fresh temporary folder.
    kt::parameter_map_t apiRequest(boost::filesystem::path& folder) {
        // The PNG handler is needed both to write the output and to load it back; wxImage takes
        // ownership of it.
        wxImage::AddHandler(new wxPNGHandler);
        folder = m_scratch.dir();
        kt::parameter_map_t api;
        kt::set_param("resolution_x", api, 101);
        kt::set_param("resolution_y", api, 61);
        kt::set_param("output_image_file_name", api, (folder / "out.png").string());
        return api;
    }

    limnex::test::ScratchFolder m_scratch{"limnex-processor"};
    boost::shared_ptr<FakeView> view = boost::make_shared<FakeView>();
    boost::shared_ptr<LayerStack> stack = boost::make_shared<LayerStack>();
    LayerProcessor processor{stack};
    std::vector<std::pair<int, std::string>> reports;
};

TEST_F(Processor, SingleStepLayersFinishWithinTheFirstCall) {
    StepLayer& a = add(1);
    add(1);
    StepLayer& c = add(1);
    redraw();
    processor.start(kt::parameter_map_t());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Done);
    EXPECT_FLOAT_EQ(processor.getProgress(), 1.0f);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(100, std::string("Done")));
    ASSERT_TRUE(processor.getImage());
    EXPECT_EQ(processor.getImage()->width, 16);
    // Column 0 is read as 10 and each of the three layers adds 1.
    EXPECT_EQ(processor.getImage()->data[0], 10 + 3);
    EXPECT_TRUE(a.seenDepth);
    // The last layer of the same call sees the depth of pixel 1 too, so the buffers are lent to
    // the whole call and not just to the first layer.
    EXPECT_FLOAT_EQ(c.firstDepth, 1.0f);
    EXPECT_EQ(a.getViewportDepthFloat(), nullptr) << "the lent buffers die with the call";
}

TEST_F(Processor, MultiPassLayerRunsOnePassPerCallThenWaitsForTheStartScene) {
    StepLayer& first = add(1);
    StepLayer& multi = add(10);
    StepLayer& last = add(1);
    redraw();
    // The expected calls: the first runs the single-pass layer and pass 0 of the long one, the
    // next eight run passes 1 to 8, and the tenth runs pass 9 and goes straight on to the last
    // layer.
    processor.start(kt::parameter_map_t());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    EXPECT_EQ(first.passes, std::vector<int>({0}));
    EXPECT_EQ(multi.passes, std::vector<int>({0}));
    ASSERT_TRUE(processor.getImage()) << "the view is shown while a multi-pass stack works";
    for (int call = 1; call < 9; ++call)
        EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    EXPECT_TRUE(last.passes.empty());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Finishing);
    EXPECT_EQ(multi.passes.size(), 10u);
    EXPECT_EQ(multi.passes.back(), 9);
    EXPECT_EQ(last.passes, std::vector<int>({0}));

    // The run started on page 0. While another page is selected the processor stays in the
    // finishing state, however often it is called.
    view->page = 3;
    EXPECT_EQ(processor.doWork(), LayerProcessor::Finishing) << "the host has not restored the scene yet";
    view->page = 0;
    EXPECT_EQ(processor.doWork(), LayerProcessor::Done);
    // 10 from the view, plus 1 for the first layer, 10 for the long one and 1 for the last: 22.
    EXPECT_EQ(processor.getImage()->data[0], 10 + 12);
}

TEST_F(Processor, FailingLayerStopsWithItsNameAndMessage) {
    add(1);
    add(1, "out of paint");
    redraw();
    processor.start(kt::parameter_map_t());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Finishing);
    EXPECT_EQ(processor.getStatusText(), "Error on step 1: out of paint");
    // The report carries 0 percent although getProgress answers 1: the run is over, but its last
    // report is not one of success.
    EXPECT_EQ(reports.back(), std::make_pair(0, std::string("Error on step 1: out of paint")));
    EXPECT_FLOAT_EQ(processor.getProgress(), 1.0f);
}

TEST_F(Processor, DepthReadFailuresEndTheEvaluationWithAMessage) {
    struct Case {
        bool bytes, floats;
        const char* message;
    } cases[] = {{true, false, "Unable to create viewport depth"},
                 {false, true, "Unable to create viewport depth float"}};
    // Each case fails one read and allows the other, so the message tells which read was at fault.
    // The stack grows by a layer per case, and the layer checked is the newest one.
    for (const Case& c : cases) {
        view->depthFails = c.bytes;
        view->depthFloatFails = c.floats;
        StepLayer& layer = add(1);
        redraw();
        processor.start(kt::parameter_map_t());
        EXPECT_EQ(processor.doWork(), LayerProcessor::Finishing);
        EXPECT_EQ(processor.getStatusText(), c.message);
        EXPECT_TRUE(layer.passes.empty());
        EXPECT_FALSE(processor.getImage());
    }
}

TEST_F(Processor, HiddenOnlyLayerEndsWithoutImage) {
    StepLayer& layer = add(2);
    // Parameters are replaced as a whole, so the change is made on a copy that still holds the
    // pass count and the name.
    kt::parameter_map_t p = layer.getParameters();
    kt::set_param("visible", p, false);
    stack->setLayerParameters(layer.getId(), p);
    redraw();
    processor.start(kt::parameter_map_t());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Finishing);
    EXPECT_FALSE(processor.getImage());
    // The live view of such a stack is the model's own, with no complaint; a renderer asks the stack why.
    EXPECT_EQ("", processor.getStatusText());
    EXPECT_FALSE(processor.completed());
    EXPECT_FLOAT_EQ(processor.getProgress(), 1.0f);
    EXPECT_EQ("every effect is hidden, so there is no picture to save", stack->nothingToDraw());
}

TEST_F(Processor, ARenderOfAStackWithNothingShownSaysWhy) {
    // The view gets exactly the size of the request, so the resolution cannot be the reason for
    // the missing file.
    view->width = view->hostWidth = 101;
    view->height = view->hostHeight = 61;
    redraw();
    boost::filesystem::path dir;
    processor.start(apiRequest(dir));
    // Runs until the state is anything but Processing; the message must be there whether the run
    // then counts as finishing or as done.
    while (processor.doWork() == LayerProcessor::Processing) {
    }
    EXPECT_EQ("the stack has no effects, so there is no picture to save", processor.getStatusText());
    EXPECT_FALSE(boost::filesystem::exists(dir / "out.png"));

    StepLayer& layer = add(1);
    kt::parameter_map_t p = layer.getParameters();
    kt::set_param("visible", p, false);
    stack->setLayerParameters(layer.getId(), p);
    processor.start(apiRequest(dir));
    while (processor.doWork() == LayerProcessor::Processing) {
    }
    EXPECT_EQ("every effect is hidden, so there is no picture to save", processor.getStatusText());
    EXPECT_FALSE(boost::filesystem::exists(dir / "out.png"));
}

TEST_F(Processor, ResizeDuringEvaluationStopsAndNextStartDropsCaches) {
    StepLayer& layer = add(3);
    redraw();
    processor.start(kt::parameter_map_t());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    // The size changes between two calls of one run. The next call gives the run up and returns to
    // Idle without running a pass.
    view->width = 20;
    view->hostWidth = 20;
    redraw();
    EXPECT_EQ(processor.doWork(), LayerProcessor::Idle);
    EXPECT_EQ(reports.back(),
              std::make_pair(0, std::string("Limnex stopped because of a resolution change")));
    processor.start(kt::parameter_map_t());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    // The list spans both runs. The second 0 shows that the new run began the layer again at its
    // first pass and did not go on with pass 1.
    EXPECT_EQ(layer.passes, std::vector<int>({0, 0}));
}

TEST_F(Processor, StopAndStyleWait) {
    add(3);
    redraw();
    processor.stop();
    EXPECT_EQ(processor.getState(), LayerProcessor::Done) << "stop while idle ends the evaluation";
    processor.stop();
    EXPECT_EQ(processor.getState(), LayerProcessor::Done);

    processor.start(kt::parameter_map_t());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    EXPECT_TRUE(processor.stoppable());
    // Stopping in the middle of a run leads to Finishing and not to Done, because the host may
    // still have to bring back the scene of the start.
    processor.stop();
    EXPECT_EQ(processor.getState(), LayerProcessor::Finishing);
    EXPECT_FLOAT_EQ(processor.getProgress(), 1.0f);
    // The view now knows only "Other", so the style noted at the start has no index and the run
    // cannot end until it is selected again.
    view->style = "Other";
    EXPECT_EQ(processor.getStyle(), -1) << "the style of the start is gone";
    EXPECT_EQ(processor.doWork(), LayerProcessor::Finishing);
    view->style = "Default";
    EXPECT_EQ(processor.getStyle(), 0);
    EXPECT_EQ(processor.doWork(), LayerProcessor::Done);
}

TEST_F(Processor, StyleRequestMakesTheProcessorWait) {
    StepLayer& layer = add(3);
    kt::parameter_map_t p = layer.getParameters();
    // With three passes, a request in pass 1 leaves pass 2 to be run after the wait, so the last
    // call shows that the layer goes on where it stopped.
    kt::set_param("style_pass", p, 1);
    stack->setLayerParameters(layer.getId(), p);
    redraw();
    processor.start(kt::parameter_map_t());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    EXPECT_EQ(layer.passes.size(), 2u) << "the layer asked for a style in its second pass";
    EXPECT_EQ(processor.getStyleToAdd(), "/styles/a.style");
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    EXPECT_EQ(layer.passes.size(), 2u) << "waits for the host to apply the style";
    processor.styleChanged();
    EXPECT_EQ(processor.doWork(), LayerProcessor::Finishing);
}

TEST_F(Processor, PlanesOfPerspectiveParallelAndDegenerateMatrices) {
    const float n = 0.1f, f = 100.0f;
    kt::math::matrix4x4<float> perspective;
    // Both planes can be had back from entries 10 and 14. Here they are about -1.002002 and
    // -0.2002: dividing entry 14 by (entry 10 - 1) gives 0.1, and by (entry 10 + 1) gives 100.
    perspective[10] = -(f + n) / (f - n);
    perspective[11] = -1.0f;
    perspective[14] = -2.0f * f * n / (f - n);
    perspective[15] = 0.0f;
    kt::math::matrix4x4<float> parallel;
    // For a parallel projection the planes are (entry 14 + 1) / entry 10 and (entry 14 - 1) /
    // entry 10: with about -0.02002 and -1.002002 these are 0.1 and 100.
    parallel[10] = -2.0f / (f - n);
    parallel[14] = -(f + n) / (f - n);
    kt::math::matrix4x4<float> degenerate;
    // Both formulas for a parallel projection divide by this entry. With 0 there the answer
    // expected is 0 for both planes.
    degenerate[10] = 0.0f;
    struct Case {
        kt::math::matrix4x4<float> matrix;
        float nearPlane, farPlane;
    } cases[] = {{perspective, 0.1f, 100.0f}, {parallel, 0.1f, 100.0f}, {degenerate, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        processor.setProjectionMatrix(c.matrix);
        // Starting at -1, which no case expects, shows up a getter that leaves its arguments
        // unwritten.
        float nearPlane = -1.0f, farPlane = -1.0f;
        processor.getOpenGLPlanes(nearPlane, farPlane);
        EXPECT_NEAR(nearPlane, c.nearPlane, 1e-4f);
        // The far plane gets the wider tolerance: in the perspective case it rests on entry 10 +
        // 1, about -0.002, a small difference of nearly equal floats that magnifies their
        // rounding.
        EXPECT_NEAR(farPlane, c.farPlane, 1e-2f);
    }
}

// Without the API only the width counts, and the height follows the view: 3840 on 1920 x 1080
// gives 2160, not the 100 set. A size with a side outside 64 to 16000 falls back to the view's.
// The limit is in millions of pixels and 0 means none; 4000 x 2500 is scaled by the root of 2/10
// to 1788.85 x 1118.03 and cut to 1788 x 1118. The API's height stands if it could come from the
// view's rounded proportions: 1000 wide gives 562.5, so 562 and 563 stand and 564 becomes 562.
TEST_F(Processor, Resolution) {
    struct Case {
        int viewWidth, viewHeight;
        bool useViewport;
        int limit, rx, ry;
        bool api;
        int width, height;
    } cases[] = {
        {1920, 1080, false, 2, 3840, 100, false, 3840, 2160},
        {4000, 2500, true, 2, 0, 0, false, 1788, 1118},
        {1920, 1080, false, 2, 20000, 100, false, 1920, 1080},
        {1920, 1080, false, 2, 63, 100, false, 1920, 1080},
        {1920, 1080, false, 2, 64, 64, false, 1920, 1080}, // 64 x 36 would be too small
        {200, 100, false, 2, 64, 64, false, 200, 100},
        {1600, 900, true, 2, 1000, 500, true, 1000, 562},
        // A height within the rounding of the view's proportions is the one asked for.
        {1600, 900, true, 2, 1000, 563, true, 1000, 563},
        {1600, 900, true, 2, 1000, 562, true, 1000, 562},
        {1600, 900, true, 2, 1000, 564, true, 1000, 562},
        {960, 541, true, 2, 16000, 9009, true, 16000, 9009},
        {960, 541, true, 2, 16000, 9030, true, 16000, 9016},
        {1600, 900, true, 2, 1000, 0, true, 1600, 900},
        {2000, 1000, true, 2, 0, 0, false, 2000, 1000},
        {2001, 1000, true, 2, 0, 0, false, 2000, 999},
        {4000, 2500, true, 0, 0, 0, false, 4000, 2500},
        {1000, 16000, false, 2, 16000, 100, false, 1000, 16000}, // 16000 x 256000 is out of range
    };
    for (const Case& c : cases) {
        view->width = view->hostWidth = c.viewWidth;
        view->height = view->hostHeight = c.viewHeight;
        kt::parameter_map_t global;
        kt::set_param("resolution_use_viewport", global, c.useViewport);
        kt::set_param("max_viewport_resolution", global, c.limit);
        kt::parameter_map_t api;
        // In the API cases the sizes go under a key that is not one of the resolution keys, so the
        // result can come only from the request.
        kt::set_param(c.api ? "unused" : "resolution_x", global, c.rx);
        kt::set_param(c.api ? "unused" : "resolution_y", global, c.ry);
        if (c.api) {
            kt::set_param("resolution_x", api, c.rx);
            // A height of 0 is left out altogether, which tests a request with only a width: it
            // gets the view's size.
            if (c.ry) kt::set_param("resolution_y", api, c.ry);
        }
        stack->setParameters(global);
        redraw();
        processor.start(api);
        int width = 0, height = 0;
        processor.getResolution(width, height);
        EXPECT_EQ(width, c.width) << c.viewWidth << "x" << c.viewHeight << " rx " << c.rx;
        EXPECT_EQ(height, c.height) << c.viewWidth << "x" << c.viewHeight << " rx " << c.rx;
        // Ends the run that was started only to fix the resolution, before the next case changes
        // the view.
        processor.stop();
    }
}

TEST_F(Processor, ARenderOfTheApiFitsTheViewsProportionsOrSaysWhyNot) {
    view->width = view->hostWidth = 320;
    view->height = view->hostHeight = 240;
    redraw();
    const std::string range = "the resolution must lie within 64 to 16000 pixels";
    struct Case {
        int rx, ry;
        std::string reason;
    } cases[] = {
        {320, 240, ""},
        {321, 241, ""},
        {1000, 751, ""},
        {16000, 12000, ""},
        {64, 48, range},
        {64, 64,
         "an image 64 pixels wide has the proportions of the 320x240 view only when it is 48 pixels high, "
         "not 64"},
        {1000, 100,
         "an image 1000 pixels wide has the proportions of the 320x240 view only when it is 750 pixels "
         "high, not 100"},
        {16001, 12000, range},
    };
    // The view is 4 to 3, so 1000 wide means 750 high; 751 still passes, as a view height of 240
    // may stand for up to 240.5, which gives 751.6. 64 x 48 has the right proportions but is too
    // low, and 64 x 64 is within the range but has the wrong proportions, so each rule is seen to
    // refuse by itself.
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(c.reason.empty(), processor.apiResolutionFits(c.rx, c.ry, reason)) << c.rx << "x" << c.ry;
        EXPECT_EQ(c.reason, reason) << c.rx << "x" << c.ry;
    }
}

TEST_F(Processor, ApiRunSavesItsImageAndReportsAnUnwritablePath) {
    add(1);
    view->width = view->hostWidth = 101;
    view->height = view->hostHeight = 61;
    boost::filesystem::path dir;
    kt::parameter_map_t api = apiRequest(dir);
    redraw();
    processor.start(api);
    EXPECT_TRUE(processor.usingAPI());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Done);
    EXPECT_FALSE(processor.usingAPI());
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile((dir / "out.png").string()));
    EXPECT_EQ(saved.GetWidth(), 101) << "odd sides as asked";
    EXPECT_EQ(saved.GetHeight(), 61);
    // 77 plus the layer's 1. A picture read back from the view would have 11 here.
    EXPECT_EQ(saved.GetRed(0, 0), 77 + 1) << "the host's rendering at the requested size";

    // A size the view cannot give is never written as another size.
    boost::filesystem::remove(dir / "out.png");
    // The view's proportions give 61 for a width of 101, so 90 cannot be met. The earlier output
    // was removed first, or its presence would hide that nothing was written.
    kt::set_param("resolution_y", api, 90);
    processor.start(api);
    EXPECT_EQ(processor.doWork(), LayerProcessor::Done);
    EXPECT_FALSE(boost::filesystem::exists(dir / "out.png"));
    EXPECT_FALSE(processor.outputSaved());
    EXPECT_NE(processor.getStatusText().find("the image is 101x61, not the 101x90 asked for"),
              std::string::npos)
        << processor.getStatusText();
    // Back to a size that fits, so that the next run can fail only because of its path.
    kt::set_param("resolution_y", api, 61);

    kt::set_param("output_image_file_name", api, (dir / "missing" / "out.png").string());
    processor.start(api);
    EXPECT_EQ(processor.doWork(), LayerProcessor::Done);
    EXPECT_NE(processor.getStatusText().find("Unable to save the image"), std::string::npos);
    boost::filesystem::remove_all(dir);
}

// The view's evaluation keeps each layer's picture for the next one; a render keeps none, so a render at
// the largest sizes holds only the pictures it works on.
TEST_F(Processor, ARenderKeepsNoCopyOfEachLayersPicture) {
    StepLayer& first = add(1);
    StepLayer& second = add(1);
    view->width = view->hostWidth = 101;
    view->height = view->hostHeight = 61;
    redraw();
    boost::shared_ptr<Image> cached;
    boost::filesystem::path dir;
    // The render comes first, while no layer has a picture kept from a run of the view.
    processor.start(apiRequest(dir));
    EXPECT_EQ(processor.doWork(), LayerProcessor::Done);
    EXPECT_TRUE(boost::filesystem::exists(dir / "out.png"));
    EXPECT_FALSE(first.getCache(cached));
    EXPECT_FALSE(second.getCache(cached));

    processor.start(kt::parameter_map_t());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Done);
    ASSERT_TRUE(first.getCache(cached));
    // 11 is the view's 10 and the first layer's own pass. It would be 12 if the kept picture
    // shared its bytes with the one the second layer went on to change.
    EXPECT_EQ(cached->data[0], 10 + 1);
    EXPECT_TRUE(second.getCache(cached));
}

TEST(Viewport, DepthResamplingAndSizes) {
    auto view = boost::make_shared<FakeView>();
    view->width = 3;
    view->height = 3;
    limnex::setHostView(view);
    Layer::setScreenSizeGL(0, 0);
    const auto depth = Layer::createViewportDepthFloat(5, 5);
    ASSERT_TRUE(depth);
    // Output column x takes source column x * 3 / 5, rounded down: 0, 0.6, 1.2, 1.8 and 2.4 give
    // 0, 0, 1, 1 and 2. The rows follow the same rule, and the fake depth shows them as hundreds.
    const float expected[5] = {0, 0, 1, 1, 2};
    for (int x = 0; x < 5; ++x)
        EXPECT_FLOAT_EQ(depth[size_t(x)], expected[x]);
    for (int y = 0; y < 5; ++y)
        EXPECT_FLOAT_EQ(depth[size_t(y) * 5], 100.0f * expected[y]);
    const auto same = Layer::createViewportDepth(3, 3);
    ASSERT_TRUE(same);
    EXPECT_EQ(same[8], 8);
    EXPECT_FALSE(Layer::createViewportDepthFloat(-1, 5));
    // The sides are valid by themselves but their product is 2 to the power of 60, far beyond an
    // int; the size must be refused before anything is allocated.
    EXPECT_FALSE(Layer::createViewportDepthFloat(1 << 30, 1 << 30));
    view->width = 0;
    Layer::setScreenSizeGL(0, 0);
    EXPECT_FALSE(Layer::createViewportDepthFloat(3, 3));
    limnex::setHostView(boost::shared_ptr<limnex::HostView>());
    Layer::setScreenSizeGL(0, 0);
}

// A view that reports a read-back state of its own.
class StateView : public FakeView {
public:
    // The log is expected to print these pairs as name and value, in this order, after the two
    // sizes.
    std::vector<std::pair<std::string, int>> readBackState() override {
        return {
            {"GL_DRAW_FRAMEBUFFER_BINDING", 3}, {"GL_READ_FRAMEBUFFER_BINDING", 4}, {"GL_PACK_ALIGNMENT", 1}};
    }
};

TEST(Viewport, TheFirstDepthReadAndAnEmptyViewLogTheReadBackState) {
    auto view = boost::make_shared<StateView>();
    view->width = 3;
    view->height = 2;
    view->hostWidth = 6;
    view->hostHeight = 4;
    limnex::setHostView(view);
    std::vector<std::string> lines;
    // The sink refers to the local list, so it must be removed before the test returns.
    limnex::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    // The flag is static and may have been set by an earlier test in the same process; clearing it
    // makes the next read the first again.
    Layer::g_bLog = false;
    Layer::setScreenSizeGL(0, 0);
    const std::vector<std::string> state = {"getScreenSizeGL 3x2", "getScreenSize 6x4",
                                            "GL_DRAW_FRAMEBUFFER_BINDING 3", "GL_READ_FRAMEBUFFER_BINDING 4",
                                            "GL_PACK_ALIGNMENT 1"};
    std::vector<std::string> expected = {"createViewportDepthFloat"};
    expected.insert(expected.end(), state.begin(), state.end());
    EXPECT_TRUE(Layer::createViewportDepthFloat(3, 2));
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(Layer::g_bLog);

    // Once per process, whichever read comes first; later reads of a valid view log nothing.
    lines.clear();
    EXPECT_TRUE(Layer::createViewportDepth(5, 5));
    EXPECT_TRUE(Layer::createViewportDepthFloat(3, 2));
    EXPECT_TRUE(lines.empty());

    // An empty view logs the state again with each read, and gives no depth.
    view->width = 0;
    Layer::setScreenSizeGL(0, 0);
    EXPECT_FALSE(Layer::createViewportDepth(3, 2));
    // The flag is set by now, so the function's name is not logged, and of the state only the line
    // with the view's size differs.
    expected = state;
    expected[0] = "getScreenSizeGL 0x2";
    EXPECT_EQ(lines, expected);

    // The first read of a process on an empty view logs its name, the state, then the state again.
    lines.clear();
    Layer::g_bLog = false;
    EXPECT_FALSE(Layer::createViewportDepthFloat(3, 2));
    // One line for the name, then the five state lines twice: 11 in all.
    ASSERT_EQ(lines.size(), 1 + 2 * state.size());
    EXPECT_EQ(lines[0], "createViewportDepthFloat");

    limnex::setLogSink(nullptr);
    limnex::setHostView(boost::shared_ptr<limnex::HostView>());
    Layer::setScreenSizeGL(0, 0);
}

TEST(Viewport, CaptureWithDepthMaskAndCustomSize) {
    auto view = boost::make_shared<FakeView>();
    view->width = 4;
    view->height = 2;
    limnex::setHostView(view);
    Layer::setScreenSizeGL(0, 0);
    std::vector<float> depth = {0.5f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    boost::shared_ptr<Image> image;
    Layer::initImageFromViewport(image, true, false, false, -1, -1, depth.data());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->channels, 4);
    EXPECT_EQ(image->data[4 * 1], 11);
    // Pixel 1 is expected opaque although its depth is 1.0, like that of the transparent pixels 2
    // and 3. Its neighbours 0, 4 and 5 lie at 0.5, so the mask is not a plain test of each pixel's
    // own depth.
    const unsigned char alpha[8] = {255, 255, 0, 0, 255, 255, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(image->data[i * 4 + 3], alpha[i]) << i;

    // A size other than the view's own 4 x 2 makes the host render the picture, seen by 77 in
    // place of 10.
    Layer::initImageFromViewport(image, false, false, false, 8, 4, nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 8);
    EXPECT_EQ(image->data[0], 77);
    limnex::setHostView(boost::shared_ptr<limnex::HostView>());
    // The image still holds the capture from before; a failed capture must empty it and not leave
    // the old picture to be taken for a new one.
    Layer::initImageFromViewport(image, false, false, false, -1, -1, nullptr);
    EXPECT_FALSE(image) << "no view, no capture";
    Layer::setScreenSizeGL(0, 0);
}

TEST(Viewport, RelativeDimension) {
    struct Case {
        int width, height;
        boost::any value;
        float asFloat;
        int asInt;
    } cases[] = {{1920, 1080, 15, 28.8f, 29},
                 {5, 3, 500, 2.5f, 3},
                 {1000, 500, boost::any(), 20.0f, 20},
                 {1000, 500, 2.5f, 2.5f, 3}};
    // The value is in thousandths of the image's width, the longer side in these cases: 15 on 1920
    // is 28.8. The type of the fallback selects the overload, and the one for int rounds to the
    // nearest, with 2.5 going up to 3.
    for (const Case& c : cases) {
        kt::parameter_map_t p;
        // An empty value is not stored at all, so the lookup misses the key and uses the fallback
        // of 20.
        if (!c.value.empty()) p["size"] = c.value;
        auto image = boost::make_shared<Image>(c.width, c.height, 3, 0);
        EXPECT_NEAR(Layer::getRelativeDimension("size", p, image, 20.0f), c.asFloat, 1e-3f);
        EXPECT_EQ(Layer::getRelativeDimension("size", p, image, 20), c.asInt);
    }
}

// The finishing state answers with the display options of the start, in the values the host is to be
// given back: "guides" is the negation of the host's "HideConstructionGeometry".
TEST_F(Processor, FinishingGivesBackTheDisplayOptionsOfTheStart) {
    add(2);
    for (bool hidden : {true, false}) {
        view->options = {{"DisplaySketchAxes", true},
                         {"HideConstructionGeometry", hidden},
                         {"DisplaySectionCuts", false},
                         {"DisplaySectionPlanes", !hidden}};
        redraw();
        // The layer from the first round is used again. Without its kept picture it must work
        // through both passes, so the run again lasts beyond its first call.
        processor.clearCache();
        processor.start(kt::parameter_map_t());
        EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
        // The host has now lost all the options, so the right answers can come only from what was
        // noted at the start.
        view->options.clear();
        EXPECT_EQ(processor.doWork(), LayerProcessor::Finishing);
        const std::map<std::string, bool> expected = {{"shadows", true},
                                                      {"axes", true},
                                                      {"guides", !hidden},
                                                      {"section_cuts", false},
                                                      {"display_section_planes", !hidden}};
        for (const auto& option : expected) {
            EXPECT_TRUE(processor.hasDisplayOption(option.first)) << option.first;
            EXPECT_EQ(option.second, processor.getDisplayOption(option.first))
                << option.first << " " << hidden;
        }
        // The run ends although the view's options are still cleared: unlike the page and the
        // style, they are handed out but not waited for.
        EXPECT_EQ(processor.doWork(), LayerProcessor::Done);
    }
}

TEST_F(Processor, AStoppedOrFailedApiRunWritesNoFile) {
    boost::filesystem::path dir;
    const kt::parameter_map_t api = apiRequest(dir);
    // Three passes keep the run going after its first call, so there is something to stop.
    StepLayer& layer = add(3);
    view->width = view->hostWidth = 101;
    view->height = view->hostHeight = 61;
    redraw();
    processor.start(api);
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    processor.stop();
    EXPECT_TRUE(processor.usingAPI()) << "the run is the API's until it is done";
    EXPECT_EQ(processor.doWork(), LayerProcessor::Done);
    EXPECT_FALSE(processor.outputSaved());
    EXPECT_FALSE(boost::filesystem::exists(dir / "out.png"));

    kt::parameter_map_t p = layer.getParameters();
    kt::set_param("error", p, std::string("broken"));
    stack->setLayerParameters(layer.getId(), p);
    processor.start(api);
    EXPECT_EQ(processor.doWork(), LayerProcessor::Finishing);
    EXPECT_EQ(processor.doWork(), LayerProcessor::Done);
    EXPECT_FALSE(processor.outputSaved());
    EXPECT_FALSE(boost::filesystem::exists(dir / "out.png"));

    // The same request now succeeds once the error is emptied, which shows that the failure and
    // the stop kept the file from being written, not the request.
    kt::set_param("error", p, std::string());
    kt::set_param("passes", p, 1);
    stack->setLayerParameters(layer.getId(), p);
    processor.start(api);
    EXPECT_EQ(processor.doWork(), LayerProcessor::Done);
    EXPECT_TRUE(processor.outputSaved());
    EXPECT_TRUE(boost::filesystem::exists(dir / "out.png"));
    boost::filesystem::remove_all(dir);
}

// Reading back from a lost context gives up: its error never clears.
TEST(GlHostView, TheErrorDrainEndsOnALostContext) {
    // Static, so that the lambdas can count without a capture; a lambda without captures also
    // converts to a plain function pointer. It keeps its value if the test is repeated, hence the
    // reset.
    static int calls;
    calls = 0;
    EXPECT_FALSE(limnex::detail::drainGlErrors([]() -> unsigned {
        ++calls;
        return 0x0507; // GL_CONTEXT_LOST
    }));
    EXPECT_LE(calls, 16);
    calls = 0;
    // Reports an error on calls 1 and 2 and none on call 3. The drain must stop at that first 0
    // and say that the errors are cleared.
    EXPECT_TRUE(limnex::detail::drainGlErrors([]() -> unsigned { return ++calls < 3 ? 0x0502 : 0; }));
    EXPECT_EQ(3, calls);
}

// With a frame budget a call runs steps while one as long as the longest so far still ends within it.
TEST_F(Processor, FrameBudgetRunsStepsUntilTheNextWouldOverrun) {
    struct Case {
        int passes, costMs;
        std::vector<int> passesPerCall;
        int lastState;
    } cases[] = {
        {10, 10, {4, 4, 2}, LayerProcessor::Finishing},
        {10, 0, {10}, LayerProcessor::Done},
        {3, 50, {1, 1, 1}, LayerProcessor::Finishing}, // a step past the budget still runs alone
    };
    for (const Case& c : cases) {
        // add() appends to the fixture's stack, so that is replaced first and the case's own
        // processor is built on the same one. The clock runs on from case to case, as only
        // differences of time count.
        stack = boost::make_shared<LayerStack>();
        LayerProcessor budgeted(stack);
        budgeted.setClock([] { return fakeSeconds; });
        budgeted.setFrameBudget(0.045);
        StepLayer& layer = add(c.passes, std::string(), c.costMs);
        redraw();
        budgeted.start(kt::parameter_map_t());
        size_t before = 0;
        int state = -1;
        for (int expected : c.passesPerCall) {
            EXPECT_TRUE(budgeted.wantsRedraw());
            state = budgeted.doWork();
            EXPECT_EQ(layer.passes.size() - before, size_t(expected)) << c.passes << " x " << c.costMs;
            before = layer.passes.size();
        }
        EXPECT_EQ(state, c.lastState) << c.passes << " x " << c.costMs;
        // After the last pass a further redraw is wanted only if the run still has to finish; a
        // run that ended in its first call is already done.
        EXPECT_EQ(budgeted.wantsRedraw(), state == LayerProcessor::Finishing)
            << "nothing of the start to give back: the next redraw finishes";
        if (state == LayerProcessor::Finishing) {
            view->page = 2;
            EXPECT_FALSE(budgeted.wantsRedraw()) << "the timer shows the start's scene first";
            view->page = 0;
            EXPECT_EQ(budgeted.doWork(), LayerProcessor::Done);
        }
        EXPECT_FALSE(budgeted.wantsRedraw());
    }
}

// The depth of the view is read at the first redraw of a run and lent again at the later ones; a new run,
// and a redraw after the host drew something for the run, read it afresh.
TEST_F(Processor, TheViewsDepthIsReadOncePerRunAndAgainAfterTheHostDrew) {
    // Pass 2 asks for a style. Passes 0 and 1 therefore share one depth read, pass 2 still works
    // with it, and pass 3 is the first after the host has drawn.
    StepLayer& layer = add(6, std::string(), 0, 2);
    redraw();
    processor.start(kt::parameter_map_t());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    EXPECT_EQ(view->depthReads, 1);
    EXPECT_EQ(layer.getViewportDepthFloat(), nullptr) << "nothing is lent between redraws";

    view->depthOffset = 5.0f; // the host draws the style the third step asks for
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    EXPECT_TRUE(layer.seenDepth);
    EXPECT_FLOAT_EQ(layer.firstDepth, 1.0f) << "the depth of the run's first redraw";
    processor.styleChanged();
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    EXPECT_EQ(view->depthReads, 2);
    EXPECT_FLOAT_EQ(layer.firstDepth, 6.0f) << "read again once the host drew";

    processor.start(kt::parameter_map_t());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    EXPECT_EQ(view->depthReads, 3) << "a new run reads the view again";
}

// The depth as floats, four bytes a pixel, is read only for a stack with a layer that reads it; the depth
// bytes are lent either way.
TEST_F(Processor, TheDepthAsFloatsIsReadOnlyForAStackThatReadsIt) {
    StepLayer& bytesOnly = add(2);
    kt::parameter_map_t p = bytesOnly.getParameters();
    kt::set_param("depth_floats", p, false);
    stack->setLayerParameters(bytesOnly.getId(), p);
    redraw();
    processor.start(kt::parameter_map_t());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    EXPECT_EQ(view->depthReads, 0);
    EXPECT_TRUE(bytesOnly.seenDepthBytes);
    EXPECT_FALSE(bytesOnly.seenDepth);

    // The layer that reads only bytes stays in the stack, so this shows that a single layer
    // reading floats is enough to have them read.
    StepLayer& floats = add(1);
    processor.start(kt::parameter_map_t());
    // The layer comes after one of two passes, so it takes more than one redraw to reach. The
    // bound makes the test fail, not hang, if it is never called.
    for (int redraws = 0; redraws < 4 && floats.passes.empty(); ++redraws)
        processor.doWork();
    ASSERT_EQ(floats.passes.size(), 1u);
    EXPECT_EQ(view->depthReads, 1);
    EXPECT_TRUE(floats.seenDepth);
    EXPECT_FLOAT_EQ(floats.firstDepth, 1.0f);
}

// A step that asks the host for a style, or has it render the view at a custom size, ends the redraw
// however much budget is left, and the next redraw waits for the timer.
TEST_F(Processor, StepsNeedingTheHostEndTheRedraw) {
    // The steps cost no time, so a full second of budget would let all four passes run in one
    // call; only the style request in pass 1 can end it after two.
    processor.setFrameBudget(1.0);
    StepLayer& styled = add(4, std::string(), 0, 1);
    redraw();
    processor.start(kt::parameter_map_t());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    EXPECT_EQ(styled.passes.size(), 2u);
    EXPECT_FALSE(processor.wantsRedraw());
    processor.styleChanged();
    EXPECT_TRUE(processor.wantsRedraw());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Finishing);
    EXPECT_EQ(styled.passes.size(), 4u);
    EXPECT_FALSE(processor.wantsRedraw()) << "the timer gives back the start's style";

    stack = boost::make_shared<LayerStack>();
    // This processor keeps its own default budget. With the fixture's budget of 0 passes 1 and 2
    // would not share the second call.
    LayerProcessor api(stack);
    api.setClock([] { return fakeSeconds; });
    StepLayer& captured = add(3);
    view->width = view->hostWidth = 101;
    view->height = view->hostHeight = 61;
    redraw();
    boost::filesystem::path dir;
    const kt::parameter_map_t request = apiRequest(dir);
    api.start(request);
    EXPECT_EQ(api.doWork(), LayerProcessor::Processing);
    // The requested size is the view's own, yet the host still renders the picture for the API,
    // and that capture in pass 0 is what ends the call.
    EXPECT_EQ(captured.passes, std::vector<int>({0})) << "the run began with the host's rendering";
    EXPECT_FALSE(api.wantsRedraw());
    EXPECT_EQ(api.doWork(), LayerProcessor::Finishing);
    EXPECT_EQ(captured.passes, std::vector<int>({0, 1, 2}));
}

// A step waiting for the sibling's render ends the redraw, as a step waiting for the host does: looking
// again within the same redraw cannot find it done, and would spend the whole budget looking.
TEST_F(Processor, AWaitingRenderOfTheSiblingEndsTheRedraw) {
    processor.setFrameBudget(0.045);
    StepLayer& before = add(1);
    // add() makes only step layers, so this one is appended directly; it stands between two others
    // to show what runs before and after the wait.
    auto& ao = static_cast<AOLayer&>(*stack->appendLayer(kAOType));
    StepLayer& after = add(1);
    redraw();
    processor.start(kt::parameter_map_t());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    EXPECT_EQ(before.passes.size(), 1u);
    EXPECT_EQ(ao.looks, 1) << "the render started, then the redraw ended";
    EXPECT_TRUE(processor.AORunning());
    EXPECT_FALSE(processor.wantsRedraw()) << "the timer paces the redraws while the render runs";
    EXPECT_EQ(processor.doWork(), LayerProcessor::Processing);
    EXPECT_EQ(ao.looks, 2) << "one look per redraw";
    EXPECT_TRUE(after.passes.empty());
    // The test plays the end of the render. The next look is the third, finds it done, and leaves
    // the redraw free to run the last layer.
    ao.rendering = false;
    EXPECT_TRUE(processor.wantsRedraw());
    EXPECT_EQ(processor.doWork(), LayerProcessor::Finishing);
    EXPECT_EQ(ao.looks, 3);
    EXPECT_EQ(after.passes.size(), 1u) << "the steps after the render run in the same redraw";
}

} // namespace
