#include "engine/LayerProcessor.h"

#include "engine/AORender.h"
#include "engine/HostView.h"
#include "engine/Image.h"
#include "engine/ImageFile.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/RenderTimes.h"
#include "engine/SteadyClock.h"
#include "engine/Translate.h"

#include <boost/filesystem/path.hpp>
#include <wx/log.h>
#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace limnex {

namespace {

const int kMinResolution = 64;
const int kAOLayerType = 20;
const int kMaxResolution = 16000;

// Counted over all processors, so that a version never names the picture of another processor that
// happens to sit at the same address.
unsigned nextImageVersion() {
    static unsigned versions = 0;
    return ++versions;
}

bool inRange(int64_t value) {
    return value >= kMinResolution && value <= kMaxResolution;
}

} // namespace

LayerProcessor::LayerProcessor(boost::shared_ptr<LayerStack> stack) : m_stack(stack) {}

double LayerProcessor::now() const {
    if (m_clock) return m_clock();
    return steadySeconds();
}

bool LayerProcessor::wantsRedraw() const {
    if (AORunning()) return false;
    if (m_state == Start || m_state == Processing)
        return !m_frameTimeChanged && !m_styleChanged && !m_hostRendered;
    // The timer gives back the scene, style and display options of the start; with none of them ever
    // asked for, the next redraw can finish at once.
    return m_state == Finishing && !m_hostAsked && !m_frameTimeRequested && !m_stack->hasStyleLayers() &&
           startSceneShown();
}

bool LayerProcessor::isDirty() const {
    return m_state == Dirty || (m_stack && m_stack->isDirty());
}

void LayerProcessor::setForceUpdate() {
    m_state = Idle;
    m_forceUpdate = true;
}

boost::shared_ptr<Image> LayerProcessor::getImage() const {
    return m_resultImage ? m_resultImage : m_image;
}

void LayerProcessor::clearImages() {
    m_imageVersion = nextImageVersion();
    m_image.reset();
    m_resultImage.reset();
}

void LayerProcessor::clearCache() {
    if (m_stack) m_stack->clearCache();
}

float LayerProcessor::getProgress() const {
    if (m_totalSteps == 0) return 1.0f;
    const float p = float(m_doneSteps) / float(m_totalSteps);
    return p > 1.0f ? 1.0f : p;
}

bool LayerProcessor::multiPass() const {
    return m_stack && m_stack->multiPass();
}
bool LayerProcessor::canModifyViewPosition() const {
    return m_stack && m_stack->canModifyViewPosition();
}

void LayerProcessor::getOpenGLPlanes(float& nearPlane, float& farPlane) const {
    const float p10 = m_projection[10], p14 = m_projection[14];
    nearPlane = farPlane = 0.0f;
    if (m_projection[15] == 1.0f && m_projection[11] == 0.0f) {
        // Parallel projection: depth is linear, so the planes come straight from scale and offset.
        if (p10 == 0.0f) return;
        nearPlane = (p14 + 1.0f) / p10;
        farPlane = (p14 - 1.0f) / p10;
        return;
    }
    if (p10 == 1.0f || p10 == -1.0f) return;
    nearPlane = 2.0f * p14 / (2.0f * p10 - 2.0f);
    farPlane = (p10 - 1.0f) * nearPlane / (p10 + 1.0f);
}

void LayerProcessor::setStatusText(const std::string& text) const {
    if (m_progressCallback) m_progressCallback(0, text);
}

void LayerProcessor::updateProgressStatus() const {
    if (!m_statusText.empty() || !m_apiParameters.empty()) return;
    const float p = getProgress();
    const int percent = int(p * 100.0f);
    std::string text;
    // A run that is giving the host back its start's scene and style still holds the window's commands: it
    // says "Done" once it has ended, when they are the user's again.
    const bool ended = m_state != Start && m_state != Processing && m_state != Finishing;
    if (p == 1.0f && ended) {
        text = translate("Done");
    } else {
        char number[32];
        std::snprintf(number, sizeof number, ": %i%%", percent);
        text = translate("Processing") + number;
    }
    if (m_progressCallback) m_progressCallback(percent, text);
}

void LayerProcessor::start(const kt::parameter_map_t& apiParameters) {
    m_stack->makeDirty(false);
    m_currentLayer = 0;
    m_pass = 0;
    m_doneSteps = 0;
    HostView* view = hostView();
    m_startPage = view ? view->selectedPage() : -1;
    m_statusText.clear();
    m_completed = false;
    m_state = Start;
    m_totalSteps = m_stack->getRequiredSteps();
    m_frameTimeRequested = m_frameTimeChanged = m_styleChanged = m_forceUpdate = false;
    m_hostRendered = m_hostAsked = false;
    m_longestStep = 0.0;
    dropDepth();
    if (&apiParameters != &m_apiParameters) m_apiParameters = apiParameters;
    // Only a new request forgets whether the last one's image was written: the user's own run can start
    // between a request's end and the moment its caller asks how it went.
    if (!m_apiParameters.empty()) {
        m_outputSaved = false;
        RenderTimes::current().reset();
        m_apiFailure.clear();
    }
    stopAO();
    int width = 0, height = 0;
    getResolution(width, height);
    if (width != m_width || height != m_height) m_stack->clearCache();
    m_width = width;
    m_height = height;
    updateStartDisplayParameters();
    updateProgressStatus();
}

void LayerProcessor::fail(const std::string& text) {
    m_statusText = text;
    if (!m_apiParameters.empty()) m_apiFailure = text;
    if (m_progressCallback) m_progressCallback(0, m_statusText);
}

void LayerProcessor::complete() {
    m_doneSteps = m_totalSteps;
    m_state = Done;
    updateProgressStatus();
    saveOutputImage();
    m_apiParameters.clear();
}

int LayerProcessor::doWork() {
    m_rendersAtCall = Layer::hostRenderCount();
    int width = 0, height = 0;
    getResolution(width, height);
    if (width != m_width || height != m_height) {
        if (m_state == Start || m_state == Processing || m_state == Finishing)
            m_statusText = translate("Limnex stopped because of a resolution change");
        m_width = m_height = 0;
        m_state = Idle;
        dropDepth();
        m_doneSteps = m_totalSteps;
        updateProgressStatus();
        if (m_progressCallback) m_progressCallback(0, m_statusText);
        return Idle;
    }
    if (m_state == Start) {
        m_imageVersion = nextImageVersion();
        if (m_stack->multiPass() && !m_resultImage) {
            if (m_image) {
                m_resultImage.reset(new Image(*m_image));
                m_image.reset();
            } else {
                // At the view's own size the GL read is enough; only a custom size needs the host to render.
                const bool custom = customResolution();
                Layer::initImageFromViewport(m_resultImage, false, false, false, custom ? m_width : -1,
                                             custom ? m_height : -1, nullptr);
                if (m_resultImage) m_image.reset(new Image(*m_resultImage));
            }
        } else {
            m_image.reset();
        }
        m_parentImage.reset();
    }
    updateProgressStatus();
    switch (m_state) {
    case Idle:
        return Idle;
    case Done:
        m_doneSteps = m_totalSteps;
        updateProgressStatus();
        return Done;
    case Finishing:
        return finishingCheck();
    case Processing:
        if (m_frameTimeChanged || m_styleChanged) return Processing;
        return evaluate();
    default:
        return evaluate();
    }
}

int LayerProcessor::evaluate() {
    // The stack's own time: the step less the host's captures inside it.
    const double capturedBefore = RenderTimes::current().capture;
    RenderTimer timer(&RenderTimes::stack);
    struct LessCaptures {
        double before;
        ~LessCaptures() { RenderTimes::current().stack -= RenderTimes::current().capture - before; }
    } lessCaptures{capturedBefore};
    m_imageVersion = nextImageVersion();
    const int startState = m_state;
    const double callStart = now();
    boost::shared_ptr<Layer> layer = m_stack->getLayer(m_currentLayer);
    bool error = false;
    bool finished = true;

    const bool custom = customResolution();
    if (!readDepth()) error = true;

    if (!error && m_stack->getLayerCount() > 0) {
        float nearPlane = 0.0f, farPlane = 0.0f;
        getOpenGLPlanes(nearPlane, farPlane);
        for (int i = 0; i < m_stack->getLayerCount(); ++i) {
            const boost::shared_ptr<Layer> each = m_stack->getLayer(i);
            if (custom)
                each->setCustomViewportSize(m_width, m_height);
            else
                each->setCustomViewportSize(-1, -1);
            each->setViewportDepth(m_depthBytes.get(), m_depthFloats.get(), nearPlane, farPlane, m_width,
                                   m_height);
        }
    }

    double stepStart = callStart, longestStep = 0.0;
    std::string captureError;
    while (!error && layer) {
        if (layer->isChild()) {
            layer = m_stack->getLayer(++m_currentLayer);
            continue;
        }
        const float frameTime = getFrameTime();
        const std::string styleToAdd = getStyleToAdd();
        const int style = getStyle();
        int steps = layer->getRequiredSteps();
        int result = LayerDone;
        if (layer->visible()) {
            if (layer->processRequireParentImage()) {
                if (!m_parentImage && m_image) m_parentImage.reset(new Image(*m_image));
            } else {
                m_parentImage.reset();
            }
            // A render keeps no copy of each layer's picture: the copies serve a later evaluation of the
            // same view at the same size, which a render never has, and at its largest sizes they would be
            // most of its memory.
            const bool keepCache = m_apiParameters.empty();
            const unsigned captureFailures = Layer::captureFailures();
            result = layer->processCached(m_image, m_parentImage, m_image, m_pass, steps, keepCache);
            // A layer left without a picture because the view could not be captured fails for that.
            if (result != LayerDone && result != LayerAgain && Layer::captureFailures() != captureFailures)
                captureError = Layer::captureFailure();
            m_hostRendered = Layer::hostRenderCount() != m_rendersAtCall;
        }
        const float newFrameTime = getFrameTime();
        const std::string& newStyleToAdd = getStyleToAdd();
        const int newStyle = getStyle();
        m_frameTimeChanged = newFrameTime != frameTime && newFrameTime != -1.0f;
        m_styleChanged = (!newStyleToAdd.empty() &&
                          boost::filesystem::path(newStyleToAdd) != boost::filesystem::path(styleToAdd)) ||
                         (newStyle != style && newStyle != -1);
        if (m_frameTimeChanged || m_styleChanged) m_hostAsked = true;
        m_doneSteps += steps;
        const double end = now();
        longestStep = std::max(longestStep, end - stepStart);
        m_longestStep = std::max(m_longestStep, end - stepStart);
        if (result == LayerAgain) {
            ++m_pass;
            // Another step in this redraw only when the host has nothing to draw first, no render of the
            // sibling is awaited (its step would only look again) and a step as long as the longest so far
            // still ends within the budget.
            if (m_frameTimeChanged || m_styleChanged || m_hostRendered || AORunning() ||
                m_frameBudget <= 0.0 || end - callStart + longestStep > m_frameBudget) {
                finished = false;
                break;
            }
            updateProgressStatus();
            stepStart = end;
            continue;
        }
        if (result != LayerDone) {
            std::string message =
                translate("Error on") + " " + layer->getName() + ": " + layer->m_errorMessage;
            if (layer->m_errorMessage.empty()) message += translate("the layer gave no reason");
            fail(captureError.empty() ? message : captureError);
            error = true;
            break;
        }
        ++m_currentLayer;
        m_pass = 0;
        layer = m_stack->getLayer(m_currentLayer);
        updateProgressStatus();
        stepStart = now();
    }

    // The layers get the depth again at the next redraw; none may keep pointing at it meanwhile.
    for (int i = 0; i < m_stack->getLayerCount(); ++i)
        m_stack->getLayer(i)->setViewportDepth(nullptr, nullptr, 0, 0);
    // What the host draws for the run (a scene, a style, a render) may change the depth of the view.
    if (m_frameTimeChanged || m_styleChanged || m_hostRendered || AORunning()) dropDepth();

    if (!error && !m_image && usingAPI()) {
        // Nothing was drawn: a render request has no picture to save, and says why. The live view of such
        // a stack is simply the model's, and the renderers ask the stack themselves.
        const std::string nothing = m_stack->nothingToDraw();
        if (!nothing.empty()) {
            fail(nothing);
            error = true;
        }
    }
    if (error || !m_image) {
        // A failed render of the API writes no file; the caller hears of the failure instead.
        if (error) m_apiParameters.erase("output_image_file_name");
        m_state = Finishing;
        m_resultImage.reset();
        m_doneSteps = m_totalSteps;
        m_currentLayer = -1;
        updateProgressStatus();
    } else if (finished) {
        m_resultImage = m_image;
        m_completed = true;
        if (startState == Processing) {
            m_doneSteps = m_totalSteps;
            m_currentLayer = -1;
            m_state = Finishing;
        } else {
            complete();
        }
    } else {
        m_state = Processing;
    }
    if (m_state != Processing) dropDepth();
    return m_state;
}

bool LayerProcessor::readDepth() {
    bool floats = false;
    for (int i = 0; i < m_stack->getLayerCount() && !floats; ++i) {
        const boost::shared_ptr<Layer> layer = m_stack->getLayer(i);
        floats = layer && layer->usesDepthFloats();
    }
    if (m_depthBytes && (m_depthFloats || !floats) && m_depthWidth == m_width && m_depthHeight == m_height)
        return true;
    dropDepth();
    // A depth that cannot be read for want of memory is a capture of the view that failed.
    const unsigned captureFailures = Layer::captureFailures();
    const auto depthFailure = [&](const char* text) {
        return Layer::captureFailures() != captureFailures ? Layer::captureFailure() : translate(text);
    };
    m_depthBytes = Layer::createViewportDepth(m_width, m_height);
    if (!m_depthBytes) {
        fail(depthFailure("Unable to create viewport depth"));
        return false;
    }
    if (floats) {
        m_depthFloats = Layer::createViewportDepthFloat(m_width, m_height);
        if (!m_depthFloats) {
            m_depthBytes.reset();
            fail(depthFailure("Unable to create viewport depth float"));
            return false;
        }
    }
    m_depthWidth = m_width;
    m_depthHeight = m_height;
    return true;
}

void LayerProcessor::dropDepth() {
    m_depthBytes.reset();
    m_depthFloats.reset();
    m_depthWidth = m_depthHeight = 0;
}

bool LayerProcessor::startSceneTaken() const {
    if (m_state != Finishing || m_frameTimeRequested) return false;
    HostView* view = hostView();
    return view && view->selectedPage() != m_startPage;
}

bool LayerProcessor::startSceneShown() const {
    HostView* view = hostView();
    std::string style;
    getSelectedStyle(style);
    const int page = view ? view->selectedPage() : -1;
    return page == m_startPage && style == m_startStyle;
}

int LayerProcessor::finishingCheck() {
    if (startSceneShown()) complete();
    return m_state;
}

void LayerProcessor::stop() {
    // A stopped render of the API writes no file: its picture is unfinished or from an earlier run.
    m_apiParameters.erase("output_image_file_name");
    dropDepth();
    if (m_state == Processing || m_state == Finishing) {
        stopAO();
        m_doneSteps = m_totalSteps;
        m_currentLayer = -1;
        m_state = Finishing;
    } else if (m_state != Done) {
        m_state = Done;
        saveOutputImage();
        m_apiParameters.clear();
    }
}

bool LayerProcessor::saveOutputImage() {
    std::string fileName;
    if (!kt::get_param("output_image_file_name", m_apiParameters, fileName)) return true;
    m_outputSaved = false;
    if (!m_image || !m_image->isOk()) {
        fail(translate("No image to save to") + " " + fileName);
        return false;
    }
    // The caller gets the size it asked for or a failure, never another size.
    int rx = 0, ry = 0;
    kt::get_param("resolution_x", m_apiParameters, rx);
    kt::get_param("resolution_y", m_apiParameters, ry);
    if (m_image->width != rx || m_image->height != ry) {
        fail(translate("Unable to save the image") + " " + fileName + ": the image is " +
             std::to_string(m_image->width) + "x" + std::to_string(m_image->height) + ", not the " +
             std::to_string(rx) + "x" + std::to_string(ry) + " asked for");
        return false;
    }
    std::string error;
    bool written = false;
    {
        RenderTimer timer(&RenderTimes::saving);
        written = writeImageFile(*m_image, m_image->width, m_image->height, fileName, error);
    }
    if (!written) {
        fail(translate("Unable to save the image") + " " + fileName + (error.empty() ? "" : ": " + error));
        return false;
    }
    m_outputSaved = true;
    writeLog("render times: " + RenderTimes::current().text());
    return true;
}

bool LayerProcessor::AOProgressCallback(float progress, int rendererId) {
    AORenderLayer* layer = findAORenderer(rendererId);
    return layer && layer->progressCallback(progress, rendererId);
}

bool LayerProcessor::AORunning() const {
    const boost::shared_ptr<Layer> layer = currentLayer();
    if (!layer || layer->getType() != kAOLayerType) return false;
    const AORenderLayer* renderer = dynamic_cast<const AORenderLayer*>(layer.get());
    return renderer && renderer->waitingForRender();
}

void LayerProcessor::stopAO() {
    if (!m_stack) return;
    for (int i = 0; i < m_stack->getLayerCount(); ++i) {
        const boost::shared_ptr<Layer> layer = m_stack->getLayer(i);
        if (layer->getType() != kAOLayerType) continue;
        if (AORenderLayer* renderer = dynamic_cast<AORenderLayer*>(layer.get())) renderer->stopRendering();
    }
}

void LayerProcessor::requestFailed(const std::string& text) {
    if (m_state != Processing) return;
    fail(text);
    m_apiParameters.erase("output_image_file_name");
    m_frameTimeChanged = m_styleChanged = false;
    m_state = Finishing;
    dropDepth();
    m_resultImage.reset();
    m_imageVersion = nextImageVersion();
    m_doneSteps = m_totalSteps;
    m_currentLayer = -1;
    stopAO();
}

boost::shared_ptr<Layer> LayerProcessor::currentLayer() const {
    if (!m_stack || m_currentLayer < 0) return boost::shared_ptr<Layer>();
    return m_stack->getLayer(m_currentLayer);
}

bool LayerProcessor::viewportMaxSizeExceeded() const {
    if (!m_stack || !m_apiParameters.empty()) return false;
    int limit = 2;
    kt::get_param("max_viewport_resolution", m_stack->getParameters(), limit);
    if (limit <= 0) return false;
    int width = 0, height = 0;
    Layer::getScreenSize(width, height);
    return int64_t(width) * int64_t(height) > int64_t(limit) * 1000000;
}

bool LayerProcessor::customResolution() const {
    if (!m_stack) return false;
    if (!m_apiParameters.empty()) return true;
    bool useViewport = true;
    kt::get_param("resolution_use_viewport", m_stack->getParameters(), useViewport);
    return !useViewport || viewportMaxSizeExceeded();
}

void LayerProcessor::viewSize(int& width, int& height) const {
    Layer::getScreenSize(width, height);
    if (m_glWidth > 0 && m_glHeight > 0) {
        width = m_glWidth;
        height = m_glHeight;
    }
}

namespace {

// The height of a picture rx wide in the proportions of a width x height view, in single precision.
int64_t heightForWidth(int rx, int width, int height) {
    return int64_t(float(rx) / (float(width) / float(height)));
}

// Whether ry is the height of a picture rx wide in the view's proportions, give or take what the view's
// own height, a whole number of pixels, leaves uncertain: half a view pixel at the picture's scale.
bool heightFitsView(int rx, int ry, int width, int height) {
    const double exact = double(rx) * height / width;
    return std::abs(double(ry) - exact) <= 1.0 + 0.5 * double(rx) / width;
}

} // namespace

bool LayerProcessor::apiResolutionFits(int rx, int ry, std::string& reason) const {
    if (!inRange(rx) || !inRange(ry)) {
        reason = "the resolution must lie within 64 to 16000 pixels";
        return false;
    }
    int width = 0, height = 0;
    viewSize(width, height);
    if (width <= 0 || height <= 0) {
        reason = "the view has no size";
        return false;
    }
    if (heightFitsView(rx, ry, width, height)) return true;
    // The picture is the view's: a size in other proportions cannot be made.
    const std::string view = std::to_string(width) + "x" + std::to_string(height);
    reason = "an image " + std::to_string(rx) + " pixels wide has the proportions of the " + view +
             " view only when it is " + std::to_string(heightForWidth(rx, width, height)) +
             " pixels high, not " + std::to_string(ry);
    return false;
}

void LayerProcessor::getResolution(int& width, int& height) const {
    int hostWidth = 0, hostHeight = 0;
    Layer::getScreenSize(hostWidth, hostHeight);
    viewSize(width, height);
    if (!customResolution() || width <= 0 || height <= 0) return;
    const bool api = !m_apiParameters.empty();
    bool useViewport = true;
    kt::get_param("resolution_use_viewport", m_stack->getParameters(), useViewport);
    int rx = 0, ry = 0;
    if (api) {
        kt::get_param("resolution_x", m_apiParameters, rx);
        kt::get_param("resolution_y", m_apiParameters, ry);
    } else if (!useViewport) {
        kt::get_param("resolution_x", m_stack->getParameters(), rx);
        kt::get_param("resolution_y", m_stack->getParameters(), ry);
    } else {
        rx = hostWidth;
        ry = hostHeight;
    }
    if (!inRange(rx) || !inRange(ry)) return;
    // A render of the API is the size asked for when the view's proportions allow it.
    const int64_t derived =
        api && heightFitsView(rx, ry, width, height) ? int64_t(ry) : heightForWidth(rx, width, height);
    if (!inRange(derived)) return;
    int64_t outWidth = rx, outHeight = derived;
    if (!api && useViewport) {
        int limit = 2;
        kt::get_param("max_viewport_resolution", m_stack->getParameters(), limit);
        const int64_t pixels = int64_t(limit) * 1000000;
        if (limit > 0 && outWidth * outHeight > pixels) {
            const float s = std::sqrt(float(pixels) / float(outWidth * outHeight));
            const int64_t scaledWidth = int64_t(float(outWidth) * s);
            const int64_t scaledHeight = int64_t(float(outHeight) * s);
            if (!inRange(scaledWidth) || !inRange(scaledHeight)) return;
            outWidth = scaledWidth;
            outHeight = scaledHeight;
        }
    }
    width = int(outWidth);
    height = int(outHeight);
}

bool LayerProcessor::updateGLResolution() {
    Layer::setScreenSizeGL(0, 0);
    int width = 0, height = 0;
    Layer::getScreenSizeGL(width, height);
    if (width < 0 || height < 0) return false;
    m_glWidth = width;
    m_glHeight = height;
    return true;
}

bool LayerProcessor::updateCurrentSize() {
    int width = 0, height = 0;
    getResolution(width, height);
    const bool changed = width != m_width || height != m_height;
    m_width = width;
    m_height = height;
    return changed;
}

float LayerProcessor::getFrameTime() const {
    if (m_state == Finishing) {
        if (!m_frameTimeRequested) return -1.0f;
        HostView* view = hostView();
        return view ? view->pageTime(m_startPage) : -1.0f;
    }
    const boost::shared_ptr<Layer> layer = currentLayer();
    if (!layer) return -1.0f;
    if (layer->m_frameTime >= 0.0f) m_frameTimeRequested = true;
    return layer->m_frameTime;
}

const std::string& LayerProcessor::getStyleToAdd() const {
    const boost::shared_ptr<Layer> layer = currentLayer();
    if (m_state == Finishing || !layer) return m_noStyle;
    return layer->m_styleToAdd;
}

int LayerProcessor::getStyle() const {
    if (m_state == Finishing) {
        HostView* view = hostView();
        return view ? view->styleIndex(m_startStyle) : -1;
    }
    const boost::shared_ptr<Layer> layer = currentLayer();
    return layer ? layer->m_style : -1;
}

void LayerProcessor::styleChanged() {
    m_styleChanged = false;
    const boost::shared_ptr<Layer> layer = currentLayer();
    if (layer && layer->keepAfter()) updateStartDisplayParameters();
}

bool LayerProcessor::hasDisplayOption(const std::string& name) const {
    if (m_state == Finishing) return kt::has_param(name.c_str(), m_startDisplayParameters);
    const boost::shared_ptr<Layer> layer = currentLayer();
    return layer && layer->getType() == 14;
}

bool LayerProcessor::getDisplayOption(const std::string& name) const {
    bool value = false;
    if (m_state == Finishing) {
        kt::get_param(name.c_str(), m_startDisplayParameters, value);
        return value;
    }
    // The style layer keeps the display options it wants among its own parameters.
    const boost::shared_ptr<Layer> layer = currentLayer();
    if (layer && layer->getType() == 14) kt::get_param(name.c_str(), layer->getParameters(), value);
    return value;
}

void LayerProcessor::updateStartDisplayParameters() {
    getSelectedStyle(m_startStyle);
    kt::set_param("shadows", m_startDisplayParameters, isDisplayingShadows());
    kt::set_param("axes", m_startDisplayParameters, isDisplaying("DisplaySketchAxes"));
    // The host keeps the negation of "guides"; writing it back negates again, so the user's value returns.
    kt::set_param("guides", m_startDisplayParameters, !isDisplaying("HideConstructionGeometry"));
    kt::set_param("section_cuts", m_startDisplayParameters, isDisplaying("DisplaySectionCuts"));
    kt::set_param("display_section_planes", m_startDisplayParameters, isDisplaying("DisplaySectionPlanes"));
}

void LayerProcessor::getSelectedStyle(std::string& name) const {
    HostView* view = hostView();
    name = view ? view->selectedStyle() : std::string();
}

bool LayerProcessor::isDisplayingShadows() const {
    HostView* view = hostView();
    return view && view->isDisplayingShadows();
}

bool LayerProcessor::isDisplaying(const std::string& option) const {
    HostView* view = hostView();
    return view && view->isDisplaying(option);
}

} // namespace limnex
