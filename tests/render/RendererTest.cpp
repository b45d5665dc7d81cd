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
        const fs::path bin = m_home / "bin";
        writeFile(bin / "xdg-open",
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + (m_home / "opened").string() + "'\n");
        fs::permissions(bin / "xdg-open", fs::owner_all);
        m_environment = "LIMNEX_STACK_FILE='" + (m_home / "invert.stack").string() +
                        "' LIMNEX_STACK_FILE_2='" + (m_home / "sketch.stack").string() +
                        "' LIMNEX_FAILING_STACK_FILE='" + (m_home / "failing.stack").string() +
                        "' LIMNEX_HIDDEN_STACK_FILE='" + (m_home / "hidden.stack").string() +
                        "' LIMNEX_OPENED='" + (m_home / "opened").string() + "' PATH='" + bin.string() + ":" +
                        std::getenv("PATH") + "'";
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

TEST_F(RenderRun, ABatchWritesOneSafelyNamedImagePerScene) {
    EXPECT_EQ(0, script("batch.rb", "--size 320x240")) << m_output;
}

TEST_F(RenderRun, AFailedRunOfTheStackIsNoImageAndNoFrame) {
    m_environment += " LIMNEX_RUN_FAILS=1";
    EXPECT_EQ(0, script("render_failures.rb", "--size 320x240")) << m_output;
}

TEST_F(RenderRun, AStoppedRunOfTheStackIsNoImageAndNoFrame) {
    EXPECT_EQ(0, script("render_failures.rb", "--size 320x240")) << m_output;
}

TEST_F(RenderRun, ABatchGivesEachSceneItsOwnFileAndCamera) {
    EXPECT_EQ(0, script("batch_names.rb", "--size 320x240")) << m_output;
}

TEST_F(RenderRun, AFullDiskIsReportedAndLeavesNoPartialFile) {
    EXPECT_EQ(0, script("full_disk.rb", "--size 320x240")) << m_output;
}

TEST_F(RenderRun, ABatchThatCannotStartSaysWhy) {
    EXPECT_EQ(0, script("batch_refusals.rb", "--size 320x240")) << m_output;
}

TEST_F(RenderRun, AnAnimationBecomesAHighProfileVideo) {
    EXPECT_EQ(0, script("animation_video.rb", "--size 160x120")) << m_output;
}

TEST_F(RenderRun, AnAnimationAtFifteenFramesASecondShowsEachImageTwice) {
    EXPECT_EQ(0, script("animation_slow.rb", "--size 161x121")) << m_output;
}

TEST_F(RenderRun, AnAnimationAsSingleImagesReplacesAnEarlierSequence) {
    EXPECT_EQ(0, script("animation_images.rb", "--size 160x120")) << m_output;
}

TEST_F(RenderRun, ACancelledAnimationLeavesAPlayableVideo) {
    EXPECT_EQ(0, script("animation_cancel.rb", "--size 160x120")) << m_output;
}

TEST_F(RenderRun, AnAnimationThatCannotStartSaysWhy) {
    EXPECT_EQ(0, script("animation_refusals.rb")) << m_output;
}

TEST_F(RenderRun, TheWindowsCommandsRunABatchAndAnAnimationToTheirEnd) {
    EXPECT_EQ(0, script("commands.rb", "--size 161x121")) << m_output;
}

TEST_F(RenderRun, ARenderApiRequestNeverEndsTheUsersBatchOrAnimation) {
    EXPECT_EQ(0, script("render_api_during_runs.rb", "--size 160x120")) << m_output;
}

TEST_F(RenderRun, AResizeDuringABatchOrAnAnimationFailsThatRun) {
    EXPECT_EQ(0, script("resize.rb", "--size 320x240")) << m_output;
}

TEST_F(RenderRun, AStackWithEveryEffectHiddenSaysSo) {
    EXPECT_EQ(0, script("hidden.rb", "--size 160x120")) << m_output;
}

TEST_F(RenderRun, SingleImagesIntoAFolderThatCannotBeMadeSayWhy) {
    EXPECT_EQ(0, script("frames_folder.rb")) << m_output;
}

} // namespace
