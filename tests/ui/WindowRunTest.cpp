// The layer-stack window in the stand-in host: the real loader and module in real Ruby, the window driven
// from the script through a small extension that presses its tools and answers its dialog.
#include "HostRun.h"

#include "engine/LayerStack.h"
#include "layers/filters/FilterLayers.h"
#include "layers/filters/LayerVignette.h"

namespace {

class WindowRun : public HostRun {
protected:
    void SetUp() override {
        HostRun::SetUp();
        skipWelcome();
    }

    // The model the script opens keeps a stack of a vignette.
    void withVignette() {
        limnex::registerFilterLayers();
        limnex::LayerStack stack;
        ASSERT_TRUE(stack.appendLayer(limnex::LayerVignette::kType));
        std::ostringstream out;
        stack.save(out);
        const fs::path file = m_home / "vignette.stack";
        writeFile(file, out.str());
        m_environment = "LIMNEX_STACK_FILE='" + file.string() +
                        "' LIMNEX_WINDOW_DRIVER='" LIMNEX_WINDOW_DRIVER
                        "' LIMNEX_ARTEFACTS='" LIMNEX_ARTEFACTS "'";
    }
};

TEST_F(WindowRun, TheToolShowsTheModelsStackAndTheWindowsEditsReachTheView) {
    withVignette();
    EXPECT_EQ(0, run(LIMNEX_LOADER, "window.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
}

TEST_F(WindowRun, TheDriverCapturesPastTheEdgeAndAnswersNativeDialogsOnScreen) {
    withVignette();
    EXPECT_EQ(0, run(LIMNEX_LOADER, "driver.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
}

} // namespace
