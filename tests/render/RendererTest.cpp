// The batch and animation renderers driven by the host timer in the stand-in host: the files they write,
// the videos checked with ffprobe, and what a cancel or a failed save leaves.
#include "HostRun.h"

#include "engine/Layer.h"
#include "engine/LayerStack.h"
#include "host/Extension.h"

namespace {

class RenderRun : public HostRun {
protected:
    void SetUp() override {
        HostRun::SetUp();
        skipWelcome();
        // One inverting layer, so that every image is a finished run of the stack; and an xdg-open that
        // only notes the folder it was asked to open.
        registerLayerFamilies();
        // Besides, a sketch layer of several steps, to be stopped halfway, and an image layer without a
        // file, which fails.
        writeStack(24, "invert.stack");
        writeStack(25, "sketch.stack");
        writeStack(11, "failing.stack");
        writeStack(24, "hidden.stack", false);
        writeStack(20, "ao.stack");
        const fs::path bin = m_home / "bin";
        writeFile(bin / "xdg-open",
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + (m_home / "opened").string() + "'\n");
        fs::permissions(bin / "xdg-open", fs::owner_all);
        m_environment = "LIMNEX_STACK_FILE='" + (m_home / "invert.stack").string() +
                        "' LIMNEX_STACK_FILE_2='" + (m_home / "sketch.stack").string() +
                        "' LIMNEX_FAILING_STACK_FILE='" + (m_home / "failing.stack").string() +
                        "' LIMNEX_HIDDEN_STACK_FILE='" + (m_home / "hidden.stack").string() +
                        "' LIMNEX_AO_STACK_FILE='" + (m_home / "ao.stack").string() + "' LIMNEX_OPENED='" +
                        (m_home / "opened").string() + "' PATH='" + bin.string() + ":" + std::getenv("PATH") +
                        "'";
    }
    void writeStack(int type, const std::string& name, bool visible = true) {
        limnex::LayerStack stack;
        EXPECT_TRUE(stack.appendLayer(type)) << type;
        kt::parameter_map_t parameters = stack.getLayer(0)->getParameters();
        parameters["visible"] = visible;
        stack.getLayer(0)->setParameters(parameters);
        std::ostringstream out;
        stack.save(out);
        writeFile(m_home / name, out.str());
    }
    int script(const std::string& name, const std::string& arguments = "") {
        return run(LIMNEX_RENDER_MODULE, name, LIMNEX_EXAMPLES "/house.json", arguments);
    }
};

// A script of tests/render/scripts, run with the example house: the script checks what the run left.
struct RenderScript {
    const char* name; // the case's name
    const char* script;
    const char* arguments;   // options for the host
    const char* environment; // besides the fixture's
};

void PrintTo(const RenderScript& c, std::ostream* out) {
    *out << c.script;
}

class RenderRuns : public RenderRun, public ::testing::WithParamInterface<RenderScript> {};

TEST_P(RenderRuns, ScriptPasses) {
    const RenderScript& c = GetParam();
    if (*c.environment) m_environment += std::string(" ") + c.environment;
    EXPECT_EQ(0, script(c.script, c.arguments)) << m_output;
}

const RenderScript renderScripts[] = {
    {"ABatchWritesOneSafelyNamedImagePerScene", "batch.rb", "--size 320x240", ""},
    {"AFailedRunOfTheStackIsNoImageAndNoFrame", "render_failures.rb", "--size 320x240", "LIMNEX_RUN_FAILS=1"},
    {"AStoppedRunOfTheStackIsNoImageAndNoFrame", "render_failures.rb", "--size 320x240", ""},
    {"ABatchGivesEachSceneItsOwnFileAndCamera", "batch_names.rb", "--size 320x240", ""},
    {"AFullDiskIsReportedAndLeavesNoPartialFile", "full_disk.rb", "--size 320x240", ""},
    {"ABatchThatCannotStartSaysWhy", "batch_refusals.rb", "--size 320x240", ""},
    {"AnAnimationBecomesAHighProfileVideo", "animation_video.rb", "--size 160x120", ""},
    {"AnAnimationAtFifteenFramesASecondShowsEachImageTwice", "animation_slow.rb", "--size 161x121", ""},
    {"AnAnimationAsSingleImagesReplacesAnEarlierSequence", "animation_images.rb", "--size 160x120", ""},
    {"ACancelledAnimationLeavesAPlayableVideo", "animation_cancel.rb", "--size 160x120", ""},
    {"AnAnimationThatCannotStartSaysWhy", "animation_refusals.rb", "", ""},
    {"TheWindowsCommandsRunABatchAndAnAnimationToTheirEnd", "commands.rb", "--size 161x121", ""},
    {"ARenderApiRequestNeverEndsTheUsersBatchOrAnimation", "render_api_during_runs.rb", "--size 160x120", ""},
    {"AResizeDuringABatchOrAnAnimationFailsThatRun", "resize.rb", "--size 320x240", ""},
    {"ASceneTabClickedDuringABatchOrAnAnimationIsReplacedByTheRunsScene", "scene_pick.rb", "--size 320x240",
     ""},
    {"ASceneTabClickedIsReplacedWhenTheHostTellsOfItLater", "scene_pick.rb",
     "--size 320x240 --notifications deferred", ""},
    {"AnotherModelOrAClosedOneEndsTheRunAsAFailure", "model_gone.rb", "--size 320x240",
     "LIMNEX_EXAMPLES='" LIMNEX_EXAMPLES "'"},
    {"AStalledSiblingIsCancelledAtOnceAndNotWaitedForAgain", "sibling_stall.rb", "--size 320x240 --sibling",
     "LIMNEX_AO_STALL_SECONDS=2"},
    {"BackToTheFirstOfTwoModelsItsWindowPresetAndPictureAreBack", "back_to_model.rb", "--size 320x240", ""},
    {"TheBatchKeepsItsDefaultFolderHoweverItIsSpelled", "default_folder.rb", "--size 320x240", ""},
    {"AVideoWithoutTheMemoryForItsSizeSaysSo", "video_memory.rb", "--size 320x180", ""},
    {"ARunThatMakesNoProgressEndsWithItsReason", "no_progress.rb", "--size 320x240",
     "LIMNEX_NO_PROGRESS_SECONDS=1"},
    {"AStackWithEveryEffectHiddenSaysSo", "hidden.rb", "--size 160x120", ""},
    {"SingleImagesIntoAFolderThatCannotBeMadeSayWhy", "frames_folder.rb", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Scripts, RenderRuns, ::testing::ValuesIn(renderScripts),
                         [](const ::testing::TestParamInfo<RenderScript>& info) { return info.param.name; });

TEST_F(RenderRun, TheTemporariesOfASaveCutShortGoAtTheNextStartAndNothingElse) {
    ASSERT_EQ(0, script("leftovers_write.rb", "--size 320x240")) << m_output;
    EXPECT_EQ(0, script("leftovers_check.rb", "--size 320x240")) << m_output;
}

TEST_F(RenderRun, ACaptureThatRunsOutOfMemorySaysSo) {
    EXPECT_EQ(0, script("capture_memory.rb", "--size 800x600")) << m_output;
}

// The picture fits and the host's drawing buffers do not: still memory, not a fault of the view.
TEST_F(RenderRun, ACaptureWhoseDrawingBuffersRunOutOfMemorySaysSo) {
    m_environment += " LIMNEX_CAPTURE_ROOM_MB=400";
    EXPECT_EQ(0, script("capture_memory.rb", "--size 800x600")) << m_output;
}

} // namespace
