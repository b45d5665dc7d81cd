// The ambient-occlusion layer against a stand-in of the sibling: the request it sends, how it follows the
// reported progress, what it reads and blends, and every way a render fails.
#include "FakeHost.h"
#include "SourceTestSupport.h"

#include "layers/sources/LayerImageUmbrant.h"
#include "layers/sources/UmbrantBridge.h"
#include "layers/sources/ao_render_settings.h"
#include "params/DescriptorLookup.h"
#include "params/MathTypes.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <wx/image.h>

#include <cmath>
#include <functional>

using namespace limnex;
using namespace sourcetest;
namespace fs = boost::filesystem;

namespace {

// The tables are filled once, as start-up does.
bool fillTables() {
    // The comma expression calls init_render_settings and yields true. As the initialiser of a
    // static local it runs on the first call only, so the SetUp of later tests does not fill the
    // tables again.
    static const bool filled = (init_render_settings(), true);
    return filled;
}

// Plays the other extension and records what the layer asks of it. Clearing registered makes the
// name, the module and its methods disappear together, while clearing hasPresets takes away
// getPresets alone.
class FakeSibling : public UmbrantBridge {
public:
    bool registered = true;
    bool hasPresets = true;
    std::vector<std::string> presets;
    // Returned for each request until a test changes it.
    Answer answer = Accepted;
    int initializeCalls = 0;
    // Runs inside renderFrameStart, as a sibling that reports before it answers.
    std::function<void(const std::string& path, int rendererId)> duringStart;
    // These three lists grow together, so entry n of each belongs to the same request, and back()
    // is the latest one.
    std::vector<std::string> paths;
    std::vector<UmbrantRequest> requests;
    std::vector<int> ids;

    bool isRegistered(const std::string& name) override { return registered && name == "Umbrant"; }
    bool moduleDefined(const std::string& module) override { return registered && module == "Umbrant"; }
    bool respondsTo(const std::string& module, const std::string& method) override {
        // The answer depends on moduleDefined, so an unregistered sibling responds to nothing,
        // whatever hasPresets says.
        return moduleDefined(module) && (method == "initializeAPI" || (method == "getPresets" && hasPresets));
    }
    void initializeAPI(const std::string&) override { ++initializeCalls; }
    bool getPresets(const std::string&, std::vector<std::string>& out) override {
        out = presets;
        return true;
    }
    Answer renderFrameStart(const std::string&, const std::string& path, const UmbrantRequest& request,
                            int rendererId) override {
        // The request is recorded before the hook runs and before the answer is given. Refused
        // requests are therefore counted too, and a hook can already find its own id in the list.
        paths.push_back(path);
        requests.push_back(request);
        ids.push_back(rendererId);
        if (duringStart) duringStart(path, rendererId);
        return answer;
    }
};

// The request as text, one "key=value" an entry, in order.
std::vector<std::string> describe(const UmbrantRequest& request) {
    std::vector<std::string> out;
    for (const auto& [key, v] : request) {
        std::ostringstream text;
        text << key << "=";
        switch (v.kind) {
        case UmbrantValue::Integer:
            text << v.integer;
            break;
        case UmbrantValue::Float:
            // A stream prints six significant digits by default, so 1000000.0f appears as
            // "1e+06f". The trailing f tells a float from an integer of the same value: "gain=1f"
            // against "render_mode=1".
            text << v.real << "f";
            break;
        case UmbrantValue::String:
            text << '"' << v.text << '"';
            break;
        case UmbrantValue::Integers:
            text << "[" << v.integers[0] << "," << v.integers[1] << "]";
            break;
        case UmbrantValue::Floats:
            text << "[" << v.reals[0] << "," << v.reals[1] << "," << v.reals[2] << "f]";
            break;
        }
        out.push_back(text.str());
    }
    return out;
}

// Pictures are read by their content, whatever the name's extension says.
void writePicture(const std::string& path, int width, int height, unsigned char grey) {
    wxImage picture(width, height);
    // wxImage keeps three bytes a pixel in one block, so a single fill sets red, green and blue to
    // the same grey.
    std::memset(picture.GetData(), grey, size_t(width) * size_t(height) * 3);
    // The type is given outright, so a path ending in ".bmp" still receives PNG data. A failed
    // assertion here leaves this helper only; the calling test goes on.
    ASSERT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
}

} // namespace

class UmbrantLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // wxWidgets can write and read PNG only once its handler is registered.
        wxInitAllImageHandlers();
        ASSERT_TRUE(fillTables());
        // The bridge, the stall limit and the clock are shared by all layers rather than held by
        // one, which is why TearDown puts them back.
        setUmbrantBridge(sibling);
        LayerImageUmbrant::setStallSeconds(60.0);
        // The lambda reads a member of this fixture, so the clock has to be replaced before the
        // fixture is destroyed.
        LayerImageUmbrant::setClock([this] { return seconds; });
        layer.reset(new LayerImageUmbrant(1));
        // At full opacity a blended pixel equals the rendered one, so tests can compare it
        // directly with the grey they wrote. This is the blend opacity of the layer, not the
        // "ao_opacity" sent to the sibling.
        setParameter(*layer, "opacity", 1.0f);
    }
    void TearDown() override {
        // The layer goes first, while the bridge and the clock it was built with are still in
        // place.
        layer.reset();
        setUmbrantBridge(boost::shared_ptr<UmbrantBridge>());
        LayerImageUmbrant::setStallSeconds(60.0);
        LayerImageUmbrant::setClock({});
    }
    int step(int pass, int& steps) { return layer->process(image, pass, steps); }
    // Sends the report to whichever layer is registered under the latest id. Call it only while
    // that render is running: getLayer gives null for an id that has been dropped, and the result
    // is used unchecked.
    void report(float progress) {
        LayerImageUmbrant::getLayer(sibling->ids.back())->progressCallback(progress, sibling->ids.back());
    }

    // The layer's clock, which only the test moves on.
    double seconds = 1000.0;
    InstalledHost h;
    // The test keeps its own pointer to the object it hands to setUmbrantBridge, so it can change
    // answers and read requests between steps.
    boost::shared_ptr<FakeSibling> sibling = boost::make_shared<FakeSibling>();
    std::unique_ptr<LayerImageUmbrant> layer;
    boost::shared_ptr<Image> image = solid(6, 4, 3, 200);
};

TEST_F(UmbrantLayer, TheRenderSettingsTablesHoldTheirRowsInOrder) {
    // The sizes are asserted first because the lines below index into the tables.
    ASSERT_EQ(g_render_modes.size(), 2u);
    ASSERT_EQ(g_qualities.size(), 6u);
    EXPECT_EQ(g_render_modes[1].key, "Colored");
    EXPECT_EQ(g_qualities[5].key, "Custom");
    // The row index is also the number sent as "quality", so the order of the rows matters. A
    // label that is not in the table gives -1.
    EXPECT_EQ(findRenderSetting(g_qualities, "Medium (64 spp)"), 2);
    EXPECT_EQ(findRenderSetting(g_qualities, "Ultra"), -1);
}

TEST_F(UmbrantLayer, ANewLayerHoldsTheDefaultsAndThePresetsOfTheSibling) {
    const kt::parameter_map_t& p = layer->getParameters();
    EXPECT_EQ(boost::any_cast<std::string>(p.at("preset")), "none");
    EXPECT_EQ(boost::any_cast<std::string>(p.at("render_mode")), "ambient_occlusion_default");
    EXPECT_EQ(boost::any_cast<std::string>(p.at("quality")), "Very Low (4 spp)");
    EXPECT_EQ(boost::any_cast<float>(p.at("occlusion_distance")), 1000000.0f);
    EXPECT_EQ(boost::any_cast<float>(p.at("shadow_contrast")), 0.3f);
    EXPECT_TRUE(boost::any_cast<bool>(p.at("cuts_enabled")));
    // The presets change after the layer was built, so this also checks that the descriptors
    // follow the sibling at the time they are asked for. A path is labelled by its file name
    // without folder or extension and keeps the full path as its value; "None" comes first.
    sibling->presets = {"/presets/ao/Soft.aop", "Bare"};
    auto& list = layer->getParameterDescriptors();
    const auto& choices = boost::any_cast<const std::vector<std::pair<std::string, std::string>>&>(
        list[size_t(kt::getDescriptorByBind("preset", list))].at("choices"));
    EXPECT_EQ(choices, (std::vector<std::pair<std::string, std::string>>{
                           {"None", "none"}, {"Soft", "/presets/ao/Soft.aop"}, {"Bare", "Bare"}}));
    sibling->registered = false;
    typedef std::vector<std::pair<std::string, std::string>> Choices;
    auto& without = layer->getParameterDescriptors();
    const Choices& none = boost::any_cast<const Choices&>(
        without[size_t(kt::getDescriptorByBind("preset", without))].at("choices"));
    // Just the "None" entry is left.
    EXPECT_EQ(none.size(), 1u);
}

TEST_F(UmbrantLayer, WithoutTheSiblingEveryRunFailsAtOnce) {
    sibling->registered = false;
    int steps = 0;
    EXPECT_EQ(step(0, steps), LayerFailed);
    EXPECT_EQ(layer->m_errorMessage, "Umbrant not installed");
    // The run fails before renderFrameStart is called, and no renderer id stays behind in the map.
    EXPECT_TRUE(sibling->requests.empty());
    EXPECT_TRUE(LayerImageUmbrant::m_renderersMap.empty());
}

TEST_F(UmbrantLayer, WithoutAPresetEveryRenderSettingIsSentInOrder) {
    // This is the full label of a mode, and it has to reach the sibling as row 1. The quality
    // label below is row 3.
    setParameter(*layer, "render_mode", std::string("Ambient Occlusion (Colored)"));
    setParameter(*layer, "quality", std::string("High (256 spp)"));
    // The fourth component, alpha, is not sent: the request carries three floats.
    setParameter(*layer, "background_color", kt::math::vec4<float>(0.5f, 0.25f, 1.0f, 1.0f));
    setParameter(*layer, "shadow_enabled", false);
    int steps = 0;
    ASSERT_EQ(step(0, steps), LayerAgain) << layer->m_errorMessage;
    EXPECT_EQ(steps, 1);
    ASSERT_EQ(sibling->requests.size(), 1u);
    // Names and order are both compared. The "opacity" entry comes from "ao_opacity", and
    // "render_mode" is present because a mode other than the default was chosen.
    EXPECT_EQ(describe(sibling->requests[0]),
              (std::vector<std::string>{"resolution=[6,4]", "render_mode=1", "occlusion_distance=1e+06f",
                                        "lens_radius=0f", "bump_scale=1f", "background_color=[0.5,0.25,1f]",
                                        "quality=3", "shadow_enabled=0", "shadow_contrast=0.3f",
                                        "shadow_softness=0f", "opacity=1f", "gain=1f", "cuts_enabled=1"}));
    EXPECT_EQ(fs::path(sibling->paths[0]).extension(), ".bmp");
    // The layer has already created the file when the request goes out, so the existence of the
    // file alone does not show that a picture is ready.
    EXPECT_TRUE(fs::exists(sibling->paths[0]));
}

// Values from an edited file reach the sibling within their ranges; NaN lands on the minimum.
TEST_F(UmbrantLayer, SettingsOutsideTheirRangesAreSentAtTheNearerEnd) {
    // With no preset chosen the override adds nothing to the request. "render_mode" is missing
    // from the expected list because the layer still holds the default mode, which is not sent.
    setParameter(*layer, "override_preset_parameters", true);
    setParameter(*layer, "occlusion_distance", -5.0f);
    setParameter(*layer, "lens_radius", 1e30f);
    setParameter(*layer, "bump_scale", std::nanf(""));
    setParameter(*layer, "shadow_contrast", 7.0f);
    setParameter(*layer, "shadow_softness", -1.0f);
    setParameter(*layer, "ao_opacity", 2.0f);
    // The lower end for gain is 0.1, not 0, so zero is raised. At the other end a lens radius of
    // 1e30 comes down to 10.
    setParameter(*layer, "gain", 0.0f);
    int steps = 0;
    ASSERT_EQ(step(0, steps), LayerAgain) << layer->m_errorMessage;
    ASSERT_EQ(sibling->requests.size(), 1u);
    EXPECT_EQ(describe(sibling->requests[0]),
              (std::vector<std::string>{"resolution=[6,4]", "occlusion_distance=0f", "lens_radius=10f",
                                        "bump_scale=0f", "background_color=[1,1,1f]", "quality=0",
                                        "shadow_enabled=1", "shadow_contrast=1f", "shadow_softness=0f",
                                        "opacity=1f", "gain=0.1f", "cuts_enabled=1"}));
}

// A mode may be stored by its label or by its short key. An unknown quality such as "Ultra" falls
// back to row 0, and the default mode leaves "render_mode" out of the request.
TEST_F(UmbrantLayer, StoredModesAndQualitiesMapToTheirRows) {
    const struct {
        const char* mode;
        const char* quality;
        std::string sentMode;
        std::string sentQuality;
    } cases[] = {{"Ambient Occlusion", "Custom", "render_mode=0", "quality=5"},
                 {"Colored", "Ultra", "render_mode=1", "quality=0"},
                 {"ambient_occlusion_default", "Low (16 spp)", "", "quality=1"}};
    for (const auto& c : cases) {
        // A new layer for each case keeps the settings of one row from carrying over into the
        // next.
        LayerImageUmbrant l(2);
        setParameter(l, "render_mode", std::string(c.mode));
        setParameter(l, "quality", std::string(c.quality));
        boost::shared_ptr<Image> below = solid(6, 4, 3, 0);
        int steps = 0;
        ASSERT_EQ(l.process(below, 0, steps), LayerAgain) << l.m_errorMessage;
        const std::vector<std::string> sent = describe(sibling->requests.back());
        EXPECT_EQ(std::count(sent.begin(), sent.end(), c.sentMode), c.sentMode.empty() ? 0 : 1) << c.mode;
        // Counting by prefix catches a mode sent with any number. The exact comparison above could
        // not, because for the default mode it looks for an empty string.
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                                [](const std::string& s) { return s.rfind("render_mode", 0) == 0; }),
                  c.sentMode.empty() ? 0 : 1);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), c.sentQuality), 1) << c.quality;
    }
}

TEST_F(UmbrantLayer, APresetSendsOnlyItsNameUnlessTheSettingsOverrideIt) {
    setParameter(*layer, "preset", std::string("/presets/Soft.aop"));
    int steps = 0;
    ASSERT_EQ(step(0, steps), LayerAgain);
    EXPECT_EQ(describe(sibling->requests.back()),
              (std::vector<std::string>{"resolution=[6,4]", "preset=\"/presets/Soft.aop\""}));
    setParameter(*layer, "override_preset_parameters", true);
    ASSERT_EQ(step(0, steps), LayerAgain);
    // Thirteen entries are the preset and the twelve settings sent when the mode is the default,
    // as in the range test above.
    EXPECT_EQ(describe(sibling->requests.back()).size(), 13u);
    // The sibling is still installed but no longer answers to getPresets, so a layer with a preset
    // fails before asking for a render. The count of requests stays at two.
    sibling->hasPresets = false;
    EXPECT_EQ(step(0, steps), LayerFailed);
    EXPECT_EQ(layer->m_errorMessage, "Umbrant 2.0 or higher is required to use presets");
    EXPECT_EQ(sibling->requests.size(), 2u);
}

// All four combinations are tried: depth_as_mask alone gives ".png", and setting invert_mask as
// well brings back ".bmp".
TEST_F(UmbrantLayer, OnlyTheDepthMaskUninvertedAsksForAPng) {
    const struct {
        bool depth, invert;
        const char* extension;
    } cases[] = {{true, false, ".png"}, {false, false, ".bmp"}, {true, true, ".bmp"}, {false, true, ".bmp"}};
    for (const auto& c : cases) {
        setParameter(*layer, "depth_as_mask", c.depth);
        setParameter(*layer, "invert_mask", c.invert);
        int steps = 0;
        ASSERT_EQ(step(0, steps), LayerAgain);
        EXPECT_EQ(fs::path(sibling->paths.back()).extension().string(), c.extension);
    }
}

TEST_F(UmbrantLayer, ProgressIsPassedOnAndTheFinishedImageBlendedAndRemoved) {
    int steps = 0;
    ASSERT_EQ(step(0, steps), LayerAgain);
    const std::string path = sibling->paths[0];
    EXPECT_TRUE(layer->waitingForRender());
    // Progress counts in thirtieths, so 0.5 stands at step 15. Each run returns what was gained
    // since the run before: 15, then 0 without a new report, then the last 15, which together make
    // the 30 required steps.
    report(0.5f);
    EXPECT_EQ(step(1, steps), LayerAgain);
    EXPECT_EQ(steps, 15);
    EXPECT_EQ(step(2, steps), LayerAgain);
    EXPECT_EQ(steps, 0);
    // The picture has to be on disk before the final report, because the next run reads it.
    writePicture(path, 6, 4, 40);
    report(1.0f);
    EXPECT_EQ(step(3, steps), LayerDone) << layer->m_errorMessage;
    EXPECT_EQ(steps, 15);
    EXPECT_EQ(rgbAt(*image, 5, 3), (std::array<int, 3>{40, 40, 40}));
    // The layer deletes the file once it has read it.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(layer->waitingForRender());
    EXPECT_EQ(layer->getRequiredSteps(), 30);
    // A report for the finished render changes nothing.
    EXPECT_FALSE(layer->progressCallback(0.2f, sibling->ids[0]));
}

// A sibling may report from inside the request, even the end: the report stands.
TEST_F(UmbrantLayer, AReportMadeInsideTheRequestStands) {
    // getLayer must find the layer while renderFrameStart is still running, so the layer has to
    // register its id before it sends the request. If the id were registered afterwards, this hook
    // would dereference null.
    sibling->duringStart = [](const std::string& path, int id) {
        writePicture(path, 6, 4, 40);
        EXPECT_TRUE(LayerImageUmbrant::getLayer(id)->progressCallback(1.0f, id));
    };
    int steps = 0;
    // The first run still asks for another although the render has already ended. The picture is
    // read and blended by the second run, which returns all 30 steps at once.
    ASSERT_EQ(step(0, steps), LayerAgain) << layer->m_errorMessage;
    EXPECT_EQ(step(1, steps), LayerDone) << layer->m_errorMessage;
    EXPECT_EQ(steps, 30);
    EXPECT_EQ(rgbAt(*image, 0, 0), (std::array<int, 3>{40, 40, 40}));
}

// Reports that are no number, or lower than one made, change nothing: progress only goes forward.
TEST_F(UmbrantLayer, ReportsThatAreNoNumberOrLowerLeaveTheProgress) {
    int steps = 0;
    ASSERT_EQ(step(0, steps), LayerAgain);
    report(0.5f);
    const int id = sibling->ids.back();
    // Positive infinity is ignored too and does not count as finished.
    for (float progress : {std::nanf(""), INFINITY, -INFINITY, 0.2f, -3.0f}) {
        // The return value says that the id is known, not that the number was used.
        EXPECT_TRUE(layer->progressCallback(progress, id)) << progress;
        EXPECT_EQ(layer->m_progressSteps, 15) << progress;
    }
    EXPECT_EQ(step(1, steps), LayerAgain);
    EXPECT_EQ(steps, 15);
    report(0.6f);
    // The report of 0.6 moves progress to step 18. The later 0.4 would be step 12 and is dropped,
    // so the next run returns 18 - 15 = 3.
    report(0.4f);
    EXPECT_EQ(step(2, steps), LayerAgain);
    EXPECT_EQ(steps, 3);
}

TEST_F(UmbrantLayer, AnAlmostFinishedReportWaitsUntilTheFileIsWritten) {
    int steps = 0;
    ASSERT_EQ(step(0, steps), LayerAgain);
    // 0.999 of 30 is 29.97, which is cut down to 29, so the last step is held back until the
    // picture has been read.
    report(0.999f);
    EXPECT_EQ(step(1, steps), LayerAgain);
    EXPECT_EQ(steps, 29);
    // On the layer's clock the file is looked at and found unready at 1000.6. At 1001.0 only 0.4
    // seconds have passed, so the picture just written is not noticed yet. At 1001.2 the half
    // second is over and the run finishes.
    seconds += 0.6;
    EXPECT_EQ(step(2, steps), LayerAgain);
    writePicture(sibling->paths[0], 6, 4, 90);
    // The file is looked at again only half a second after the last look.
    seconds += 0.4;
    EXPECT_EQ(step(3, steps), LayerAgain);
    seconds += 0.2;
    EXPECT_EQ(step(4, steps), LayerDone) << layer->m_errorMessage;
    EXPECT_EQ(rgbAt(*image, 0, 0), (std::array<int, 3>{90, 90, 90}));
}

TEST_F(UmbrantLayer, ANewRequestTakesTheNextIdAndReportsForTheOldOneAreRefused) {
    int steps = 0;
    ASSERT_EQ(step(0, steps), LayerAgain);
    const std::string first = sibling->paths[0];
    // Pass 0 starts afresh even while a render is running. The old id leaves the map and its file
    // is deleted, so a late report cannot move the progress of the new render.
    ASSERT_EQ(step(0, steps), LayerAgain);
    ASSERT_EQ(sibling->ids.size(), 2u);
    EXPECT_EQ(sibling->ids[1], sibling->ids[0] + 1);
    EXPECT_EQ(LayerImageUmbrant::getLayer(sibling->ids[0]), nullptr);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(layer->progressCallback(0.4f, sibling->ids[1]));
    // 0.4 of 30 steps is 12.
    EXPECT_EQ(layer->m_progressSteps, 12);
}

TEST_F(UmbrantLayer, FailuresLeaveNoRenderRegisteredAndNoFileBehind) {
    // Refused and Failed share the number 3 in their message and Negative gives 4, so the text
    // distinguishes just two of the three answers.
    const struct {
        UmbrantBridge::Answer answer;
        const char* message;
    } refusals[] = {{UmbrantBridge::Refused, "Unable to run Umbrant 3"},
                    {UmbrantBridge::Negative, "Unable to run Umbrant 4"},
                    {UmbrantBridge::Failed, "Unable to run Umbrant 3"}};
    for (const auto& r : refusals) {
        sibling->answer = r.answer;
        int steps = 0;
        EXPECT_EQ(step(0, steps), LayerFailed);
        EXPECT_EQ(layer->m_errorMessage, r.message);
        EXPECT_TRUE(LayerImageUmbrant::m_renderersMap.empty());
    }
    sibling->answer = UmbrantBridge::Accepted;

    // A sibling that stops reporting fails the render a minute after its last report.
    int steps = 0;
    ASSERT_EQ(step(0, steps), LayerAgain);
    // Each report starts the 60 seconds again. The render starts at 1000 and reports at 1030, so
    // at 1089 it is 59 seconds quiet and goes on; at 1091 it is 61 seconds quiet and fails.
    seconds += 30.0;
    report(0.2f);
    seconds += 59.0;
    EXPECT_EQ(step(1, steps), LayerAgain);
    seconds += 2.0;
    EXPECT_EQ(step(2, steps), LayerFailed);
    EXPECT_EQ(layer->m_errorMessage, "Umbrant stopped responding");
    EXPECT_TRUE(LayerImageUmbrant::m_renderersMap.empty());

    // A picture of the wrong size, and none at all.
    for (int width : {5, 0}) {
        ASSERT_EQ(step(0, steps), LayerAgain);
        if (width) writePicture(sibling->paths.back(), width, 4, 10);
        report(1.0f);
        EXPECT_EQ(step(1, steps), LayerFailed);
        EXPECT_EQ(layer->m_errorMessage, width ? "The Umbrant image does not match the view size"
                                               : "Unable to read the Umbrant image");
        // A picture that was turned down must not be kept, or a later blend without a request
        // could use it.
        EXPECT_FALSE(layer->m_renderedImage);
    }
    // None of the failures has touched the image below.
    EXPECT_EQ(rgbAt(*image, 0, 0), (std::array<int, 3>{200, 200, 200}));
    // Every file the layer named for the sibling is gone. (The shared temporary folder holds other tests'
    // files too, so it is these names that are checked, not a count of the folder.)
    EXPECT_EQ(sibling->paths.size(), 6u);
    for (const std::string& path : sibling->paths)
        EXPECT_FALSE(fs::exists(path)) << path;
}

TEST_F(UmbrantLayer, ABlendChangeBlendsTheKeptRenderAgainWithoutARequest) {
    int steps = 0;
    ASSERT_EQ(step(0, steps), LayerAgain);
    writePicture(sibling->paths[0], 6, 4, 40);
    report(1.0f);
    ASSERT_EQ(step(1, steps), LayerDone);
    // Each map begins as a copy of the layer's current parameters and differs in one key, so the
    // answer of fullProcess depends on that key alone. The blend opacity can reuse the kept
    // render; gain and depth_as_mask need a new one.
    kt::parameter_map_t opacity = layer->getParameters();
    opacity["opacity"] = 0.5f;
    EXPECT_FALSE(layer->fullProcess(opacity));
    kt::parameter_map_t gain = layer->getParameters();
    gain["gain"] = 2.0f;
    EXPECT_TRUE(layer->fullProcess(gain));
    kt::parameter_map_t depth = layer->getParameters();
    depth["depth_as_mask"] = true;
    EXPECT_TRUE(layer->fullProcess(depth));

    layer->setParameters(opacity);
    // True keeps the rendered picture while the rest is cleared, and the call after it asks the
    // next run only to blend. Both are needed before pass 0, which would otherwise send a new
    // request.
    layer->clearCache(true);
    layer->setMustRecombineOnly();
    // The first run has already blended into the old image, so a fresh one is needed to see the
    // effect of a single blend.
    image = solid(6, 4, 3, 200);
    ASSERT_EQ(step(0, steps), LayerDone) << layer->m_errorMessage;
    // Blending again counts for all 30 steps, so a progress total stays right although nothing was
    // rendered.
    EXPECT_EQ(steps, 30);
    EXPECT_EQ(sibling->requests.size(), 1u);
    // Half of 200 and half of 40 make 120.
    EXPECT_EQ(rgbAt(*image, 0, 0), (std::array<int, 3>{120, 120, 120}));
    // Any other cache clearing drops the render, so the next run asks again.
    layer->clearCache(false);
    ASSERT_EQ(step(0, steps), LayerAgain);
    EXPECT_EQ(sibling->requests.size(), 2u);
}
