// The run of a batch or an animation with fakes for the host, the processor and the window: the calls it
// makes, in order, from the start to how it ends and what the user is told.
#include "render/RenderRun.h"
#include "engine/Image.h"
#include "render/AnimationRenderer.h"
#include "render/RenderView.h"
#include "render/RendererHost.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using State = limnex::RenderRun::Processor::State;

// A model of three scenes, A, B and C, numbered from 0, where scene n lies at n seconds. That is
// why "show 1.00" in the expected calls means scene B.
class FakeHost : public limnex::RendererHost {
public:
    // The call list belongs to the fixture and is shared by all the fakes, so calls to host, view
    // and processor stand in one list in the order they were made.
    FakeHost(Calls& calls, std::string folder) : m_calls(calls), m_folder(std::move(folder)) {}
    int sceneCount() const override { return 3; }
    std::string sceneName(int scene) const override { return std::string(1, char('A' + scene)); }
    float sceneTransitionTime() const override { return 1.0f; }
    float sceneTime(int scene, bool) const override { return float(scene); }
    double animationLength() const override { return 2.0; }
    void selectScene(int scene) override { m_calls.push_back("select " + std::to_string(scene)); }
    // to_string writes six decimals, and the first four characters keep two of them: 0.5 becomes
    // "0.500000" and then "0.50". This holds for times below ten seconds.
    void showFrameAt(double time) override { m_calls.push_back("show " + std::to_string(time).substr(0, 4)); }
    void showAsBefore() override { m_calls.push_back("as before"); }
    std::string extensionFolder() const override { return m_folder; }
    std::string renderingsFolder() const override { return m_folder; }
    // The batch's output folder carries this file's name, so folder() and the expected "open
    // house" have to change with it.
    std::string modelPath() const override { return "/models/house.skp"; }
    void webLog(const std::string&, const std::string&) override {}

private:
    Calls& m_calls;
    std::string m_folder;
};

class FakeView : public limnex::RenderView {
public:
    explicit FakeView(Calls& calls) : m_calls(calls) {}
    // Kept so that a test can press Cancel by calling m_cancel.
    void setCancel(std::function<void()> cancel) override { m_cancel = std::move(cancel); }
    void showProgress(const std::string& text, int, int) override {
        m_shown = true;
        m_calls.push_back("window: " + text);
    }
    bool progressShown() const override { return m_shown; }
    // Not noted, so the expected calls do not depend on how many ticks a run takes.
    void updateProgress(float, const std::string&) override {}
    int progressValue() const override { return 0; }
    void updatePreview(const wxImage&, int, int) override {}
    void hideProgress() override {
        m_shown = false;
        m_calls.push_back("window hidden");
    }
    void error(const std::string& text) override { m_calls.push_back("Error: " + text); }
    void warning(const std::string& text) override { m_calls.push_back("Warning: " + text); }
    // Agrees to everything, so a run over an existing folder goes on, with the question left in
    // the call list.
    bool ask(const std::string& text) override {
        m_calls.push_back("ask: " + text);
        return true;
    }
    bool chooseFolder(const std::string&, std::string&) override { return true; }
    void openFolder(const std::string& folder) override {
        // Only the folder's own name is noted, which keeps the scratch folder's path out of the
        // expected calls.
        m_calls.push_back("open " + std::filesystem::path(folder).filename().string());
    }
    void closing() override { m_calls.push_back("closing"); }

    std::function<void()> m_cancel;

private:
    Calls& m_calls;
    bool m_shown = false;
};

// Each run ends at once, with a picture, unless the test says otherwise.
class FakeProcessor : public limnex::RenderRun::Processor {
public:
    explicit FakeProcessor(Calls& calls) : m_calls(calls) {}
    // Sets up a finished run with a picture first and calls m_onStart last, so what a test sets
    // there stands. Clearing the failure keeps one scene's reason from reaching the next. The
    // count goes up before the call, so the first start is number 1.
    void start() override {
        m_calls.push_back("start");
        ++m_starts;
        m_state = Done;
        m_completed = true;
        m_failure.clear();
        if (m_onStart) m_onStart(m_starts);
    }
    // A stopped run is Done but not completed, which sets it apart from one that ended with a
    // picture.
    void stop() override {
        m_calls.push_back("stop");
        m_state = Done;
        m_completed = false;
    }
    int state() const override { return m_state; }
    float progress() const override { return m_progress; }
    bool completed() const override { return m_completed; }
    std::string failure() const override { return m_failure; }
    // The same size as the 8 by 6 the tests ask the renderers for.
    boost::shared_ptr<limnex::Image> image() const override {
        return boost::make_shared<limnex::Image>(8, 6, 3, 128);
    }
    unsigned siblingStalls() const override { return m_stalls; }
    double ownBound() const override { return m_ownBound; }
    void redraw() override {}
    bool sceneTaken() const override { return m_sceneTaken; }

    // What the n-th start (from 1) leads to.
    std::function<void(int)> m_onStart;
    int m_starts = 0;
    int m_state = Idle;
    float m_progress = 0.0f;
    bool m_completed = false;
    std::string m_failure;
    unsigned m_stalls = 0;
    double m_ownBound = 0.0;
    bool m_sceneTaken = false;

private:
    Calls& m_calls;
};

class Run : public ::testing::Test {
protected:
    // Batch and animation each have a view of their own, but both write to the one call list. The
    // run reads its time from m_now, so time passes only when a test moves it.
    Run()
        : m_host(m_calls, m_scratch.dir()), m_processor(m_calls),
          m_batch(&m_host, std::make_unique<FakeView>(m_calls)),
          m_animation(&m_host, std::make_unique<FakeView>(m_calls)),
          m_run(m_processor, m_batch, m_animation, [this] { return m_now; }) {}

    std::string folder() const { return m_scratch.file("house"); }
    void startBatch() {
        kt::parameter_map_t parameters;
        parameters["batch_scenes"] = std::vector<int>{0, 1, 2};
        // With this value the batch writes the .png files that the tests look for.
        parameters["batch_image_type"] = 2;
        m_batch.render(parameters, 8, 6);
    }
    // Ticks until the run ends, at most a hundred times; each tick is a tenth of a second.
    void finish() {
        // The limit keeps a run that never ends from hanging the test; the check after the loop
        // then fails instead.
        for (int i = 0; i < 100 && m_run.running(); ++i) {
            m_run.tick();
            m_now += 0.1;
        }
        EXPECT_FALSE(m_run.running());
    }
    // A batch that never made its folder gives an empty list. Folders in it are listed as well as
    // files.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        if (std::filesystem::is_directory(folder()))
            for (const auto& entry : std::filesystem::directory_iterator(folder()))
                names.push_back(entry.path().filename().string());
        // A directory is walked in no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Members are built in the order declared here: the folder, the call list and the clock come
    // before the fakes that use them, and the run comes last because it refers to the processor
    // and both renderers.
    limnex::test::ScratchFolder m_scratch{"render-run"};
    Calls m_calls;
    double m_now = 100.0;
    FakeHost m_host;
    FakeProcessor m_processor;
    limnex::batch_renderer_t m_batch;
    limnex::animation_renderer_t m_animation;
    limnex::RenderRun m_run;
};

// What a batch that starts every scene does up to its last start: each scene is shown before the
// processor starts on it. Tests append their own ending.
const Calls allScenes = {
    "window: Starting batch", "show 0.00", "start", "show 1.00", "start", "show 2.00", "start"};

TEST_F(Run, AThreeSceneBatchWritesEachSceneAndOpensItsFolder) {
    startBatch();
    finish();
    Calls expected = allScenes;
    expected.insert(expected.end(), {"window hidden", "open house"});
    EXPECT_EQ(expected, m_calls);
    EXPECT_EQ((std::vector<std::string>{"A.png", "B.png", "C.png"}), files());
}

TEST_F(Run, AResizeAtTheSecondSceneEndsTheBatchWithTheProcessorsReason) {
    m_processor.m_onStart = [this](int n) {
        if (n != 2) return;
        // Idle, not Done, is what ends the whole batch here: scene C is never started, yet it is
        // named with the same reason as B. A.png was written before and stays.
        m_processor.m_state = State::Idle;
        m_processor.m_failure = "Limnex stopped because of a resolution change";
    };
    startBatch();
    finish();
    EXPECT_EQ((Calls{"window: Starting batch", "show 0.00", "start", "show 1.00", "start", "window hidden",
                     "Error: These scenes could not be rendered:\n"
                     "\"B\": Limnex stopped because of a resolution change\n"
                     "\"C\": Limnex stopped because of a resolution change"}),
              m_calls);
    EXPECT_EQ(std::vector<std::string>{"A.png"}, files());
}

// A scene the user shows during the second scene's run is replaced by the run's own, which is rendered
// again: whether the host tells of the view's change while the processor works, or (a scene that keeps no
// camera) the processor, waiting for its own scene at the end, says it was taken.
class SceneShownByTheUser : public Run, public ::testing::WithParamInterface<bool> {};

TEST_P(SceneShownByTheUser, IsReplacedByTheRunsOwnAndRenderedAgain) {
    const bool hostTells = GetParam();
    m_processor.m_onStart = [this, hostTells](int n) {
        // Set anew at each start, so it is true for the second alone. Scene B's repeat is the
        // third start and finds it false again; otherwise the scene would be taken once more.
        m_processor.m_sceneTaken = !hostTells && n == 2;
        if (n == 2) m_processor.m_state = hostTells ? State::Processing : State::Finishing;
    };
    startBatch();
    // Two ticks bring the run to where scene B is being processed, so the change of view arrives
    // in the middle of its work. In the other case the processor's own flag is enough.
    if (hostTells) {
        m_run.tick();
        m_run.tick();
        m_run.viewDisturbed();
    }
    finish();
    // Scene B is shown and started twice, with the stop and the return to the earlier view in
    // between; A is not rendered again.
    EXPECT_EQ((Calls{"window: Starting batch", "show 0.00", "start", "show 1.00", "start", "stop",
                     "as before", "show 1.00", "start", "show 2.00", "start", "window hidden", "open house"}),
              m_calls);
    EXPECT_EQ((std::vector<std::string>{"A.png", "B.png", "C.png"}), files());
}

INSTANTIATE_TEST_SUITE_P(Run, SceneShownByTheUser, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The test framework allows only letters, digits and underscores in
                             // these names.
                             return std::string(info.param ? "TheHostTellsOfIt" : "TheProcessorFindsItTaken");
                         });

TEST_F(Run, AStackWithEveryEffectHiddenNamesEveryScene) {
    const std::string hidden = "every effect is hidden, so there is no picture to save";
    // The state stays Done, so only this scene fails and the run goes on: all three scenes are
    // started, and each is named with its reason.
    m_processor.m_onStart = [&](int) {
        m_processor.m_completed = false;
        m_processor.m_failure = hidden;
    };
    startBatch();
    finish();
    Calls expected = allScenes;
    expected.insert(expected.end(),
                    {"window hidden", "Error: These scenes could not be rendered:\n\"A\": " + hidden +
                                          "\n\"B\": " + hidden + "\n\"C\": " + hidden});
    EXPECT_EQ(expected, m_calls);
    EXPECT_EQ(std::vector<std::string>{}, files());
}

TEST_F(Run, CancelStopsTheProcessorAtOnceAndTellsNothingMore) {
    m_processor.m_onStart = [this](int n) {
        if (n == 2) m_processor.m_state = State::Processing;
    };
    startBatch();
    m_run.tick();
    m_run.tick();
    // Calls what was handed to the view's setCancel, as the window's button would.
    static_cast<FakeView&>(m_batch.view()).m_cancel();
    m_run.tick();
    EXPECT_FALSE(m_run.running()) << "ended at the next tick";
    // The window goes before the processor is stopped. No error and no opened folder follow,
    // though A.png, already written, stays.
    EXPECT_EQ((Calls{"window: Starting batch", "show 0.00", "start", "show 1.00", "start", "window hidden",
                     "stop"}),
              m_calls);
    EXPECT_EQ(std::vector<std::string>{"A.png"}, files());
}

TEST_F(Run, AFailedSaveIsNamedAndTheBatchGoesOn) {
    // A folder with something in it stands where scene B's picture should go, so that save fails.
    // It also means the output folder is not empty, which brings up the question before the batch
    // starts.
    std::filesystem::create_directories(folder() + "/B.png/in the way");
    startBatch();
    finish();
    Calls expected{
        "ask: Output path already exists and is not empty. Do you want to overwrite its contents?"};
    expected.insert(expected.end(), allScenes.begin(), allScenes.end());
    expected.push_back("window hidden");
    // The error ends with the system's own words, which vary, so the last call is compared by its
    // beginning and the others exactly. This has to be an ASSERT: the lines below need at least
    // one call to be there.
    ASSERT_EQ(expected.size() + 1, m_calls.size());
    EXPECT_EQ(expected, Calls(m_calls.begin(), m_calls.end() - 1));
    EXPECT_EQ(0u, m_calls.back().find("Error: These images could not be saved:\n" + folder() + "/B.png: "))
        << m_calls.back();
    // B.png is the folder made above, still in place; the other two are pictures.
    EXPECT_EQ((std::vector<std::string>{"A.png", "B.png", "C.png"}), files());
}

TEST_F(Run, TheModelGoingEndsTheBatchAndNamesTheScenesNotRendered) {
    m_processor.m_onStart = [this](int n) {
        if (n == 2) m_processor.m_state = State::Processing;
    };
    startBatch();
    m_run.tick();
    m_run.tick();
    // Ends the run within the call, with no further tick. Scene B was being processed and C had
    // not been started, and both are named with this reason.
    m_run.modelGone("another model was opened");
    EXPECT_FALSE(m_run.running());
    EXPECT_EQ((Calls{"window: Starting batch", "show 0.00", "start", "show 1.00", "start", "closing",
                     "window hidden",
                     "Error: These scenes could not be rendered:\n\"B\": another model was opened\n"
                     "\"C\": another model was opened"}),
              m_calls);
    EXPECT_EQ(std::vector<std::string>{"A.png"}, files());
}

TEST_F(Run, TheModelGoingEndsAnAnimationWithItsError) {
    m_processor.m_onStart = [this](int n) {
        if (n == 2) m_processor.m_state = State::Processing;
    };
    kt::parameter_map_t parameters;
    parameters["animation_start_scene"] = 0;
    parameters["animation_end_scene"] = 2;
    // Two frames a second puts the frames half a second apart, hence "show 0.00" and "show 0.50"
    // before the model goes.
    parameters["animation_frame_rate"] = 2;
    parameters["animation_file_name"] = m_scratch.file("walk.mp4");
    parameters["animation_bitrate"] = 1;
    m_animation.render(parameters, 8, 6);
    m_run.tick();
    m_run.tick();
    m_run.modelGone("another model was opened");
    EXPECT_FALSE(m_run.running());
    EXPECT_EQ(
        (Calls{
            "window: Starting animation", "show 0.00", "start", "show 0.50", "start", "closing",
            "window hidden",
            "Error: An error occurred generating animation. Operation aborted.\nanother model was opened"}),
        m_calls);
}

TEST_F(Run, AfterTheSiblingStoppedRespondingLaterScenesFailAtOnce) {
    const std::string stalled = "Error on Ambient occlusion: Umbrant stopped responding";
    m_processor.m_onStart = [&](int) {
        m_processor.m_completed = false;
        m_processor.m_failure = stalled;
        // The rising count sets this apart from the test with hidden effects, where scenes also
        // fail with a reason but the next ones are still started. Here B and C are given A's
        // reason without a start.
        ++m_processor.m_stalls;
    };
    startBatch();
    finish();
    EXPECT_EQ((Calls{"window: Starting batch", "show 0.00", "start", "window hidden",
                     "Error: These scenes could not be rendered:\n\"A\": " + stalled + "\n\"B\": " + stalled +
                         "\n\"C\": " + stalled}),
              m_calls);
}

TEST_F(Run, ARunThatMakesNoProgressEndsAfterItsBoundAndTheProcessorsOwn) {
    // The run waits for its own bound and the processor's together: 2 s and 3 s make 5 s.
    m_run.setNoProgressSeconds(2.0);
    m_processor.m_ownBound = 3.0;
    m_processor.m_onStart = [this](int) {
        m_processor.m_state = State::Processing;
        // The progress stays at one value, so after the first look the run sees no change.
        m_processor.m_progress = 0.5f;
    };
    startBatch();
    // 4.9 s without progress: the run still waits.
    for (int i = 0; i < 50; ++i) {
        m_run.tick();
        m_now += 0.1;
    }
    EXPECT_TRUE(m_run.running());
    finish();
    // The message names the run's own 2 s, not the 5 s waited in all. Scenes B and C are not
    // started and get the same reason.
    const std::string reason = "the render made no progress for 2 s";
    EXPECT_EQ((Calls{"window: Starting batch", "show 0.00", "start", "stop", "window hidden",
                     "Error: These scenes could not be rendered:\n\"A\": " + reason + "\n\"B\": " + reason +
                         "\n\"C\": " + reason}),
              m_calls);
}

} // namespace
