// The layer-stack window in the stand-in host: the real loader and module in real Ruby, the window driven
// from the script through a small extension that presses its tools and answers its dialog.
#include "HostRun.h"

#include "engine/LayerInfo.h"
#include "engine/LayerStack.h"
#include "host/Extension.h"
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

    // The model the script opens keeps a stack with a layer of every type; nothing is processed, as only
    // the window is looked at.
    void withEveryType() {
        registerLayerFamilies();
        limnex::LayerInfo::init();
        limnex::LayerStack stack;
        for (const auto& entry : limnex::LayerInfo::m_layersInfo)
            stack.appendLayer(entry.first);
        ASSERT_GT(stack.getLayerCount(), 20);
        std::ostringstream out;
        stack.save(out);
        const fs::path file = m_home / "every-type.stack";
        writeFile(file, out.str());
        kt::parameter_map_t settings;
        settings["show_welcome"] = false;
        settings["auto_update"] = false;
        writeFile(settingsPath(), encode(settings));
        m_environment = "LIMNEX_STACK_FILE='" + file.string() +
                        "' LIMNEX_WINDOW_DRIVER='" LIMNEX_WINDOW_DRIVER
                        "' LIMNEX_ARTEFACTS='" LIMNEX_ARTEFACTS "'";
    }
};

TEST_F(WindowRun, TheToolShowsTheModelsStackAndTheWindowsEditsReachTheView) {
    withVignette();
    EXPECT_EQ(0, run(LIMNEX_LOADER, "window.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
}

// A screen of 1024 x 700 pixels.
TEST_F(WindowRun, OnASmallScreenTheWindowKeepsInsideAndATallPanelScrolls) {
    withEveryType();
    m_screen = "1024x700x24";
    EXPECT_EQ(0, run(LIMNEX_LOADER, "small-screen.rb", LIMNEX_EXAMPLES "/house.json", "--size 320x240"))
        << m_output;
}

// At scale 2 on a screen twice as large, as at scale 1.
TEST_F(WindowRun, EveryCaptionKeepsToOneLineInTheWindowAsItOpens) {
    withEveryType();
    const std::string environment = m_environment;
    for (const char* scale : {"1", "2"}) {
        m_screen = scale == std::string("1") ? "1920x1200x24" : "3840x2400x24";
        m_environment = environment + " GDK_SCALE=" + scale + " LIMNEX_CAPTURE_SUFFIX=-scale-" + scale;
        EXPECT_EQ(0, run(LIMNEX_LOADER, "captions.rb", LIMNEX_EXAMPLES "/house.json", "--size 320x240"))
            << "at scale " << scale << "\n"
            << m_output;
    }
}

// A screen of 1024 x 700 pixels.
TEST_F(WindowRun, TheWheelScrollsThePanelAndTheListWhereverThePointerIsOverThem) {
    withEveryType();
    m_screen = "1024x700x24";
    EXPECT_EQ(0, run(LIMNEX_LOADER, "wheel.rb", LIMNEX_EXAMPLES "/house.json", "--size 320x240")) << m_output;
}

// At the toolkit's scale 2 the screen is twice as large, so that both scales have the same room.
TEST_F(WindowRun, ThePresetListIsAsTallAsItsRowsAtEitherScale) {
    const struct {
        const char* scale;
        const char* screen;
    } cases[] = {{"1", "1920x1200x24"}, {"2", "3840x2400x24"}};
    kt::parameter_map_t settings;
    settings["show_welcome"] = false;
    settings["auto_update"] = false;
    writeFile(settingsPath(), encode(settings));
    for (const auto& c : cases) {
        m_screen = c.screen;
        m_environment = std::string("GDK_SCALE=") + c.scale +
                        " LIMNEX_WINDOW_DRIVER='" LIMNEX_WINDOW_DRIVER "' LIMNEX_ARTEFACTS='" LIMNEX_ARTEFACTS
                        "' LIMNEX_EXTENSION_DIR='" LIMNEX_EXTENSION_DIR "'";
        EXPECT_EQ(0, run(LIMNEX_LOADER, "preset-dialog.rb", LIMNEX_EXAMPLES "/house.json", "--size 320x240"))
            << "at scale " << c.scale << "\n"
            << m_output;
    }
}

TEST_F(WindowRun, TheDriverCapturesPastTheEdgeAndAnswersNativeDialogsOnScreen) {
    withVignette();
    EXPECT_EQ(0, run(LIMNEX_LOADER, "driver.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
}

// The numbers the script printed on its line that starts with the label.
std::vector<int> printed(const std::string& output, const std::string& label) {
    std::vector<int> numbers;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, label.size(), label) != 0) continue;
        std::istringstream values(line.substr(label.size()));
        for (int n = 0; values >> n;)
            numbers.push_back(n);
        break;
    }
    return numbers;
}

// At scale factor 2 every part of a slider (its size, arrows and thumb) has twice its screen size at 1, as
// the text and the icons around it have.
TEST_F(WindowRun, SlidersHaveTwiceTheirSizeAtScaleTwo) {
    withVignette();
    const std::string environment = m_environment;
    std::vector<int> measured[2];
    for (int scale : {1, 2}) {
        m_environment = environment + " GDK_SCALE=" + std::to_string(scale);
        ASSERT_EQ(0, run(LIMNEX_LOADER, "sliders.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
        measured[scale - 1] = printed(m_output, "slider:");
    }
    // The slider's width and height, then left, top, width and height of each arrow and the thumb.
    ASSERT_EQ(measured[0].size(), 14u);
    ASSERT_EQ(measured[1].size(), 14u);
    std::vector<std::string> what = {"slider width", "slider height"};
    for (const char* part : {"low arrow", "thumb", "high arrow"})
        for (const char* number : {" left", " top", " width", " height"})
            what.push_back(std::string(part) + number);
    for (size_t i = 0; i < what.size(); ++i)
        EXPECT_NEAR(measured[1][i], 2 * measured[0][i], 1) << what[i];
}

// Paths wider than their fields: an image layer's picture deep in folders, and the animation's output file
// in the videos folder of the run's home.
TEST_F(WindowRun, PathFieldsShowTheFileOfALongPath) {
    withVignette();
    m_environment += " LIMNEX_PICTURE='" +
                     (fs::path(LIMNEX_LOADER).parent_path() / "LayerImageImages" / "Canvas.jpg").string() +
                     "'";
    EXPECT_EQ(0, run(LIMNEX_LOADER, "paths.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
}

// Another model made active from a timer while the preset list is open: nothing destroys the window under
// the dialog, and the user's pick is kept for the model it was made in.
TEST_F(WindowRun, AnotherModelWaitsForTheOpenDialog) {
    withVignette();
    EXPECT_EQ(0, run(LIMNEX_LOADER, "model_switch.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
}

TEST_F(WindowRun, ALongLayerNameKeepsEveryRowsIconInSight) {
    withVignette();
    EXPECT_EQ(0, run(LIMNEX_LOADER, "long-name.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
}

// After another extension's requests the live view of every installed preset follows the camera again and
// ends at "Done".
TEST_F(WindowRun, TheLiveViewRunsAgainAfterARequest) {
    m_environment = "LIMNEX_WINDOW_DRIVER='" LIMNEX_WINDOW_DRIVER "' LIMNEX_ARTEFACTS='" LIMNEX_ARTEFACTS
                    "' LIMNEX_EXTENSION_DIR='" LIMNEX_EXTENSION_DIR "'";
    EXPECT_EQ(0, run(LIMNEX_LOADER, "window_live.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
}

// Another extension's render requests while the welcome window, the preset list, an image layer's Browse
// dialog, the colour chooser or the batch's question waits for the user are refused; the user's pick and
// answer are carried out. So are a request and a stop during the print-size run and while its Save image asks
// for the file. The user has not dismissed the welcome window yet. An xdg-open that only notes the folder it
// was given.
TEST_F(WindowRun, RenderRequestsWaitForTheDialogs) {
    fs::remove(settingsPath());
    const fs::path bin = m_home / "bin";
    writeFile(bin / "xdg-open",
              "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + (m_home / "opened").string() + "'\n");
    fs::permissions(bin / "xdg-open", fs::owner_all);
    m_environment = "LIMNEX_WINDOW_DRIVER='" LIMNEX_WINDOW_DRIVER "' LIMNEX_ARTEFACTS='" LIMNEX_ARTEFACTS
                    "' LIMNEX_OPENED='" +
                    (m_home / "opened").string() + "' PATH='" + bin.string() + ":" + std::getenv("PATH") +
                    "' LIMNEX_PICTURE='" +
                    (fs::path(LIMNEX_LOADER).parent_path() / "LayerImageImages" / "Canvas.jpg").string() +
                    "'";
    EXPECT_EQ(0, run(LIMNEX_LOADER, "window_requests.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
}

} // namespace

// Screens of 1024 x 700 and 1366 x 768 pixels, the first at scale 1 in the light theme and at scale 2 (on a
// screen twice as large) in the dark one.
class SmallScreens : public WindowRun {
protected:
    void runOn(const char* screen, const std::string& variables, const char* suffix) {
        withEveryType();
        m_screen = std::string(screen) + "x24";
        m_environment += " LIMNEX_CAPTURE_SUFFIX=-" + std::string(suffix) + " " + variables;
        EXPECT_EQ(0, run(LIMNEX_LOADER, "screens.rb", LIMNEX_EXAMPLES "/house.json", "--size 320x240"))
            << "on " << screen << " " << variables << "\n"
            << m_output;
    }
};

TEST_F(SmallScreens, TheDialogsKeepInsideAndEveryPanelKeepsItsMargin) {
    runOn("1024x700", "GTK_THEME=Adwaita", "1024x700");
    runOn("1366x768", "GTK_THEME=Adwaita", "1366x768");
}

TEST_F(SmallScreens, TheDialogsKeepInsideAtScaleTwoInTheDarkTheme) {
    runOn("2048x1400", "GTK_THEME=Adwaita:dark GDK_SCALE=2", "1024x700-dark-scale-2");
}

// On a screen of 1024 x 700 pixels in the dark theme.
TEST_F(WindowRun, TheKeyboardWorksTheListTheSlidersAndTheDialogs) {
    withEveryType();
    m_screen = "1024x700x24";
    m_environment += " GTK_THEME=Adwaita:dark";
    EXPECT_EQ(0, run(LIMNEX_LOADER, "keys.rb", LIMNEX_EXAMPLES "/house.json", "--size 320x240")) << m_output;
}

// On a screen of 1024 x 700 pixels in the desktop's light and dark themes, and in the dark one at scale 2
// on a screen twice as large.
TEST_F(WindowRun, EveryCaptionStandsOutInTheLightAndTheDarkTheme) {
    withEveryType();
    const std::string environment = m_environment;
    const struct {
        const char* theme;
        const char* variables;
        const char* screen;
    } cases[] = {
        {"light", "GTK_THEME=Adwaita", "1024x700x24"},
        {"dark", "GTK_THEME=Adwaita:dark", "1024x700x24"},
        {"dark", "GTK_THEME=Adwaita:dark GDK_SCALE=2 LIMNEX_CAPTURE_SUFFIX=-scale-2", "2048x1400x24"}};
    for (const auto& c : cases) {
        m_screen = c.screen;
        m_environment = environment + " LIMNEX_THEME=" + c.theme + " " + c.variables;
        EXPECT_EQ(0, run(LIMNEX_LOADER, "contrast.rb", LIMNEX_EXAMPLES "/house.json", "--size 320x240"))
            << c.theme << " " << c.variables << "\n"
            << m_output;
    }
}

// On a screen of 1024 x 700 pixels in the desktop's light and dark themes.
TEST_F(WindowRun, TheEffectsListMarksTheFocusInTheLightAndTheDarkTheme) {
    withEveryType();
    const std::string environment = m_environment;
    for (const char* theme : {"light", "dark"}) {
        m_screen = "1024x700x24";
        m_environment = environment + " LIMNEX_THEME=" + theme + " GTK_THEME=Adwaita" +
                        (theme == std::string("dark") ? ":dark" : "");
        EXPECT_EQ(0, run(LIMNEX_LOADER, "list_focus.rb", LIMNEX_EXAMPLES "/house.json", "--size 320x240"))
            << theme << "\n"
            << m_output;
    }
}
