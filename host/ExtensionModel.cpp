#include "host/ExtensionModel.h"

#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "engine/Translate.h"
#include "host/Extension.h"
#include "host/RenderApi.h"
#include "host/RubyCall.h"
#include "host/RubyHelpers.h"
#include "host/SketchUpExtension.h"
#include "layers/sources/LayerImageUmbrant.h"
#include "render/AnimationRenderer.h"
#include "render/RenderRun.h"
#include "ui/ProgressFrame.h"
#include "widgets/ModalDialogs.h"
#include "widgets/OrvGraphicLayout.h"

#include <wx/app.h>

#include <boost/filesystem/operations.hpp>
#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/stream.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace {

long long countScenes(VALUE model) {
    long long count = 0;
    if (!NIL_P(model)) rbx::toInt(rbx::call(rbx::call(model, "pages"), "count"), count);
    return count;
}

} // namespace

// The model's processor as the batch and animation runs drive it.
class ExtensionModel::RunProcessor : public limnex::RenderRun::Processor {
public:
    explicit RunProcessor(ExtensionModel& model) : m_model(model) {}
    void start() override {
        m_model.m_layerProcessor->clearCache();
        if (LimnexToolInstance* tool = m_model.currentLimnexTool())
            tool->startProcessor(kt::parameter_map_t());
        else
            m_model.m_layerProcessor->start(kt::parameter_map_t());
        redraw();
    }
    void stop() override { m_model.m_layerProcessor->stop(); }
    int state() const override { return m_model.m_layerProcessor->getState(); }
    float progress() const override { return m_model.m_layerProcessor->getProgress(); }
    bool completed() const override { return m_model.m_layerProcessor->completed(); }
    std::string failure() const override {
        std::string reason = m_model.m_layerProcessor->getStatusText();
        if (reason.empty()) reason = m_model.m_layerStack->nothingToDraw();
        return reason;
    }
    boost::shared_ptr<limnex::Image> image() const override { return m_model.m_layerProcessor->getImage(); }
    unsigned siblingStalls() const override { return limnex::LayerImageUmbrant::stalls(); }
    double ownBound() const override {
        return m_model.m_layerProcessor->AORunning() ? limnex::LayerImageUmbrant::stallSeconds() : 0.0;
    }
    void redraw() override { ::refreshViewport(); }
    bool sceneTaken() const override { return m_model.m_layerProcessor->startSceneTaken(); }

private:
    ExtensionModel& m_model;
};

ExtensionModel::ExtensionModel(Extension* extension) : SketchUpExtensionModel(extension) {
    boost::system::error_code ec;
    if (!m_extension->m_extensionFolder.empty())
        boost::filesystem::current_path(m_extension->m_extensionFolder, ec);
    if (ec) m_extension->log("Cannot make the extension folder the working folder: " + ec.message());
    // The window lives exactly as long as this object; it is hidden until the tool shows it. Without
    // the toolkit (it could not start) there is no window to delete.
    if (m_extension->m_uiStarted)
        m_layerStackFrame.reset(new limnex::LayerStackFrame(nullptr, this),
                                [](limnex::LayerStackFrame* frame) {
                                    if (wxTheApp) delete frame;
                                });
    m_layerStack = boost::make_shared<limnex::LayerStack>();
    m_layerProcessor = boost::make_shared<limnex::LayerProcessor>(m_layerStack);
    // The renderers' progress windows belong to the layer-stack window and share its theme; without the
    // toolkit there are neither windows nor renderers (their commands are in that window).
    if (m_layerStackFrame) {
        const boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> layout =
            m_layerStackFrame->getGraphicLayout();
        m_batchRenderer = boost::make_shared<limnex::batch_renderer_t>(
            this, std::make_unique<limnex::ProgressView>(m_layerStackFrame.get(), layout, "Batch Progress"));
        m_animationRenderer = boost::make_shared<limnex::animation_renderer_t>(
            this,
            std::make_unique<limnex::ProgressView>(m_layerStackFrame.get(), layout, "Animation Progress"));
        m_runProcessor = std::make_unique<RunProcessor>(*this);
        m_renderRun =
            std::make_unique<limnex::RenderRun>(*m_runProcessor, *m_batchRenderer, *m_animationRenderer);
        // Tests shorten the wait, as they do the sibling's.
        const char* seconds = std::getenv("LIMNEX_NO_PROGRESS_SECONDS");
        if (seconds && std::atof(seconds) > 0.0) m_renderRun->setNoProgressSeconds(std::atof(seconds));
    }
    m_layerProcessor->m_progressCallback = [this](int progress, const std::string& text) {
        updateProgress(progress, text);
    };
}

ExtensionModel::~ExtensionModel() {
    // The object goes when its model closes (or the host quits) or another model becomes the active one.
    const bool closed = !m_extension->m_running || static_cast<Extension*>(m_extension)->m_quitting ||
                        rbx::call(m_sketchupModel, "valid?") == Qfalse;
    const std::string reason = closed ? "the model was closed" : "another model was opened";
    // A batch or animation ends as a failure that names what was not made, told once this object is gone.
    if (m_renderRun && m_renderRun->running()) {
        m_extension->log("The batch or animation render ended: " + reason);
        m_renderRun->modelGone(limnex::translate(reason.c_str()));
        if (m_extension->m_running) showStatus("");
    }
    m_renderRun.reset();
    // The window's preset name is kept for the model's return, while the model stays open.
    if (m_layerStackFrame && !closed)
        static_cast<Extension*>(m_extension)->m_presetNames[m_sketchupModel] = {
            getModelGUID(m_sketchupModel), std::string(m_layerStackFrame->presetName().utf8_str())};
    // A request still waiting learns that its model went away, once the registry no longer holds this
    // object. Its callback stays registered with the module until then.
    if (m_extension->m_running && !NIL_P(m_renderCallback)) {
        SketchUpExtension* extension = m_extension;
        const VALUE callback = m_renderCallback, data = m_renderCallbackData;
        m_extension->call_after_cleanup([=] { endRenderRequest(extension, callback, data, false, reason); });
    }
    m_animationRenderer.reset();
    m_batchRenderer.reset();
    m_layerStackFrame.reset();
    m_layerProcessor.reset();
    m_layerStack.reset();
}

void ExtensionModel::set_file_data(const std::vector<char>& data) {
    if (data.empty()) return;
    // Read where the bytes are: a stack can be most of a gigabyte, and a copy would double it.
    boost::iostreams::stream<boost::iostreams::array_source> stream(data.data(), data.size());
    // The stack's load is all or nothing: a damaged stream leaves it as it was.
    if (!m_layerStack->load(stream))
        refuseStoredData("the layer stack cannot be loaded: " + m_layerStack->getLoadError());
}

void ExtensionModel::get_file_data(std::vector<char>& data) {
    std::ostringstream stream;
    m_layerStack->save(stream);
    const std::string bytes = stream.str();
    data.insert(data.end(), bytes.begin(), bytes.end());
}

void ExtensionModel::init() {
    // The object is made and its stored stack read within one call of the framework, which runs these
    // calls right after.
    m_extension->call_after_cleanup([this] {
        auto& names = static_cast<Extension*>(m_extension)->m_presetNames;
        const auto name = names.find(m_sketchupModel);
        if (name != names.end()) {
            if (m_layerStackFrame && name->second.first == getModelGUID(m_sketchupModel))
                m_layerStackFrame->setPresetLabel(wxString::FromUTF8(name->second.second.c_str()));
            names.erase(name);
        }
        // The host's active tool is the product's tool object of the model object that went.
        VALUE active = rbx::call(rbx::call(m_sketchupModel, "tools"), "active_tool");
        VALUE toolClass = rbx::constant(m_extension->m_module, "Tool");
        if (!NIL_P(active) && !NIL_P(toolClass) && RTEST(rb_obj_is_kind_of(active, toolClass)))
            select_tool("Limnex");
    });
}

LimnexToolInstance* ExtensionModel::currentLimnexTool() const {
    if (!m_currentToolInstance || m_currentToolInstance->tool()->name() != "Limnex") return nullptr;
    return dynamic_cast<LimnexToolInstance*>(m_currentToolInstance);
}

void ExtensionModel::viewChanged(HostChange change) {
    if (LimnexToolInstance* tool = currentLimnexTool()) tool->viewChanged(change);
}

bool ExtensionModel::autoUpdate() const {
    if (m_layerStackFrame) return m_layerStackFrame->autoUpdate();
    bool value = true;
    kt::get_param("auto_update", m_extension->m_settings, value);
    return value;
}

void ExtensionModel::on_timer() {
    // The batch or animation run advances first, whichever tool is current: one that leaving the tool
    // cancelled ends at once. The scene it shows is the processor's to render.
    if (m_renderRun) m_renderRun->tick();
    // A batch or animation that ended in the tick gives the window its commands back at once.
    if (m_layerStackFrame) m_layerStackFrame->refreshCommands();
    if (LimnexToolInstance* tool = dynamic_cast<LimnexToolInstance*>(m_currentToolInstance)) tool->on_timer();
    if (NIL_P(m_renderCallback)) return;

    // The run of a request has ended once the processor no longer holds its settings (it drops them when
    // done, after writing the image) or when it went idle without finishing (a resize stops a run).
    const bool ended = !m_layerProcessor->usingAPI();
    const bool abandoned = !ended && m_layerProcessor->getState() == limnex::LayerProcessor::Idle;
    if (ended || abandoned) {
        const std::string status = m_layerProcessor->getStatusText();
        std::string failure;
        if (abandoned) {
            // Ends the run, so that the processor no longer serves the request.
            m_layerProcessor->stop();
            failure = status.empty() ? "the run stopped" : status;
        } else if (m_renderStopped) {
            failure = "the run was stopped";
        } else if (!m_layerProcessor->apiFailure().empty()) {
            // The status may be the user's own run's by now.
            failure = m_layerProcessor->apiFailure();
        } else if (!status.empty()) {
            failure = status;
        } else if (!m_layerProcessor->completed()) {
            // Nothing failed and nobody but the user, through the window's Stop, ends a run early.
            failure = "the user stopped the run in the " + m_extension->m_dictionaryName + " window";
        } else if (!m_layerProcessor->outputSaved()) {
            failure = "the image was not written";
        }
        finishRenderRequest(failure.empty(), failure);
        // The user's view starts again at the camera of now, unless the callback asked for another render.
        if (NIL_P(m_renderCallback) && !m_layerProcessor->usingAPI())
            if (LimnexToolInstance* tool = currentLimnexTool()) tool->resumeUserView();
        return;
    }
    if (!currentLimnexTool()) {
        // Without the tool there are no redraws, so the run can never advance.
        m_layerProcessor->stop();
        finishRenderRequest(false, "the tool was deselected");
        return;
    }
    // 1.0 is kept for the end: the image is written only when the run has restored the user's scene.
    float progress = m_layerProcessor->getProgress();
    if (progress > 0.99f) progress = 0.99f;
    VALUE answer = rbx::call(m_renderCallback, "call", {DBL2NUM(progress), m_renderCallbackData});
    if (answer != Qtrue && !m_renderStopped) {
        m_renderStopped = true;
        m_layerProcessor->stop();
    }
}

void ExtensionModel::finishRenderRequest(bool success, const std::string& failure) {
    const VALUE callback = m_renderCallback;
    const VALUE data = m_renderCallbackData;
    m_renderCallback = m_renderCallbackData = Qnil;
    m_renderStopped = false;
    endRenderRequest(m_extension, callback, data, success, failure);
}

void ExtensionModel::endRenderRequest(SketchUpExtension* extension, VALUE callback, VALUE data, bool success,
                                      const std::string& failure) {
    if (!success) extension->log("Render request failed: " + failure);
    rbx::call(callback, "call", {DBL2NUM(success ? 1.0 : -1.0), data});

    VALUE callbacks = rbx::classVariable(extension->m_module, "@@BatchCallbacks");
    if (!RB_TYPE_P(callbacks, T_ARRAY)) return;
    for (long i = 0; i + 1 < RARRAY_LEN(callbacks); ++i) {
        if (rb_ary_entry(callbacks, i) == callback && rb_ary_entry(callbacks, i + 1) == data) {
            rbx::call(callbacks, "slice!", {LONG2NUM(i), LONG2NUM(2)});
            break;
        }
    }
}

VALUE ExtensionModel::applyEffect() {
    toggle_tool("Limnex");
    return Qtrue;
}

VALUE ExtensionModel::AOProgressCallback(VALUE progress, VALUE rendererId) {
    double value = 0;
    long long id = 0;
    if (!rbx::toDouble(progress, value) || !rbx::toInt(rendererId, id)) return Qfalse;
    return m_layerProcessor->AOProgressCallback(float(value), int(id)) ? Qtrue : Qfalse;
}

void ExtensionModel::updateProgress(int progress, const std::string& text) {
    // The window first: when the status bar says "Done" the window's commands are already the user's.
    if (m_layerStackFrame) m_layerStackFrame->updateProgress(progress, text);
    showStatus(text);
}

void ExtensionModel::showStatus(const std::string& text) {
    VALUE sketchup = rbx::constant(rb_cObject, "Sketchup");
    if (!NIL_P(sketchup)) rbx::call(sketchup, "status_text=", {rb_str_new(text.data(), long(text.size()))});
}

kt::parameter_map_t& ExtensionModel::settings() {
    return m_extension->m_settings;
}

void ExtensionModel::refreshViewport() {
    ::refreshViewport();
}

void ExtensionModel::openHelp() {
    m_extension->on_help();
}

void ExtensionModel::webLog(const std::string& type, const std::string& params) {
    m_extension->web_log(type, params);
}

std::string ExtensionModel::extensionFolder() const {
    return m_extension->m_extensionFolder.string();
}

bool ExtensionModel::renderersRunning() const {
    return m_renderRun && m_renderRun->running();
}

bool ExtensionModel::renderersIdle() const {
    return m_batchRenderer && m_batchRenderer->state() == limnex::batch_renderer_t::Idle &&
           m_animationRenderer && m_animationRenderer->state() == limnex::batch_renderer_t::Idle;
}

void ExtensionModel::stopRenderers() {
    if (m_animationRenderer) m_animationRenderer->stop();
    if (m_batchRenderer) m_batchRenderer->stop();
}

void ExtensionModel::reportError(const std::string& message) {
    m_extension->log(message);
}

VALUE ExtensionModel::renderFrameStart(VALUE fileName, VALUE options, VALUE callback, VALUE callbackData) {
    if (!RB_TYPE_P(fileName, T_STRING)) throw rbx::type_error("Expected string for filename");
    kt::parameter_map_t parameters;
    param_parser_t parser;
    parser.m_parameters = &parameters;
    if (!parser.parse(options)) throw rbx::type_error(parser.m_error);
    sml::mat<int, 2, 1> resolution;
    if (!kt::get_param("resolution", parameters, resolution)) return Qfalse;
    std::string path;
    try {
        path = rb_to_s(fileName);
    } catch (const std::runtime_error& e) {
        throw rbx::type_error(e.what());
    }
    std::string refusal = renderRequestRefusal(resolution[0], resolution[1]);
    if (refusal.empty()) {
        // The window fills a model's empty stack with its default preset when the tool first comes up, so
        // only a stack still empty after that has nothing to render.
        select_tool("Limnex");
        if (m_layerStack->getLayerCount() == 0) refusal = "the layer stack has no layers";
    }
    if (!refusal.empty()) {
        m_extension->log("Render request refused: " + refusal);
        return Qfalse;
    }

    parameters["resolution_x"] = resolution[0];
    parameters["resolution_y"] = resolution[1];
    parameters["output_image_file_name"] = path;

    // A request that is replaced learns that its run was abandoned.
    if (!NIL_P(m_renderCallback)) finishRenderRequest(false, "replaced by another request");
    m_renderCallback = callback;
    m_renderCallbackData = callbackData;
    m_renderStopped = false;
    VALUE callbacks = rbx::classVariable(m_extension->m_module, "@@BatchCallbacks");
    if (RB_TYPE_P(callbacks, T_ARRAY)) {
        rb_ary_push(callbacks, callback);
        rb_ary_push(callbacks, callbackData);
    }

    if (LimnexToolInstance* tool = currentLimnexTool()) {
        tool->startProcessor(parameters);
        // The run's steps come with the redraws: the first one now, not at the timer's next tick.
        refreshViewport();
    }
    return Qtrue;
}

std::string ExtensionModel::userRunRefusal() const {
    if (m_batchRenderer && m_batchRenderer->running()) return "a batch render is running";
    if (m_animationRenderer && m_animationRenderer->running()) return "an animation render is running";
    if (OrvaneWidgets::ModalDialogs::open() > 0)
        return "a " + m_extension->m_dictionaryName + " dialog is open";
    // The window's run at the output size the user set is the picture the user is about to save.
    bool useViewport = true;
    kt::get_param("resolution_use_viewport", m_layerStack->getParameters(), useViewport);
    if (!useViewport && m_layerProcessor->running() && !m_layerProcessor->usingAPI())
        return "the window's print-size run is running";
    return "";
}

std::string ExtensionModel::renderRequestRefusal(int width, int height) const {
    // The request would take the processor from under the user's run, which would end without a word.
    const std::string userRun = userRunRefusal();
    if (!userRun.empty()) return userRun;
    if (!storedDataError().empty())
        return "the " + m_extension->m_dictionaryName + " data stored in the model cannot be read (" +
               storedDataError() + ")";
    // Only the first stack the window receives, as the tool first comes up, is filled with its default
    // preset: any other empty stack is refused before the tool is selected or the window shown.
    const bool filledWhenShown = m_layerStackFrame && !m_layerStackFrame->getLayerStack();
    if (m_layerStack->getLayerCount() == 0 && !filledWhenShown) return "the layer stack has no layers";
    // The processor would otherwise render at another size than asked.
    std::string reason;
    if (!m_layerProcessor->apiResolutionFits(width, height, reason)) return reason;
    return "";
}

VALUE ExtensionModel::renderFrameStop(VALUE) {
    // The user's batch or animation is not another extension's to end, nor a run under a dialog.
    const std::string userRun = userRunRefusal();
    if (!userRun.empty()) {
        m_extension->log("Render stop refused: " + userRun);
        return Qfalse;
    }
    if (!NIL_P(m_renderCallback)) m_renderStopped = true;
    m_layerProcessor->stop();
    return Qtrue;
}

std::string ExtensionModel::videosFolder() const {
    return static_cast<Extension*>(m_extension)->m_videosFolder.string();
}

void ExtensionModel::renderAnimation(const kt::parameter_map_t& parameters, int width, int height) {
    if (m_animationRenderer) m_animationRenderer->render(parameters, width, height);
}

void ExtensionModel::renderBatch(const kt::parameter_map_t& parameters, int width, int height) {
    if (m_batchRenderer) m_batchRenderer->render(parameters, width, height);
}

int ExtensionModel::sceneCount() const {
    return int(countScenes(getActiveModel()));
}

std::string ExtensionModel::sceneName(int scene) const {
    std::string name;
    if (scene >= 0 && scene < countScenes(m_sketchupModel))
        rbx::toString(
            rbx::call(rbx::call(rbx::call(m_sketchupModel, "pages"), "[]", {INT2NUM(scene)}), "name"), name);
    return name;
}

float ExtensionModel::sceneTransitionTime() const {
    return getPageTransitionTime();
}

float ExtensionModel::sceneTime(int scene, bool includeDelay) const {
    return getPageTime(scene, includeDelay);
}

double ExtensionModel::animationLength() const {
    double total = 0;
    rbx::toDouble(rbx::call(rbx::call(getActiveModel(), "pages"), "slideshow_time"), total);
    return total;
}

namespace {

// What the view shows besides the scene's camera, as the run keeps it: each key of these host objects.
const char* const kShownOptions[] = {"shadow_info", "rendering_options"};

VALUE optionValues(VALUE object) {
    VALUE keys = NIL_P(object) ? Qnil : rbx::call(object, "keys");
    VALUE values = rb_hash_new();
    for (long i = 0; RB_TYPE_P(keys, T_ARRAY) && i < RARRAY_LEN(keys); ++i)
        rb_hash_aset(values, RARRAY_AREF(keys, i), rbx::call(object, "[]", {RARRAY_AREF(keys, i)}));
    return values;
}

// The run's own change of the view, which the tool does not take for the user's; afterwards, when kept,
// the style, shadows and rendering options the view shows are what restoreShownView puts back.
void runChange(ExtensionModel& model, const std::function<void()>& change, bool keep) {
    if (LimnexToolInstance* tool = model.currentLimnexTool())
        tool->changeHost(change);
    else
        change();
    if (!keep) return;
    VALUE active = getActiveModel();
    VALUE shown = rb_hash_new();
    for (const char* options : kShownOptions)
        rb_hash_aset(shown, rbx::utf8(options), optionValues(rbx::call(active, options)));
    rb_hash_aset(shown, rbx::utf8("style"), rbx::call(rbx::call(active, "styles"), "selected_style"));
    rbx::setClassVariable(model.extension()->m_module, "@@RunShownView", shown);
}

} // namespace

void ExtensionModel::showForRun(const std::function<void()>& show) {
    const bool again = m_showAsBefore;
    m_showAsBefore = false;
    runChange(*this, show, !again);
    if (again) restoreShownView();
}

void ExtensionModel::selectScene(int scene) {
    showForRun([scene] {
        VALUE pages = rbx::call(getActiveModel(), "pages");
        rbx::call(pages, "selected_page=", {rbx::call(pages, "[]", {INT2NUM(scene)})});
    });
}

void ExtensionModel::showFrameAt(double time) {
    showForRun([time] { rbx::call(rbx::call(getActiveModel(), "pages"), "show_frame_at", {DBL2NUM(time)}); });
}

void ExtensionModel::restoreShownView() {
    const VALUE shown = rbx::classVariable(m_extension->m_module, "@@RunShownView");
    if (!RB_TYPE_P(shown, T_HASH)) return;
    runChange(
        *this,
        [&] {
            VALUE active = getActiveModel();
            VALUE styles = rbx::call(active, "styles");
            const VALUE style = rb_hash_aref(shown, rbx::utf8("style"));
            if (!NIL_P(style) && rbx::call(styles, "selected_style") != style)
                rbx::call(styles, "selected_style=", {style});
            for (const char* options : kShownOptions) {
                VALUE object = rbx::call(active, options);
                const VALUE values = rb_hash_aref(shown, rbx::utf8(options));
                VALUE keys = RB_TYPE_P(values, T_HASH) ? rbx::call(values, "keys") : Qnil;
                for (long i = 0; !NIL_P(object) && RB_TYPE_P(keys, T_ARRAY) && i < RARRAY_LEN(keys); ++i) {
                    VALUE key = RARRAY_AREF(keys, i), value = rb_hash_aref(values, key);
                    if (!RTEST(rb_equal(rbx::call(object, "[]", {key}), value)))
                        rbx::call(object, "[]=", {key, value});
                }
            }
        },
        false);
}

std::string ExtensionModel::renderingsFolder() const {
    return static_cast<Extension*>(m_extension)->m_renderingsFolder.string();
}

std::string ExtensionModel::modelPath() const {
    return m_modelPath.string();
}
