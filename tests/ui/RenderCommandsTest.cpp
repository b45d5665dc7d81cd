// The window's batch and animation commands with a stand-in for the model object: what they show, what
// they keep in the stack and what they start, the dialogs answered by a hook.
#include "ui/LayerStackFrame.h"

#include "engine/HostView.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "resources/presets/PresetBook.h"
#include "ui/AnimationDialog.h"
#include "ui/BatchDialog.h"
#include "ui/RenderDialogHost.h"
#include "widgets/OrvGraphicLayout.h"

#include "GuiTest.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

namespace {

namespace fs = boost::filesystem;

// A view of an odd size, whose size the processor reports as its output size.
struct OddView : limnex::HostView {
    // Both sides are odd, so a size rounded up to even numbers (1002 by 752) can be told from one
    // passed on unchanged (1001 by 751).
    bool viewportSize(int& width, int& height) override {
        width = 1001;
        height = 751;
        return true;
    }
    void hostSize(int& width, int& height) override { viewportSize(width, height); }
    bool readColor(int, int, unsigned char*) override { return false; }
    bool readDepth(int, int, float*) override { return false; }
    bool readDepthBytes(int, int, unsigned char*) override { return false; }
};

// The arguments of one render call, held by value so that a test can still read them after the
// command has returned and the dialog is gone.
struct Start {
    kt::parameter_map_t parameters;
    int width, height;
};

// One object plays both the window's owner and the host of its render dialogs, so a test steers
// and inspects both through the same fields.
struct Owner : limnex::LayerStackFrameOwner, limnex::RenderDialogHost {
    kt::parameter_map_t m_settings;
    kt::parameter_map_t& settings() override { return m_settings; }
    void refreshViewport() override {}
    void openHelp() override {}
    void webLog(const std::string&, const std::string&) override {}
    std::string extensionFolder() const override { return LIMNEX_EXTENSION_DIR; }
    // Both answers come from the one flag, so they cannot contradict each other.
    bool renderersRunning() const override { return busy; }
    bool renderersIdle() const override { return !busy; }
    void stopRenderers() override {}
    void reportError(const std::string& message) override { errors.push_back(message); }

    const limnex::RenderDialogHost& renderDialogHost() const override { return *this; }
    std::string videosFolder() const override { return videos; }
    void renderAnimation(const kt::parameter_map_t& parameters, int width, int height) override {
        animations.push_back({parameters, width, height});
    }
    void renderBatch(const kt::parameter_map_t& parameters, int width, int height) override {
        batches.push_back({parameters, width, height});
    }

    // These are the same numbers as OddView gives; change the two together, since the expected
    // sizes below are worked out from them.
    bool viewportSize(int& width, int& height) const override {
        width = 1001;
        height = 751;
        return true;
    }
    std::vector<std::string> sceneNames() const override { return scenes; }
    std::string userFolder() const override { return "/home/someone/LimnexEx"; }

    // Scene parameters are indexes into this list: 0 is Front, 1 is Top and 2 is Garden.
    std::vector<std::string> scenes{"Front", "Top", "Garden"};
    std::string videos;
    bool busy = false;
    std::vector<std::string> errors;
    std::vector<Start> animations, batches;
};

class RenderCommands : public ::testing::Test {
protected:
    // Runs once before the first test, so the icon folder, the host view and the layer
    // registrations are shared by the whole suite.
    static void SetUpTestSuite() {
        OrvaneWidgets::OrvGraphicLayout::addBitmapFolder(LIMNEX_EXTENSION_DIR "/icons");
        limnex::setHostView(boost::make_shared<OddView>());
        limnex::presets::registerPresetLayers();
    }
    // The order matters: the processor is built on the stack, and the window has its owner, stack
    // and processor before it is shown. The videos folder is set first because the default file
    // name is expected inside it.
    void SetUp() override {
        videos = m_scratch.dir();
        owner.videos = videos.string();
        stack = boost::make_shared<limnex::LayerStack>();
        processor = boost::make_shared<limnex::LayerProcessor>(stack);
        frame = new limnex::LayerStackFrame(nullptr, &owner);
        frame->setLayerStack(stack);
        frame->setLayerProcessor(processor);
        frame->Show(true);
        guitest::pump();
    }
    // Destroy only schedules the deletion of a top-level window. Pumping the events here lets it
    // happen while the owner, to which the window was given a plain pointer, is still alive.
    void TearDown() override {
        frame->Destroy();
        guitest::pump();
    }
    std::string defaultVideo() const { return (videos / "video.mp4").string(); }
    // ProcessEvent runs the handler before it returns, including any modal dialog the handler
    // opens, so the answers have to be queued before this is called. The command is sent whether
    // or not it is enabled.
    void command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
        guitest::pump();
    }
    // A wxUpdateUIEvent starts out as not enabled, so true means that a handler of the window has
    // called Enable(true) for this id.
    bool enabled(int id) {
        wxUpdateUIEvent event(id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
        return event.GetEnabled();
    }
    std::string fileName() const {
        std::string name;
        kt::get_param("animation_file_name", stack->getParameters(), name);
        return name;
    }

    Owner owner;
    limnex::test::ScratchFolder m_scratch{"limnex-videos"};
    fs::path videos;
    boost::shared_ptr<limnex::LayerStack> stack;
    boost::shared_ptr<limnex::LayerProcessor> processor;
    // Not to be deleted by hand: wxWidgets frees the window after the Destroy in TearDown.
    limnex::LayerStackFrame* frame = nullptr;
};

TEST_F(RenderCommands, AnAnimationStartsAtAnEvenSizeWithTheConfirmedSettings) {
    guitest::DialogAnswers answers;
    // The hook runs while the command is being handled, and the id it returns stands for the
    // button pressed.
    answers.answer([this](wxDialog* dialog) {
        auto* animation = dynamic_cast<AnimationDialog*>(dialog);
        // ASSERT_TRUE cannot be used in a lambda that returns a value, so a wrong dialog is
        // recorded as a failure and then cancelled.
        EXPECT_TRUE(animation);
        if (!animation) return wxID_CANCEL;
        // Built on the window, with the stack's default file name.
        EXPECT_EQ(animation->GetParent(), frame);
        EXPECT_EQ(animation->m_fileText->GetValue().utf8_string(), defaultVideo());
        animation->m_endSceneChoice->SetSelection(1);
        return wxID_OK;
    });
    command(limnex::wxID_animation);
    EXPECT_EQ(answers.titles(), std::vector<std::string>{"Render Animation"});
    ASSERT_EQ(owner.animations.size(), 1u);
    const Start& start = owner.animations[0];
    // Each side is rounded up to the next even number: 1001 becomes 1002 and 751 becomes 752.
    EXPECT_EQ(start.width, 1002);
    EXPECT_EQ(start.height, 752);
    // No scene has index -1, so a missing parameter cannot pass for scene 0.
    int first = -1, last = -1;
    kt::get_param("animation_start_scene", start.parameters, first);
    kt::get_param("animation_end_scene", start.parameters, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
    // What was confirmed is the stack's now.
    last = -1;
    kt::get_param("animation_end_scene", stack->getParameters(), last);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(fileName(), defaultVideo());
    EXPECT_TRUE(owner.batches.empty());
}

// The default file name reaches the stack even though the dialog is cancelled, while the end scene
// picked in it does not. The second half repeats the command with a name already set.
TEST_F(RenderCommands, ACancelledAnimationKeepsOnlyTheDefaultFileName) {
    guitest::DialogAnswers answers;
    answers.answer([](wxDialog* dialog) {
        static_cast<AnimationDialog*>(dialog)->m_endSceneChoice->SetSelection(1);
        return wxID_CANCEL;
    });
    command(limnex::wxID_animation);
    EXPECT_TRUE(owner.animations.empty());
    EXPECT_EQ(fileName(), defaultVideo());
    EXPECT_FALSE(kt::has_param("animation_end_scene", stack->getParameters()));
    // A file name the stack holds is not replaced.
    kt::parameter_map_t parameters = stack->getParameters();
    parameters["animation_file_name"] = std::string("/tmp/walk.mp4");
    stack->setParameters(parameters);
    answers.answer(wxID_CANCEL);
    command(limnex::wxID_animation);
    EXPECT_EQ(fileName(), "/tmp/walk.mp4");
}

TEST_F(RenderCommands, AnAnimationNeedsTwoScenesABatchDoesNot) {
    owner.scenes = {"Front"};
    guitest::DialogAnswers answers;
    // Answers are used in order: OK closes the error box of the animation command, and Cancel
    // closes the batch dialog.
    answers.answer(wxID_OK);
    answers.answer(wxID_CANCEL);
    command(limnex::wxID_animation);
    command(limnex::wxID_batch);
    EXPECT_EQ(answers.titles(), (std::vector<std::string>{"Error", "Batch Rendering"}));
    EXPECT_TRUE(owner.animations.empty());
    EXPECT_TRUE(owner.batches.empty());
    // The default file name is kept even so.
    EXPECT_EQ(fileName(), defaultVideo());
}

TEST_F(RenderCommands, ABatchStartsAtTheProcessorsSizeWithTheChosenScenes) {
    kt::parameter_map_t parameters;
    // Indexes 0 and 2, Front and Garden, leave a gap, so a selection restored as a plain count or
    // range would show.
    parameters["batch_scenes"] = std::vector<int>{0, 2};
    stack->setParameters(parameters);
    guitest::DialogAnswers answers;
    answers.answer([](wxDialog* dialog) {
        auto* batch = dynamic_cast<BatchDialog*>(dialog);
        EXPECT_TRUE(batch);
        if (!batch) return wxID_CANCEL;
        EXPECT_EQ(batch->selectedPages(), (std::vector<int>{0, 2}));
        batch->m_imageTypeChoice->SetSelection(2);
        return wxID_OK;
    });
    command(limnex::wxID_batch);
    ASSERT_EQ(owner.batches.size(), 1u);
    const Start& start = owner.batches[0];
    // A batch keeps an odd size.
    EXPECT_EQ(start.width, 1001);
    EXPECT_EQ(start.height, 751);
    std::vector<int> scenes;
    kt::get_param("batch_scenes", start.parameters, scenes);
    EXPECT_EQ(scenes, (std::vector<int>{0, 2}));
    int type = -1;
    kt::get_param("batch_image_type", stack->getParameters(), type);
    EXPECT_EQ(type, 2);
    // Emptied so that the next check cannot pass on the value read from the start parameters.
    scenes.clear();
    kt::get_param("batch_scenes", stack->getParameters(), scenes);
    EXPECT_EQ(scenes, (std::vector<int>{0, 2}));
}

TEST_F(RenderCommands, ABatchWithoutScenesStartsNothingAndKeepsTheSettings) {
    guitest::DialogAnswers answers;
    answers.answer([](wxDialog* dialog) {
        // The cast relies on the batch dialog coming first and the message box second; the titles
        // checked below confirm that order.
        static_cast<BatchDialog*>(dialog)->m_imageTypeChoice->SetSelection(3);
        return wxID_OK;
    });
    answers.answer([](wxDialog* dialog) {
        auto* message = dynamic_cast<wxMessageDialog*>(dialog);
        EXPECT_TRUE(message);
        if (message) {
            EXPECT_EQ(message->GetMessage(),
                      "One or more scenes have to be selected in order to start rendering");
        }
        return wxID_OK;
    });
    command(limnex::wxID_batch);
    EXPECT_EQ(answers.titles(), (std::vector<std::string>{"Batch Rendering", "Error"}));
    EXPECT_TRUE(owner.batches.empty());
    // The image type was changed and OK was pressed, yet without a selected scene none of it
    // reaches the stack.
    EXPECT_FALSE(kt::has_param("batch_image_type", stack->getParameters()));
    EXPECT_FALSE(kt::has_param("batch_scenes", stack->getParameters()));
}

TEST_F(RenderCommands, BothCommandsWaitWhileARenderRuns) {
    EXPECT_TRUE(enabled(limnex::wxID_animation));
    EXPECT_TRUE(enabled(limnex::wxID_batch));
    owner.busy = true;
    EXPECT_FALSE(enabled(limnex::wxID_animation));
    EXPECT_FALSE(enabled(limnex::wxID_batch));
    // Clearing the flag has to bring the command back, which shows that the state is asked for
    // anew with each update event.
    owner.busy = false;
    EXPECT_TRUE(enabled(limnex::wxID_animation));
}

} // namespace
