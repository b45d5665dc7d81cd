// The scene, scene-transition and style layers against a fake host: what they ask for pass by pass, what
// they capture and lay, and how they fail.
#include "FakeHost.h"
#include "SourceTestSupport.h"

#include "engine/InstalledImages.h"
#include "layers/sources/LayerImageScene.h"
#include "layers/sources/LayerImageSceneTransition.h"
#include "layers/sources/LayerImageStyle.h"
#include "params/DescriptorLookup.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <fstream>

using namespace limnex;
using namespace sourcetest;
namespace fs = boost::filesystem;

namespace {

std::vector<float> frameTimes(const std::vector<Pass>& passes) {
    std::vector<float> times;
    for (const Pass& p : passes)
        times.push_back(p.frameTime);
    return times;
}

} // namespace

// The host member stands before the layer, so the fake host is installed before the layer is built
// and removed only after it is gone.
class SceneLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // Three scenes, reached at 2, 6 and 10 s after their delays; each shows its own grey.
        h.host->times = {{{0, true}, 2.0f}, {{1, true}, 6.0f}, {{2, true}, 10.0f}};
        // Ten grey levels per second keep the scenes apart: 2, 6 and 10 s show 20, 60 and 100.
        h.host->grey = [](float time, int) { return static_cast<unsigned char>(time * 10.0f); };
        setParameter(layer, "opacity", 1.0f);
    }
    InstalledHost h;
    LayerImageScene layer{1};
};

TEST_F(SceneLayer, AsksForTheScenesTimeThenBlendsWhatTheHostShows) {
    // The parameter counts from 1 and the host's pages from 0, so scene 2 is page 1, at 6 s.
    setParameter(layer, "scene", 2);
    boost::shared_ptr<Image> image;
    const std::vector<Pass> passes = runWithHost(layer, *h.host, image);
    // The first pass only asks for 6 s; runWithHost then moves the host's time, and the second
    // pass captures the grey 60.
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].frameTime, 6.0f);
    EXPECT_EQ(passes[0].result, LayerAgain);
    EXPECT_EQ(passes[1].result, LayerDone) << layer.m_errorMessage;
    EXPECT_EQ(passes[0].steps + passes[1].steps, layer.getRequiredSteps());
    EXPECT_EQ(rgbAt(*image, 0, 0), (std::array<int, 3>{60, 60, 60}));
    // The next run asks again, so that the processor waits for the host to show the scene once more.
    EXPECT_EQ(layer.m_frameTime, -1.0f);
}

TEST_F(SceneLayer, ASceneThatDoesNotExistFailsAtOnce) {
    // Scene 4 is page 3, for which the host has no time and answers -1.
    setParameter(layer, "scene", 4);
    boost::shared_ptr<Image> image;
    const std::vector<Pass> passes = runWithHost(layer, *h.host, image);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].result, LayerFailed);
    EXPECT_EQ(layer.m_errorMessage, "Unable to get scene");
    EXPECT_EQ(h.host->shownTime, 0.0f);
}

class TransitionLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // The animation leaves the second scene at 4 s and reaches the third at 6 s.
        h.host->times = {{{1, true}, 4.0f}, {{2, false}, 6.0f}, {{0, true}, 1.0f}, {{0, false}, 0.0f}};
        // Pages count from 0: scene_1 = 2 is page 1 with style 3, scene_2 = 3 is page 2 with style
        // 5.
        h.host->pageStyles = {{1, 3}, {2, 5}};
        // The view's grey tells the time shown (and, with styles, the style).
        h.host->grey = [](float time, int style) {
            // With style 0 the frames from 4 to 6 s give 40 to 200; the offset and factor keep
            // these times within a byte.
            return static_cast<unsigned char>((time - 3.5f) * 80.0f + float(style));
        };
        setParameter(layer, "scene_1", 2);
        setParameter(layer, "scene_2", 3);
        // Four steps part the 2 s into spans of 0.5 s and so make five frames, both ends included.
        setParameter(layer, "steps", 4);
        setParameter(layer, "opacity", 1.0f);
    }
    InstalledHost h;
    LayerImageSceneTransition layer{1};
};

TEST_F(TransitionLayer, DefaultModeAsksForEachTimeAndLaysTheFramesWithRisingOpacity) {
    h.host->shownStyle = 0;
    boost::shared_ptr<Image> image = solid(4, 2, 3, 0);
    const std::vector<Pass> passes = runWithHost(layer, *h.host, image);
    // Five frames take six passes: the first only asks, the next four capture one frame and ask
    // for the next, and the last captures the frame at 6 s.
    ASSERT_EQ(passes.size(), 6u);
    const std::vector<float> times = frameTimes(passes);
    // The last pass is left out, since the layer has by then withdrawn its request and holds -1.
    const std::vector<float> asked(times.begin(), times.begin() + 5);
    EXPECT_EQ(asked, (std::vector<float>{4.0f, 4.5f, 5.0f, 5.5f, 6.0f}));
    int steps = 0;
    for (const Pass& p : passes)
        steps += p.steps;
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(layer.getRequiredSteps(), 5);
    EXPECT_EQ(passes.back().result, LayerDone) << layer.m_errorMessage;
    // Frames of grey 40, 80, 120, 160 and 200 laid with opacities 0.26, 0.32, 0.38, 0.44 and 0.5 over black:
    // 10, 32, 65, 106, then 153.
    EXPECT_EQ(rgbAt(*image, 0, 0), (std::array<int, 3>{153, 153, 153}));
    EXPECT_EQ(layer.m_frameTime, -1.0f);
}

TEST_F(TransitionLayer, BlendModeAlternatesTheScenesStylesAndTwiceAsManyPasses) {
    setParameter(layer, "style_mix_mode", std::string("blend"));
    boost::shared_ptr<Image> image = solid(4, 2, 3, 0);
    const std::vector<Pass> passes = runWithHost(layer, *h.host, image);
    // Five times with two styles each make ten captures, and one pass more because the first only
    // asks.
    ASSERT_EQ(passes.size(), 11u);
    EXPECT_EQ(layer.getRequiredSteps(), 10);
    std::vector<int> styles;
    // Stops one short of the end, where the style is already back at -1; k + 1 < size() also
    // avoids the wrap of size() - 1 on an empty list.
    for (size_t k = 0; k + 1 < passes.size(); ++k)
        styles.push_back(passes[k].style);
    EXPECT_EQ(styles, (std::vector<int>{3, 5, 3, 5, 3, 5, 3, 5, 3, 5}));
    const std::vector<float> times = frameTimes(passes);
    // Each time is held for two passes while the style changes, so both pictures of a frame show
    // the same moment.
    EXPECT_EQ(std::vector<float>(times.begin(), times.begin() + 10),
              (std::vector<float>{4.0f, 4.0f, 4.5f, 4.5f, 5.0f, 5.0f, 5.5f, 5.5f, 6.0f, 6.0f}));
    EXPECT_EQ(passes.back().result, LayerDone) << layer.m_errorMessage;
    EXPECT_EQ(layer.m_style, -1);
}

TEST_F(TransitionLayer, TransitionsThatCannotBeMadeAreRefusedWithAMessage) {
    const struct {
        int scene1, scene2, steps;
        const char* message;
    } cases[] = {{2, 2, 4, "Unable to get scene transition"},
                 {2, 7, 4, "Unable to get scene transition"},
                 {3, 2, 4, "Unable to get scene transition"}};
    for (const auto& c : cases) {
        LayerImageSceneTransition t(2);
        setParameter(t, "scene_1", c.scene1);
        setParameter(t, "scene_2", c.scene2);
        setParameter(t, "steps", c.steps);
        boost::shared_ptr<Image> image = solid(4, 2, 3, 7);
        const std::vector<Pass> passes = runWithHost(t, *h.host, image);
        ASSERT_EQ(passes.size(), 1u);
        EXPECT_EQ(passes[0].result, LayerFailed);
        EXPECT_EQ(t.m_errorMessage, c.message);
        EXPECT_EQ(rgbAt(*image, 0, 0), (std::array<int, 3>{7, 7, 7}));
    }
}

// Steps from an edited file are kept in their range (2 to 100): a huge count would run that many passes, each
// paced by the host, and none or a negative count would leave no frame to lay.
TEST_F(TransitionLayer, StepsReadFromAFileAreKeptInTheirRange) {
    const struct {
        int stored, steps;
    } cases[] = {{1000000000, 100}, {101, 100}, {100, 100}, {2, 2}, {1, 2}, {0, 2}, {-7, 2}};
    for (const auto& c : cases) {
        LayerImageSceneTransition t(2);
        setParameter(t, "scene_1", 2);
        setParameter(t, "scene_2", 3);
        setParameter(t, "steps", c.stored);
        setParameter(t, "opacity", 1.0f);
        // One step more than the kept count, as both ends are laid: a stored 1000000000 becomes
        // 100 steps and 101 frames.
        EXPECT_EQ(t.getRequiredSteps(), c.steps + 1) << c.stored;
        // Only the shortest runs are played through: 100 steps would need 102 passes, beyond the
        // 64 at which runWithHost gives up.
        if (c.steps > 2) continue;
        boost::shared_ptr<Image> image = solid(4, 2, 3, 7);
        const std::vector<Pass> passes = runWithHost(t, *h.host, image);
        ASSERT_FALSE(passes.empty());
        EXPECT_EQ(passes.back().result, LayerDone) << c.stored << ": " << t.m_errorMessage;
        EXPECT_EQ(frameTimes(passes).front(), 4.0f) << c.stored;
    }
}

TEST_F(TransitionLayer, AMissingBlendModeFailsAtTheFirstFrameWithAMessage) {
    kt::parameter_map_t parameters = layer.getParameters();
    parameters.erase("transition_blend_mode");
    layer.setParameters(parameters);
    boost::shared_ptr<Image> image = solid(4, 2, 3, 7);
    const std::vector<Pass> passes = runWithHost(layer, *h.host, image);
    // The first pass only asks for a time and needs no blend mode; the second is the first to lay
    // a frame and fails there.
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[1].result, LayerFailed);
    EXPECT_FALSE(layer.m_errorMessage.empty());
}

// Builds a small tree of folders with the application, the model, the extension and an outside
// folder, and points the process-wide lookups at it.
class StyleLayer : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = m_scratch.dir();
        for (const char* folder :
             {"app/Resources/en-US", "app/Styles/Sub", "model", "module/styles", "outside"})
            fs::create_directories(m_root / folder);
        touch("app/Styles/Sub/Blue.style");
        touch("outside/Secret.style");
        // Two levels above this path lies app, so app/Styles becomes the host's styles folder.
        h.host->resources = (m_root / "app/Resources/en-US/").string();
        setExtensionFolders(m_root / "module", m_root / "tmp");
        // The lookup captures this fixture and must not outlive it, hence the reset in TearDown().
        setModelFolderLookup([this](fs::path& folder) {
            folder = m_root / "model";
            return true;
        });
        setParameter(layer, "opacity", 1.0f);
    }
    void TearDown() override {
        setModelFolderLookup(nullptr);
        setExtensionFolders(fs::path(), fs::path());
    }
    // The stream is a temporary that creates and closes the file within the statement; the parent
    // folder must exist already.
    void touch(const std::string& relative) { std::ofstream((m_root / relative).string()) << "style"; }

    limnex::test::ScratchFolder m_scratch{"styles"};
    InstalledHost h;
    fs::path m_root;
    LayerImageStyle layer{1};
};

TEST_F(StyleLayer, AHostStyleIsAskedForThenTheRedrawnViewIsBlended) {
    setParameter(layer, "default_style", std::string("/Sub/Blue.style"));
    h.host->grey = [](float, int style) { return static_cast<unsigned char>(style == 0 ? 10 : 99); };
    boost::shared_ptr<Image> image;
    int steps = 0;
    ASSERT_EQ(layer.process(image, 0, steps), LayerAgain) << layer.m_errorMessage;
    EXPECT_EQ(steps, 1);
    // Compares the files rather than the spelling, which may differ in separators.
    EXPECT_TRUE(fs::equivalent(layer.m_styleToAdd, m_root / "app/Styles/Sub/Blue.style"));
    // The test plays the host's part by hand here, because runWithHost follows m_style and not the
    // path in m_styleToAdd.
    h.host->shownStyle = 1;
    ASSERT_EQ(layer.process(image, 1, steps), LayerDone) << layer.m_errorMessage;
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(layer.getRequiredSteps(), 2);
    EXPECT_TRUE(layer.m_styleToAdd.empty());
    EXPECT_EQ(rgbAt(*image, 0, 0), (std::array<int, 3>{99, 99, 99}));
}

TEST_F(StyleLayer, StyleFilesAreFoundBesideTheModelThenAmongTheInstalledStyles) {
    // At first only the extension's folder holds the file, so the search falls through to it.
    touch("module/styles/Hand.style");
    setParameter(layer, "style_file_name", std::string("Hand.style"));
    boost::shared_ptr<Image> image;
    int steps = 0;
    ASSERT_EQ(layer.process(image, 0, steps), LayerAgain) << layer.m_errorMessage;
    EXPECT_EQ(fs::path(layer.m_styleToAdd), m_root / "module/styles/Hand.style");
    // The same name beside the model now wins; step 0 starts afresh and searches again, rather
    // than keeping the path found before.
    touch("model/Hand.style");
    ASSERT_EQ(layer.process(image, 0, steps), LayerAgain) << layer.m_errorMessage;
    EXPECT_EQ(fs::path(layer.m_styleToAdd), m_root / "model/Hand.style");
}

TEST_F(StyleLayer, StylesItMayNotHandToTheHostAreRefusedWithAMessage) {
    // A folder bearing a style's name: it exists but is no file that could be loaded.
    fs::create_directories(m_root / "app/Styles/Old.style");
    // The file exists, so only its place can be the reason for the refusal; the message keeps the
    // dots of the path as joined.
    const std::string secret = (m_root / "app/Styles/../../outside/Secret.style").string();
    const struct {
        const char* defaultStyle;
        std::string fileName;
        std::string message;
    } cases[] = {
        {"none", "", "No style defined"},
        {"none", "Hand.style", "Unable to open \"Hand.style\""},
        {"none", (m_root / "notes.txt").string(),
         "Unable to open \"" + (m_root / "notes.txt").string() + "\""},
        {"/Old.style", "", "Unable to open \"" + (m_root / "app/Styles/Old.style").string() + "\""},
        {"/../../outside/Secret.style", "", "The style is not in the styles folder \"" + secret + "\""},
    };
    // Written before the loop, so the refusal of notes.txt cannot come from its absence.
    touch("notes.txt");
    for (const auto& c : cases) {
        LayerImageStyle style(2);
        setParameter(style, "default_style", std::string(c.defaultStyle));
        setParameter(style, "style_file_name", c.fileName);
        boost::shared_ptr<Image> image;
        int steps = 0;
        EXPECT_EQ(style.process(image, 0, steps), LayerFailed) << c.defaultStyle << " " << c.fileName;
        EXPECT_EQ(style.m_errorMessage, c.message);
        EXPECT_TRUE(style.m_styleToAdd.empty());
    }
}

TEST_F(StyleLayer, TheHostStylesFolderIsTwoFoldersAboveItsResources) {
    const struct {
        const char* resources;
        const char* folder;
    } cases[] = {{"/A/B/C/D/", "/A/B/Styles"}, {"C:\\A\\B\\C", "C:/A/Styles"}};
    // The first path loses D and C, its closing slash not counting as a level; the second loses C
    // and B, and its backslashes come back as slashes.
    for (const auto& c : cases) {
        h.host->resources = c.resources;
        fs::path folder("unchanged");
        LayerImageStyle::getSUStylesFolder(folder);
        EXPECT_EQ(folder.string(), c.folder);
    }
    // An empty path makes resourcePath() return false, and the folder then has to stay untouched.
    h.host->resources.clear();
    fs::path folder("unchanged");
    LayerImageStyle::getSUStylesFolder(folder);
    EXPECT_EQ(folder.string(), "unchanged");
}

TEST_F(StyleLayer, TheStyleListHoldsEveryStyleFileAtAnyDepth) {
    const fs::path root = m_root / "R";
    fs::create_directories(root / "Sketchy");
    fs::create_directories(root / "A folder named so its label runs to fourty-six");
    // Only .style in lower case counts, so Notes.txt and Plain.STYLE stay out. The folder's 46
    // characters with /x make 48, too long to show, so the label keeps just x.
    for (const char* file : {"Sketchy/Pencil.style", "Plain.style", "Notes.txt", "Plain.STYLE",
                             "A folder named so its label runs to fourty-six/x.style",
                             "A file whose label runs to well over fourty-six.style",
                             // 45 characters in 52 bytes: short enough to show whole.
                             "Grüße aus Köln, Häuser über Brücken und Türme.style"})
        std::ofstream((root / file).string()) << "style";
    LayerImageStyle::StyleChoices choices;
    LayerImageStyle::getFolderStyles(root, root, choices);
    // Folders are read in no fixed order, so the result is sorted by path before it is compared.
    std::sort(choices.begin(), choices.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    const LayerImageStyle::StyleChoices expected{
        {"", "/A file whose label runs to well over fourty-six.style"},
        {"x", "/A folder named so its label runs to fourty-six/x.style"},
        {"Grüße aus Köln, Häuser über Brücken und Türme",
         "/Grüße aus Köln, Häuser über Brücken und Türme.style"},
        {"Plain", "/Plain.style"},
        {"Sketchy/Pencil", "/Sketchy/Pencil.style"}};
    EXPECT_EQ(choices, expected);
}

// Names in another encoding (Latin-1 here) are listed by their bytes and labelled as the list shows them,
// each stray byte one replacement character, and the length rule counts those characters.
TEST_F(StyleLayer, StyleNamesThatAreNotUtf8AreLabelledAsShownAndShortenedByTheirLength) {
    const fs::path root = m_root / "L";
    const std::string shown = "\xEF\xBF\xBD";
    // The literal is split because a hex escape takes every hex digit that follows: \xE9e would be
    // read as one number.
    const std::string year = std::string("Ann\xE9") + "e";
    // Five characters and 44 make 49. With its folder, forty comes to 5 + 1 + 40 = 46, just too
    // long, as 45 are still shown whole.
    const std::string forty(40, 'x'), long49 = "Caf\xE9 " + std::string(44, 'y');
    fs::create_directories(root / year);
    for (const std::string& file : {std::string("Caf\xE9.style"), year + "/" + forty + ".style",
                                    year + "/short.style", long49 + ".style"})
        std::ofstream((root / file).string()) << "style";
    LayerImageStyle::StyleChoices choices;
    LayerImageStyle::getFolderStyles(root, root, choices);
    std::sort(choices.begin(), choices.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    // The second of each pair keeps the raw bytes, since it has to name the file on disk;
    // replacement characters appear only in the label.
    const LayerImageStyle::StyleChoices expected{{"Ann" + shown + "e/short", "/" + year + "/short.style"},
                                                 {forty, "/" + year + "/" + forty + ".style"},
                                                 {"", "/" + long49 + ".style"},
                                                 {"Caf" + shown, "/Caf\xE9.style"}};
    EXPECT_EQ(choices, expected);
}

TEST_F(StyleLayer, OptionsAndKeepAfterAreReadFromTheParameters) {
    EXPECT_FALSE(layer.keepAfter());
    setParameter(layer, "keep_after", true);
    setParameter(layer, "guides", true);
    EXPECT_TRUE(layer.keepAfter());
    EXPECT_TRUE(layer.getDisplayOption("guides"));
    EXPECT_FALSE(layer.getDisplayOption("axes"));
    EXPECT_FALSE(layer.getDisplayOption("no_such_option"));
    // Taken out while it was true, so the false that follows comes from the missing entry.
    kt::parameter_map_t parameters = layer.getParameters();
    parameters.erase("keep_after");
    layer.setParameters(parameters);
    EXPECT_FALSE(layer.keepAfter());
}

TEST_F(StyleLayer, HostsBefore15OfferNoSectionSwitches) {
    // The descriptors are static and shared by the layers of this class, so the list is saved here
    // and put back at the end for later tests.
    const std::vector<kt::parameter_map_t> saved = LayerImageStyle::m_parameterDescriptors;
    for (int version : {14, 15}) {
        h.host->version = version;
        // The fixture's layer was built as for version 21; emptying the list makes the next layer
        // build it anew for the version set above.
        LayerImageStyle::m_parameterDescriptors.clear();
        LayerImageStyle style(3);
        const bool sections = version >= 15;
        EXPECT_EQ(kt::getDescriptorByBind("section_cuts", style.getParameterDescriptors()) >= 0, sections);
        EXPECT_EQ(style.getParameters().count("display_section_planes") == 1, sections);
        // The host's styles are offered by their path under its styles folder.
        const auto& choices = boost::any_cast<const LayerImageStyle::StyleChoices&>(
            style
                .getParameterDescriptors()[size_t(
                    kt::getDescriptorByBind("default_style", style.getParameterDescriptors()))]
                .at("choices"));
        EXPECT_EQ(choices.back(), (std::pair<std::string, std::string>("Sub/Blue", "/Sub/Blue.style")));
    }
    LayerImageStyle::m_parameterDescriptors = saved;
}
