// The image-source layers in the stand-in host, through the real module and its loader: stacks written
// here, the host's side (scenes, styles, the ambient-occlusion sibling) driven and checked by the scripts.
#include "HostRun.h"

#include "engine/LayerStack.h"
#include "layers/sketch/LayerSketch.h"
#include "layers/sources/SourceLayers.h"
#include "layers/sources/ao_render_settings.h"
#include "params/MathTypes.h"

#include <boost/any.hpp>

#include <wx/image.h>

#include <map>
#include <vector>

namespace {

using Parameters = std::map<std::string, boost::any>;

// The values sit in boost::any, which keeps the exact type it was given and hands it back only for
// that type. This is why the specs below write 0.5f and not 0.5, and std::string("Colored") and
// not a bare literal, which would be stored as a char pointer.
struct LayerSpec {
    int type;
    Parameters parameters;
};

// The static local runs the lambda on the first call only, so each projectBytes call can ask for
// registration without registering the layers twice in one process.
bool registerLayers() {
    static const bool done = [] {
        limnex::init_render_settings();
        limnex::registerSourceLayers();
        limnex::registerSketchLayer();
        return true;
    }();
    return done;
}

// The project stream of the layers, bottom first.
std::string projectBytes(const std::vector<LayerSpec>& layers) {
    // appendLayer looks up layers by type number, so registration has to come before the first
    // append.
    registerLayers();
    limnex::LayerStack stack;
    for (const LayerSpec& spec : layers) {
        boost::shared_ptr<limnex::Layer> layer = stack.appendLayer(spec.type);
        EXPECT_TRUE(layer) << spec.type;
        // ASSERT_TRUE cannot be used in a function that returns a value, so the failed expectation
        // is recorded and the missing layer skipped before it is dereferenced.
        if (!layer) continue;
        // Starts from the parameters the new layer already has and lays the spec over them. A spec
        // naming only "opacity" therefore leaves the layer's other values as they were.
        kt::parameter_map_t parameters = layer->getParameters();
        for (const auto& [key, value] : spec.parameters)
            parameters[key] = value;
        stack.setLayerParameters(layer->getId(), parameters);
    }
    std::ostringstream out;
    stack.save(out);
    return out.str();
}

// Tests first write their stacks with addStack, which also extends m_environment, and then start
// the host with runScript. A stack or variable added after the run would not reach the script.
class SourcesRun : public HostRun {
protected:
    // A user who dismissed the welcome window long ago: applyEffect goes straight to the tool.
    void SetUp() override {
        HostRun::SetUp();
        writeSettings(true);
    }
    void writeSettings(bool purgeStyles) {
        kt::parameter_map_t settings;
        settings["show_welcome"] = false;
        settings["purge_styles"] = purgeStyles;
        writeFile(settingsPath(), encode(settings));
    }
    // Hands the script a stack under LIMNEX_STACK_<NAME>.
    void addStack(const std::string& name, const std::vector<LayerSpec>& layers) {
        // The name becomes both the file name and the end of the variable's name, so it must be
        // unique within a test and valid in an environment variable: "AO" gives AO.stack and
        // LIMNEX_STACK_AO.
        const fs::path file = m_home / (name + ".stack");
        writeFile(file, projectBytes(layers));
        // Appends, so that one run can receive several stacks. The leading space separates the
        // entries, and the quotes keep a path with spaces in one piece.
        m_environment += " LIMNEX_STACK_" + name + "='" + file.string() + "'";
    }
    int runScript(const std::string& script, const std::string& options = "") {
        // The space after the size separates it from the options, for example "--size 160x120
        // --sibling".
        return run(LIMNEX_LOADER, script, LIMNEX_EXAMPLES "/house.json", "--size 160x120 " + options);
    }
};

// Takes the map by value, so the caller's map stays unchanged. A "name" already in it is replaced.
Parameters named(const std::string& name, Parameters parameters = {}) {
    parameters["name"] = name;
    return parameters;
}

TEST_F(SourcesRun, TheSceneAndTransitionLayersShowOtherScenesAndGiveTheUsersSceneBack) {
    Parameters scene = named("Scene", {{"scene", 2}, {"opacity", 0.5f}});
    addStack("SCENE", {{12, scene}});
    Parameters transition = named("Transition", {{"scene_1", 2},
                                                 {"scene_2", 3},
                                                 {"steps", 4},
                                                 {"transition_start_opacity", 0.2f},
                                                 {"transition_end_opacity", 0.5f}});
    addStack("TRANSITION", {{13, transition}});
    EXPECT_EQ(0, runScript("scenes.rb")) << m_output;
}

TEST_F(SourcesRun, TheStyleLayerCapturesInItsStyleAndRestoresOrKeepsTheUsers) {
    const std::string night = "/Default Styles/Night.style";
    addStack("STYLE", {{14, named("Style", {{"default_style", night},
                                            {"opacity", 1.0f},
                                            {"guides", true},
                                            {"axes", true},
                                            {"shadows", true},
                                            {"display_section_planes", true}})}});
    // Same style as STYLE but with keep_after set, so one script run covers both the restoring and
    // the keeping layer.
    addStack("KEEP", {{14, named("Style", {{"default_style", night}, {"keep_after", true}})}});
    // A project naming a file outside the host's styles folder, which is there and is a style file.
    const fs::path styles = fs::path(LIMNEX_HOSTSIM_APP) / "Styles";
    const fs::path outside = m_home / "Outside.style";
    writeFile(outside, "{\"name\": \"Outside\"}");
    // The path climbs out of the styles folder. With styles in /a/app/Styles and the file in
    // /a/home, it becomes "/../../home/Outside.style".
    const std::string escape = "/" + fs::relative(outside, styles).generic_string();
    // Without a ".." the path would stay inside the styles folder and the case would prove
    // nothing.
    ASSERT_NE(std::string::npos, escape.find("..")) << escape;
    addStack("OUTSIDE", {{14, named("Style", {{"default_style", escape}})}});
    EXPECT_EQ(0, runScript("styles.rb")) << m_output;
}

TEST_F(SourcesRun, TheLayersFindTheInstalledStylesAndPicturesByTheirBareNames) {
    // Here the style is given as a wide string without a folder, unlike the "/Default Styles/..."
    // path in default_style.
    addStack("STYLE", {{14, named("Style", {{"style_file_name", std::wstring(L"Blueprint Lines.style")},
                                            {"opacity", 1.0f}})}});
    addStack("PICTURE",
             {{11, named("Picture", {{"file_name", std::wstring(L"Kraft paper.jpg")}, {"opacity", 1.0f}})}});
    m_environment += " LIMNEX_EXTENSION='" LIMNEX_BUILD_DIR "/extension'";
    EXPECT_EQ(0, runScript("installed.rb")) << m_output;
}

TEST_F(SourcesRun, PurgeStylesDropsTheStyleALayerAddedWhenTheRunEnds) {
    writeSettings(true);
    addStack("STYLE",
             {{14, named("Style", {{"default_style", std::string("/Default Styles/Night.style")}})}});
    // The styles script also serves the restore-or-keep test. Here it gets only the STYLE stack,
    // along with this variable.
    m_environment += " LIMNEX_PURGE_STYLES=1";
    EXPECT_EQ(0, runScript("styles.rb")) << m_output;
}

TEST_F(SourcesRun, TheAmbientOcclusionLayerAsksTheSiblingAndFailsCleanly) {
    addStack("AO", {{20, named("Ambient", {{"opacity", 1.0f},
                                           {"render_mode", std::string("Colored")},
                                           {"quality", std::string("Medium (64 spp)")},
                                           {"gain", 1.5f},
                                           {"occlusion_distance", 50.0f},
                                           {"lens_radius", 0.25f},
                                           {"bump_scale", 2.0f},
                                           {"background_color", kt::math::vec4<float>(1, 0.5f, 0.25f, 1)},
                                           {"shadow_enabled", false},
                                           {"shadow_contrast", 0.5f},
                                           {"shadow_softness", 0.25f},
                                           {"ao_opacity", 0.75f},
                                           {"cuts_enabled", false}})}});
    m_environment += " LIMNEX_AO_STALL_SECONDS=2";
    EXPECT_EQ(0, runScript("ambient.rb", "--sibling")) << m_output;
}

// The end reported from inside the request completes the run on the next step: nothing waits for a report
// that will not come, so even a stall bound of 0.2 s is never reached.
TEST_F(SourcesRun, TheAmbientOcclusionLayerTakesAnEndReportedInsideTheRequest) {
    addStack("AO", {{20, named("Ambient", {{"opacity", 1.0f}})}});
    m_environment += " LIMNEX_AO_STALL_SECONDS=0.2";
    EXPECT_EQ(0, runScript("ambient_early.rb", "--sibling")) << m_output;
}

// The main command renders a stack with the sibling's shading under a sketch; the picture is kept.
TEST_F(SourcesRun, TheRenderCommandDrawsASketchOverTheSiblingsShading) {
    const fs::path artifacts(LIMNEX_SOURCES_ARTIFACTS);
    fs::create_directories(artifacts);
    const Parameters ao =
        named("Ambient", {{"occlusion_distance", 20.0f}, {"blend_mode", std::string("multiply")}});
    // Bottom first: the shading is layer 20 and the sketch, 25, is drawn over it. The second
    // project holds the same sketch alone, as the reference for the comparison.
    writeFile(m_home / "ao-sketch.lmx", projectBytes({{20, ao}, {25, named("Sketch")}}));
    writeFile(m_home / "sketch.lmx", projectBytes({{25, named("Sketch")}}));
    auto render = [&](const std::string& project, const fs::path& output, const std::string& extra) {
        std::ostringstream command;
        // Builds its own command line because this test starts LIMNEX_RENDER, not the loader
        // behind runScript. Error output joins standard output, so that a failure message shows
        // both.
        command << "env HOME='" << m_home.string() << "' LIMNEX_BUILD_DIR='" << LIMNEX_BUILD_DIR
                << "' LIMNEX_TELEMETRY_HOST= '" << LIMNEX_RENDER << "' --no-build " << extra << " --preset '"
                << (m_home / project).string() << "' --output '" << output.string()
                << "' --size 480x270 2>&1";
        FILE* pipe = popen(command.str().c_str(), "r");
        std::string text;
        char buffer[4096];
        // Reads to the end before pclose; otherwise a child with much output could block on a full
        // pipe while this process waits for it.
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        return std::make_pair(pclose(pipe), text);
    };
    const fs::path shaded = artifacts / "ao-under-sketch.png";
    const fs::path plain = artifacts / "sketch-alone.png";
    // The artifacts folder outlives the test, so an earlier picture is removed lest it pass for
    // this run's result.
    fs::remove(shaded);
    auto [status, text] = render("ao-sketch.lmx", shaded, "--sibling");
    ASSERT_EQ(0, status) << text;
    EXPECT_NE(std::string::npos, text.find("Wrote " + shaded.string())) << text;
    std::tie(status, text) = render("sketch.lmx", plain, "");
    ASSERT_EQ(0, status) << text;
    // The shading darkens the picture where the sketch alone leaves it light.
    wxImage::AddHandler(new wxPNGHandler);
    wxImage withShading(shaded.string(), wxBITMAP_TYPE_PNG), alone(plain.string(), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(withShading.IsOk() && alone.IsOk());
    // The loop below walks both buffers with one index, so different sizes must stop the test
    // here.
    ASSERT_EQ(alone.GetSize(), withShading.GetSize());
    EXPECT_EQ(wxSize(480, 270), withShading.GetSize());
    // wxImage keeps three bytes a pixel, with any alpha held apart: 480 x 270 x 3 = 388800 bytes.
    const size_t bytes = size_t(alone.GetWidth()) * size_t(alone.GetHeight()) * 3;
    double sumAlone = 0, sumShaded = 0;
    for (size_t i = 0; i < bytes; ++i) {
        sumAlone += alone.GetData()[i];
        sumShaded += withShading.GetData()[i];
    }
    // The strokes fall differently over another picture; on the whole the shading darkens.
    EXPECT_GT((sumAlone - sumShaded) / double(bytes), 3.0) << "mean darkening";
}

} // namespace
