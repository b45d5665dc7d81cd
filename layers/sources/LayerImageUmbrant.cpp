/*
 * Has a sibling extension render the view and blends the picture it writes to a temporary file.
 * startRender turns the parameters into a request and registers the layer under a new id;
 * progressCallback records the reports that come in for that id; followRender, run on each later
 * pass, hands on the new progress, watches for a stall and finally reads the file into
 * m_renderedImage. m_progressSteps holds what the sibling has reported, m_reportedSteps what was
 * already handed on. m_rendererId is -1 while no render is awaited, and fail drops both the render
 * and its file.
 */
#include "layers/sources/LayerImageUmbrant.h"

#include "base/PictureHeader.h"
#include "engine/Image.h"
#include "engine/SteadyClock.h"
#include "engine/Translate.h"
#include "layers/common/LayerFilter.h"
#include "layers/sources/SourceDescriptors.h"
#include "layers/sources/UmbrantBridge.h"
#include "layers/sources/ao_render_settings.h"
#include "params/DescriptorLookup.h"
#include "params/MathTypes.h"

#include <boost/filesystem/path.hpp>

#include <wx/log.h>
#include <wx/string.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace limnex {

namespace fs = boost::filesystem;

std::map<int, LayerImageUmbrant*> LayerImageUmbrant::m_renderersMap;
int LayerImageUmbrant::m_iNextRendererID = 0;
std::vector<kt::parameter_map_t> LayerImageUmbrant::m_parameterDescriptors;

namespace {

// The names the sibling registers under, newest first, with the top-level module each defines.
const char* const kSiblingNames[3][2] = {
    {"Umbrant", "Umbrant"}, {"Umbrant 1.5", "UmbrantRender"}, {"Umbrant 1", "UmbrantLegacy"}};

// Must equal getAORequiredSteps() in the header, by which waitingForRender judges the end.
// Progress from 0 to 1 is spread over these steps, so 0.5 is step 15.
const int kRenderSteps = 30;

// Held in a function so that it is constructed at first use, whichever code asks first. While it
// is empty, now() falls back to the steady clock.
std::function<double()>& chosenClock() {
    static std::function<double()> chosen;
    return chosen;
}

double now() {
    if (chosenClock()) return chosenClock()();
    return steadySeconds();
}

unsigned stallCount = 0;

// The environment is read once, at the first call; a text that is no number, zero or a negative
// value gives 60. The reference lets setStallSeconds replace the value later, without this check.
double& stallBound() {
    static double seconds = [] {
        const char* text = std::getenv("LIMNEX_AO_STALL_SECONDS");
        const double value = text ? std::atof(text) : 0.0;
        return value > 0.0 ? value : 60.0;
    }();
    return seconds;
}

// A new empty file of the extension in the temporary folder, only the user's, that the sibling
// overwrites; empty when none can be made.
std::string makeOutputPath(const std::string& extension) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/limnex-ao-XXXXXX" + extension;
    // mkstemps replaces the six X in the string itself and needs the length of what follows them,
    // 4 for ".png". The file stays after the close and keeps the name taken.
    const int fd = mkstemps(&pattern[0], int(extension.size()));
    if (fd < 0) return std::string();
    close(fd);
    return pattern;
}

// The picture's size from the header of the file at path; false when it is not a regular file holding a
// picture of a known format.
bool pictureSize(const std::string& path, long long& width, long long& height) {
    // Opened without waiting: anything but a file at the name would block the host.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    std::FILE* file = ::fdopen(fd, "rb");
    // From here on the stream owns the descriptor and fclose closes both; only when fdopen fails
    // must the descriptor be closed by itself.
    if (!file) {
        ::close(fd);
        return false;
    }
    struct stat status;
    kt::image::PictureHeader header;
    // fstat asks about the open descriptor, not the name, so the file tested is the very one that
    // is read.
    const bool ok =
        ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && kt::image::readPictureHeader(file, header);
    std::fclose(file);
    // Set on failure too, so a caller must look at the result before using the size.
    width = header.width;
    height = header.height;
    return ok;
}

std::vector<std::pair<std::string, std::string>> presetChoices() {
    std::vector<std::pair<std::string, std::string>> choices{{translate("None"), "none"}};
    UmbrantBridge* bridge = umbrantBridge();
    std::string module;
    std::vector<std::string> presets;
    // The order counts: umbrantVersionInstalled fills in module, which the tests after it use. If
    // any of them fails, "None" is the only choice. A preset is labelled by its file name without
    // folder and extension, while the value keeps the full text the sibling gave.
    if (bridge && LayerImageUmbrant::umbrantVersionInstalled(module) != -1 && bridge->moduleDefined(module) &&
        bridge->respondsTo(module, "getPresets") && bridge->getPresets(module, presets))
        for (const std::string& preset : presets)
            choices.emplace_back(fs::path(preset).stem().string(), preset);
    return choices;
}

// The key, not the row number, becomes the stored value; startRender turns it into a row number
// when it builds the request.
std::vector<std::pair<std::string, std::string>> settingChoices(const std::vector<ao_setting_t>& table) {
    std::vector<std::pair<std::string, std::string>> choices;
    for (const ao_setting_t& row : table)
        choices.emplace_back(row.label, row.key);
    return choices;
}

// Works on its own copy. The range stays in the descriptor; only the entries for the slider go.
kt::parameter_map_t withoutSlider(kt::parameter_map_t d) {
    d.erase("control_type");
    d.erase("slider_size");
    return d;
}

} // namespace

std::vector<kt::parameter_map_t>& LayerImageUmbrant::getParameterDescriptors() {
    // Asked for on every call, because the sibling's presets can change while the list lives on. A
    // filled list gets just its preset choices renewed, since imageLayerDescriptors would leave it
    // as it is.
    const auto presets = presetChoices();
    if (!m_parameterDescriptors.empty()) {
        const int index = kt::getDescriptorByBind("preset", m_parameterDescriptors);
        if (index >= 0) m_parameterDescriptors[size_t(index)]["choices"] = presets;
        return m_parameterDescriptors;
    }
    return imageLayerDescriptors(*this, m_parameterDescriptors, [&presets] {
        kt::parameter_map_t preset;
        preset["name"] = translate("Preset");
        preset["bind"] = std::string("preset");
        preset["type"] = std::string("choice");
        preset["choices"] = presets;
        preset["default"] = std::string("none");
        auto modes = settingChoices(g_render_modes);
        modes.insert(modes.begin(), {translate("Set in Umbrant"), "ambient_occlusion_default"});
        const auto qualities = settingChoices(g_qualities);
        kt::parameter_map_t mode;
        mode["name"] = translate("Color mode");
        mode["bind"] = std::string("render_mode");
        mode["type"] = std::string("choice");
        mode["choices"] = modes;
        mode["default"] = std::string("ambient_occlusion_default");
        kt::parameter_map_t quality;
        quality["name"] = translate("Quality");
        quality["bind"] = std::string("quality");
        quality["type"] = std::string("choice");
        quality["choices"] = qualities;
        // front() needs at least one row, so an empty table gives an empty default.
        quality["default"] = qualities.empty() ? std::string() : qualities.front().second;
        kt::parameter_map_t distance = withoutSlider(
            sliderDescriptor("Occlusion distance", "occlusion_distance", 1000000.0f, 0.0f, 1000000.0f));
        distance["format"] = std::string("%.2g");
        return std::vector<kt::parameter_map_t>{
            preset,
            boolDescriptor("Override next parameters", "override_preset_parameters", false, false),
            mode,
            quality,
            sliderDescriptor("Gain", "gain", 1.0f, 0.1f, 5.0f),
            distance,
            withoutSlider(sliderDescriptor("Lens radius", "lens_radius", 0.0f, 0.0f, 10.0f)),
            sliderDescriptor("Bump scale", "bump_scale", 1.0f, 0.0f, 100.0f),
            boolDescriptor("Section cuts", "cuts_enabled", true, false),
            boolDescriptor("Shadow enabled", "shadow_enabled", true, false),
            sliderDescriptor("Shadow Contrast", "shadow_contrast", 0.3f, 0.0f, 1.0f),
            sliderDescriptor("Shadow Softness", "shadow_softness", 0.0f, 0.0f, 1.0f),
            sliderDescriptor("AO Opacity", "ao_opacity", 1.0f, 0.0f, 1.0f),
            colorDescriptor("Background color", "background_color", 1.0f, 1.0f, 1.0f, 1.0f)};
    });
}

LayerImageUmbrant::LayerImageUmbrant(int id) : LayerImage(id) {
    m_type = 20;
    makeDefaultParameters(LayerImageUmbrant::getParameterDescriptors());
    // They choose the format of the sibling's file, so a change needs a new render.
    m_recombineOnlyParameters.erase("depth_as_mask");
    m_recombineOnlyParameters.erase("invert_mask");
}

LayerImageUmbrant::~LayerImageUmbrant() {
    // m_renderersMap holds plain pointers, so the layer must leave it before it goes; a report
    // that comes later then finds no layer. removeOutput follows because stopRendering deletes the
    // file only while a render is awaited.
    stopRendering();
    removeOutput();
}

// Also applies to a render already running, as followRender reads the bound on each pass.
void LayerImageUmbrant::setStallSeconds(double seconds) {
    stallBound() = seconds;
}

double LayerImageUmbrant::stallSeconds() {
    return stallBound();
}

unsigned LayerImageUmbrant::stalls() {
    return stallCount;
}

void LayerImageUmbrant::setClock(std::function<double()> clock) {
    chosenClock() = std::move(clock);
}

// The newest name wins: with only "Umbrant 1.5" usable the result is 1 and moduleName
// "UmbrantRender". A registered name whose module lacks initializeAPI is passed over, so an older
// one can still be found. When the result is -1, moduleName is left as it was.
int LayerImageUmbrant::umbrantVersionInstalled(std::string& moduleName) {
    UmbrantBridge* bridge = umbrantBridge();
    if (!bridge) return -1;
    for (int i = 0; i < 3; ++i) {
        if (!bridge->isRegistered(kSiblingNames[i][0])) continue;
        const std::string module = kSiblingNames[i][1];
        if (!bridge->respondsTo(module, "initializeAPI")) continue;
        bridge->initializeAPI(module);
        moduleName = module;
        return 2 - i;
    }
    return -1;
}

// Not a mere question: a module that is found gets initializeAPI here as well.
bool LayerImageUmbrant::umbrantInstalled() {
    std::string module;
    return umbrantVersionInstalled(module) != -1;
}

LayerImageUmbrant* LayerImageUmbrant::getLayer(int rendererId) {
    const auto found = m_renderersMap.find(rendererId);
    return found == m_renderersMap.end() ? nullptr : found->second;
}

void LayerImageUmbrant::setMustRecombineOnly() {
    // Without a kept render there is nothing to blend again, so the call is ignored and the next
    // run makes a full render.
    if (m_renderedImage) LayerImage::setMustRecombineOnly();
}

void LayerImageUmbrant::clearCache(bool keepRender) {
    Layer::clearCache(keepRender);
    if (!keepRender) m_renderedImage.reset();
}

void LayerImageUmbrant::stopRendering() {
    // An abandoned render's file is of no more use; a completed one was read and removed already.
    if (m_rendererId != -1) removeOutput();
    m_rendererId = -1;
    // Entries are found by pointer, not by id, because followRender sets m_rendererId to -1 before
    // it calls. erase returns the next iterator, which keeps the loop valid.
    for (auto it = m_renderersMap.begin(); it != m_renderersMap.end();)
        it = it->second == this ? m_renderersMap.erase(it) : std::next(it);
}

bool LayerImageUmbrant::progressCallback(float progress, int rendererId) {
    // The ids of stopped renders are no longer in the map, so a late report cannot move the
    // progress of a newer render.
    if (!m_renderersMap.count(rendererId)) return false;
    // A report that is no number changes nothing, and progress never goes back: the steps already passed
    // on cannot be taken back.
    if (!std::isfinite(progress)) return rendererId == m_rendererId;
    // A report of 1 that single precision rounds down still completes the render.
    const int stepsDone = progress >= 1.0f - 1e-6f ? kRenderSteps
                          : progress <= 0.0f       ? 0
                                                   : int(progress * float(kRenderSteps));
    // Only a new whole step counts as a sign of life. Reports of 0.50 and then 0.52 are both step
    // 15, and the second does not put off the stall.
    if (stepsDone > m_progressSteps) {
        m_progressSteps = stepsDone;
        m_lastProgressTime = now();
    }
    return rendererId == m_rendererId;
}

bool LayerImageUmbrant::waitingForRender() const {
    // Full progress is not enough: until followRender has taken up the result and set the id to
    // -1, the layer is still waiting.
    return m_rendererId != -1 || m_progressSteps < getAORequiredSteps();
}

void LayerImageUmbrant::removeOutput() {
    // The path is cleared afterwards, so a second call does nothing.
    if (!m_outputPath.empty()) unlink(m_outputPath.c_str());
    m_outputPath.clear();
}

// Usable at any point of a run. stopRendering deletes the file only while an id is set, so
// removeOutput covers the rest. When startRender fails before its new render is registered, this
// abandons the one still going from an earlier run.
int LayerImageUmbrant::fail(const char* message) {
    m_errorMessage = translate(message);
    stopRendering();
    removeOutput();
    clearProcess();
    return LayerFailed;
}

int LayerImageUmbrant::process(boost::shared_ptr<Image>& image, int step, int& steps) {
    m_errorMessage.clear();
    steps = 0;
    std::string module;
    // Looked up on every pass, so a sibling that disappears during a render ends it here and not
    // at the stall bound.
    if (umbrantVersionInstalled(module) == -1) return fail("Umbrant not installed");
    if (!image) Layer::initImageFromViewport(image, false, false, false);
    if (step == 0) {
        startProcess();
        return startRender(image, steps);
    }
    return followRender(image, step, steps);
}

int LayerImageUmbrant::startRender(boost::shared_ptr<Image>& image, int& steps) {
    UmbrantBridge* bridge = umbrantBridge();
    std::string module;
    if (umbrantVersionInstalled(module) == -1 || !bridge->moduleDefined(module))
        return fail("Unable to run Umbrant");
    // A changed blend setting needs no request: followRender copies the kept render and goes
    // straight on to combining.
    if (m_mustRecombineOnly) {
        m_progressSteps = kRenderSteps;
        return followRender(image, 0, steps);
    }
    if (!image || !image->isOk()) return fail("Invalid image");

    // Values from an edited file reach the sibling only within their ranges.
    const kt::parameter_map_t parameters = parametersInRange(m_parameterDescriptors);
    bool depthAsMask = false, invertMask = false, override = false;
    kt::get_param("depth_as_mask", parameters, depthAsMask);
    kt::get_param("invert_mask", parameters, invertMask);
    kt::get_param("override_preset_parameters", parameters, override);
    std::string preset, renderMode, quality;
    kt::get_param("preset", parameters, preset);
    kt::get_param("render_mode", parameters, renderMode);
    kt::get_param("quality", parameters, quality);

    UmbrantRequest request;
    // The picture is asked for in the size of the image it is to be blended with; followRender
    // holds it to that.
    request.emplace_back("resolution", UmbrantValue::of(std::vector<long long>{image->width, image->height}));
    const bool presetChosen = !preset.empty() && preset != "none";
    if (presetChosen) request.emplace_back("preset", UmbrantValue::of(preset));
    // A preset alone is sent without further values, so that its own settings apply. With the
    // override both go out, the preset first; with "none" only the values do.
    if (override || preset == "none") {
        auto real = [&](const char* key) {
            float value = 0.0f;
            kt::get_param(key, parameters, value);
            return UmbrantValue::of(double(value));
        };
        auto flag = [&](const char* key) {
            bool value = true;
            kt::get_param(key, parameters, value);
            return UmbrantValue::of(static_cast<long long>(value ? 1 : 0));
        };
        // Projects of older versions stored the modes under these names.
        if (renderMode == "Ambient Occlusion (Colored)") renderMode = "Colored";
        if (renderMode == "Ambient Occlusion") renderMode = "Black and White";
        // The sibling gets row numbers. A mode without a row in the table is left out of the
        // request, whereas an unknown quality further down is sent as row 0.
        const int modeRow = findRenderSetting(g_render_modes, renderMode);
        if (modeRow >= 0)
            request.emplace_back("render_mode", UmbrantValue::of(static_cast<long long>(modeRow)));
        request.emplace_back("occlusion_distance", real("occlusion_distance"));
        request.emplace_back("lens_radius", real("lens_radius"));
        request.emplace_back("bump_scale", real("bump_scale"));
        kt::math::vec4<float> background(1.0f, 1.0f, 1.0f, 1.0f);
        kt::get_param("background_color", parameters, background);
        // Only the three colour parts are sent; the alpha of the parameter is dropped.
        request.emplace_back("background_color",
                             UmbrantValue::of(std::vector<double>{
                                 double(background[0]), double(background[1]), double(background[2])}));
        const int qualityRow = findRenderSetting(g_qualities, quality);
        request.emplace_back("quality",
                             UmbrantValue::of(static_cast<long long>(qualityRow < 0 ? 0 : qualityRow)));
        request.emplace_back("shadow_enabled", flag("shadow_enabled"));
        request.emplace_back("shadow_contrast", real("shadow_contrast"));
        request.emplace_back("shadow_softness", real("shadow_softness"));
        request.emplace_back("opacity", real("ao_opacity"));
        request.emplace_back("gain", real("gain"));
        request.emplace_back("cuts_enabled", flag("cuts_enabled"));
    }
    // The list offers no presets for such a module, but a project may have stored one.
    if (presetChosen && !bridge->respondsTo(module, "getPresets"))
        return fail("Umbrant 2.0 or higher is required to use presets");

    // A file with alpha only when the depth mask is wanted as it is.
    const std::string path = makeOutputPath(depthAsMask && !invertMask ? ".png" : ".bmp");
    if (path.empty()) return fail("Unable to make a temporary file for Umbrant");
    // The old render must go while m_outputPath still names its file. With the new path assigned
    // first, the new file would be deleted and the old one left behind.
    stopRendering();
    removeOutput();
    m_outputPath = path;
    // Each render gets an id of its own, so that reports for the one before are not counted for
    // this one.
    m_rendererId = m_iNextRendererID++;
    m_renderersMap[m_rendererId] = this;
    m_requestWidth = image->width;
    m_requestHeight = image->height;
    // Before the call: a sibling may report, even the end, from inside it.
    m_progressSteps = m_reportedSteps = 0;
    m_lastProgressTime = m_lastFileCheck = now();

    bridge->initializeAPI(module);
    // On either failure, fail takes the id out of the map again and deletes the file made above.
    switch (bridge->renderFrameStart(module, path, request, m_rendererId)) {
    case UmbrantBridge::Accepted:
        break;
    case UmbrantBridge::Negative:
        return fail("Unable to run Umbrant 4");
    default:
        return fail("Unable to run Umbrant 3");
    }
    steps = 1;
    return LayerAgain;
}

LayerImageUmbrant::Output LayerImageUmbrant::readOutput() {
    long long width = 0, height = 0;
    if (!pictureSize(m_outputPath, width, height)) return Output::Unreadable;
    if (width != m_requestWidth || height != m_requestHeight) return Output::WrongSize;
    // Silences the messages of wxWidgets until the method returns: outputComplete may well ask for
    // a picture that is only half written.
    wxLogNull quiet;
    boost::shared_ptr<Image> picture(
        new Image(wxString::FromUTF8(m_outputPath.c_str()), -1, -1, nullptr, false));
    if (!picture->isOk()) return Output::Unreadable;
    // The file is opened a second time for decoding, so the size is checked on the decoded picture
    // too. The kept render is replaced only once both checks have passed.
    if (picture->width != m_requestWidth || picture->height != m_requestHeight) return Output::WrongSize;
    m_renderedImage = picture;
    return Output::Read;
}

// Whether the sibling has written the whole picture although its last report fell short of the end.
bool LayerImageUmbrant::outputComplete() {
    const double t = now();
    // Waits for half a second without progress and then looks at most every half second: with the
    // last progress at 10.0, at 10.5 and 11.0 at the earliest. A file that is empty or incomplete
    // only means not yet, and is no failure.
    if (t - m_lastProgressTime < 0.5 || t - m_lastFileCheck < 0.5) return false;
    m_lastFileCheck = t;
    return readOutput() == Output::Read;
}

int LayerImageUmbrant::followRender(boost::shared_ptr<Image>& image, int step, int& steps) {
    if (m_mustRecombineOnly && m_renderedImage) {
        // Good for one run: the next one renders anew unless the flag is set again.
        m_mustRecombineOnly = false;
        m_progressSteps = m_reportedSteps = kRenderSteps;
        steps = kRenderSteps;
    } else {
        bool written = false;
        if (m_progressSteps < kRenderSteps && m_rendererId != -1) {
            written = outputComplete();
            if (written) m_progressSteps = kRenderSteps;
        }
        // Only the difference is handed on: with 12 steps passed on and 15 reported, this is 3.
        // Within a render progress never falls, so the difference is not negative.
        steps = m_progressSteps - m_reportedSteps;
        m_reportedSteps = m_progressSteps;
        if (m_progressSteps < kRenderSteps) {
            // Comes after the look at the file, so a finished picture saves a render whose last
            // report never came.
            if (now() - m_lastProgressTime > stallBound()) {
                ++stallCount;
                return fail("Umbrant stopped responding");
            }
            return LayerAgain;
        }
        // Read earlier in this run; the mask children still have passes to go.
        if (m_rendererId == -1) return combineImage(image, m_layerImage, step, steps);
        // Cleared before stopRendering, which would otherwise delete the file that is about to be
        // read. The call then only takes the layer out of the map, and later reports are refused.
        m_rendererId = -1;
        stopRendering();
        // outputComplete has already put the picture into m_renderedImage, so it is not decoded
        // twice.
        const Output output = written ? Output::Read : readOutput();
        // Done before the result is examined, so no outcome leaves the file behind.
        removeOutput();
        if (output == Output::Unreadable) {
            m_renderedImage.reset();
            return fail("Unable to read the Umbrant image");
        }
        // WrongSize is tested first because m_renderedImage may then be null. The comparison with
        // image is needed as well, since the view may have changed size after the request.
        if (output == Output::WrongSize || !image || m_renderedImage->width != image->width ||
            m_renderedImage->height != image->height) {
            m_renderedImage.reset();
            return fail("The Umbrant image does not match the view size");
        }
    }
    // A copy, so that the kept render stays apart from the layer's image and can be blended again
    // with other settings.
    m_layerImage.reset(new Image(*m_renderedImage));
    return combineImage(image, m_layerImage, step, steps);
}

} // namespace limnex
