#include "host/LimnexTool.h"

#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "engine/Translate.h"
#include "host/ExtensionModel.h"
#include "host/RubyCall.h"
#include "host/RubyHelpers.h"
#include "host/SketchUpExtension.h"
#include "render/AnimationRenderer.h"
#include "render/RenderRun.h"
#include "ui/LayerStackFrame.h"

#include <algorithm>

#include <cstdio>

namespace {

// Raises the flag while the tool changes the host itself, so that the notifications of the change are not
// taken for the user's.
struct ChangingHost {
    bool& flag;
    explicit ChangingHost(bool& f) : flag(f) { flag = true; }
    ~ChangingHost() { flag = false; }
};

} // namespace

SketchUpToolInstance* LimnexTool::create_instance(SketchUpExtensionModel* model) {
    return new LimnexToolInstance(this, model);
}

LimnexToolInstance::LimnexToolInstance(SketchUpTool* tool, SketchUpExtensionModel* model)
    : SketchUpToolInstance(tool, model), m_productModel(dynamic_cast<ExtensionModel*>(model)) {}

LimnexToolInstance::~LimnexToolInstance() {
    cleanupContext();
}

ExtensionModel* LimnexToolInstance::productModel() const {
    return m_productModel;
}

boost::shared_ptr<limnex::LayerStack> LimnexToolInstance::layerStack() const {
    return productModel()->m_layerStack;
}

boost::shared_ptr<limnex::LayerProcessor> LimnexToolInstance::layerProcessor() const {
    return productModel()->m_layerProcessor;
}

boost::shared_ptr<limnex::LayerStackFrame> LimnexToolInstance::layerStackFrame() const {
    return productModel()->m_layerStackFrame;
}

boost::shared_ptr<limnex::batch_renderer_t> LimnexToolInstance::batchRenderer() const {
    return productModel()->m_batchRenderer;
}

boost::shared_ptr<limnex::animation_renderer_t> LimnexToolInstance::animationRenderer() const {
    return productModel()->m_animationRenderer;
}

bool LimnexToolInstance::rendererRunning() const {
    return productModel()->renderersRunning();
}

void LimnexToolInstance::changeHost(const std::function<void()>& change) {
    {
        const ChangingHost changing(m_bChangingHost);
        change();
    }
    noteOwnView();
}

void LimnexToolInstance::noteOwnView() {
    getViewInformation(m_ownView);
    m_ownShadows = shadowState();
}

void LimnexToolInstance::on_activate(VALUE) {
    if (!m_productModel) return;
    const boost::shared_ptr<limnex::LayerStackFrame> frame = layerStackFrame();
    // A processor serving the render API is not shown to the user.
    if (frame && !frame->IsShown() && !layerProcessor()->usingAPI()) frame->Show(true);
    if (frame) {
        frame->setLayerProcessor(layerProcessor());
        frame->setLayerStack(layerStack());
    }
    layerStack()->clearCache();
    if (!layerProcessor()->usingAPI()) layerProcessor()->makeDirty();
}

void LimnexToolInstance::on_deactivate(VALUE) {
    if (!m_productModel) return;
    // Leaving the tool with its window shown hides the window and ends the user's runs; with the window
    // already hidden by the user, runs go on. A run of the render API goes on either way (its request
    // notices when it cannot advance).
    const boost::shared_ptr<limnex::LayerStackFrame> frame = layerStackFrame();
    if (!frame || !frame->IsShown()) return;
    frame->Show(false);
    if (const auto batch = batchRenderer()) batch->stop();
    if (const auto animation = animationRenderer()) animation->stop();
    if (!layerProcessor()->usingAPI()) layerProcessor()->stop();
}

void LimnexToolInstance::on_resume(VALUE) {
    refreshViewport();
}

void LimnexToolInstance::startProcessor(const kt::parameter_map_t& apiParameters) {
    if (!m_productModel) return;
    layerProcessor()->start(apiParameters);
    // A start announced in the status bar is fulfilled by this one; left set it would hold every step.
    m_bStartPending = false;
    m_bSteppedWhileProcessing = false;
    m_bRestartWhenDone = false;
    getViewInformation(m_viewInformation);
}

void LimnexToolInstance::resumeUserView() {
    if (!m_productModel) return;
    // The request's steps and a camera change seen meanwhile belong to its run, not to the view's.
    m_bSteppedWhileProcessing = false;
    m_bRestartWhenDone = false;
    m_bHoldAutoStart = false;
    getViewInformation(m_viewInformation);
    layerProcessor()->clearCache();
    layerProcessor()->makeDirty();
    refreshViewport();
}

void LimnexToolInstance::tickSoon() {
    VALUE module = theExtension() ? theExtension()->m_module : Qnil;
    if (!NIL_P(module)) rbx::call(module, "tick_soon");
}

void LimnexToolInstance::getViewInformation(std::vector<double>& out) const {
    out.clear();
    VALUE camera = rbx::call(getActiveView(), "camera");
    if (NIL_P(camera)) return;
    for (const char* vector : {"eye", "direction", "up"}) {
        VALUE v = rbx::call(camera, vector);
        for (const char* axis : {"x", "y", "z"}) {
            double d = 0;
            rbx::toDouble(rbx::call(v, axis), d);
            out.push_back(d);
        }
    }
    out.push_back(rbx::call(camera, "perspective?") == Qtrue ? 1.0 : 0.0);
}

void LimnexToolInstance::writeDisplayOptions(VALUE model) {
    const boost::shared_ptr<limnex::LayerProcessor> processor = layerProcessor();
    struct Row {
        const char* option;
        const char* object;
        const char* key;
        bool negated;
        int fromVersion;
    };
    static const Row rows[] = {
        {"shadows", "shadow_info", "DisplayShadows", false, 0},
        {"axes", "rendering_options", "DisplaySketchAxes", false, 0},
        {"guides", "rendering_options", "HideConstructionGeometry", true, 0},
        {"section_cuts", "rendering_options", "DisplaySectionCuts", false, 15},
        {"display_section_planes", "rendering_options", "DisplaySectionPlanes", false, 15},
    };
    const int major = m_model->extension()->m_hostVersion[0];
    for (const Row& row : rows) {
        if (major < row.fromVersion || !processor->hasDisplayOption(row.option)) continue;
        VALUE target = rbx::call(model, row.object);
        if (NIL_P(target)) continue;
        const bool value = processor->getDisplayOption(row.option) != row.negated;
        rbx::call(target, "[]=", {rbx::utf8(row.key), value ? Qtrue : Qfalse});
    }
}

void LimnexToolInstance::on_timer() {
    if (!m_productModel) return;
    const boost::shared_ptr<limnex::LayerProcessor> processor = layerProcessor();
    const int state = processor->getState();
    if (state != limnex::LayerProcessor::Processing && state != limnex::LayerProcessor::Finishing) {
        if (state == limnex::LayerProcessor::Dirty || state == limnex::LayerProcessor::Start ||
            m_bStartPending || m_bHoldAutoStart)
            refreshViewport();
        return;
    }

    VALUE model = getActiveModel();
    if (NIL_P(model)) return;
    const ChangingHost changing(m_bChangingHost);
    bool changed = false;
    VALUE pages = rbx::call(model, "pages");
    long long pageCount = 0;
    rbx::toInt(rbx::call(pages, "count"), pageCount);
    if (pageCount > 0) {
        const float time = processor->getFrameTime();
        if (time >= 0.0f) {
            rbx::call(pages, "show_frame_at", {DBL2NUM(time)});
            processor->m_frameTimeChanged = false;
            changed = true;
        }
    }

    VALUE styles = rbx::call(model, "styles");
    const std::string styleToAdd = processor->getStyleToAdd();
    const int style = processor->getStyle();
    if (style != -1 || !styleToAdd.empty()) {
        if (!styleToAdd.empty()) {
            bool ok = false;
            VALUE added = rbx::call(styles, "add_style", {rbx::utf8(validUtf8(styleToAdd)), Qtrue}, &ok);
            // A style the host refuses would hold the run for ever; it ends with the reason instead.
            if (!ok || !RTEST(added)) {
                processor->requestFailed(limnex::translate("Unable to add the style") + " \"" + styleToAdd +
                                         "\"");
                refreshViewport();
                return;
            }
        } else {
            long long count = 0;
            rbx::toInt(rbx::call(styles, "count"), count);
            if (style >= 0 && style < count)
                rbx::call(styles, "selected_style=", {rbx::call(styles, "[]", {INT2NUM(style)})});
        }
        writeDisplayOptions(model);
        processor->styleChanged();
        changed = true;
    }
    if (changed) noteOwnView();

    if (state == limnex::LayerProcessor::Finishing && layerStack()->hasStyleLayers()) {
        bool purge = false;
        kt::get_param("purge_styles", m_model->extension()->m_settings, purge);
        if (purge) rbx::call(styles, "purge_unused");
    }

    if (processor->AORunning() || state == limnex::LayerProcessor::Processing) refreshViewport();
    // Finishing waits for the scene and style of the start to be shown again; the redraw checks it.
    if (state == limnex::LayerProcessor::Finishing) refreshViewport();
}

std::string LimnexToolInstance::shadowState() const {
    std::string state;
    VALUE info = rbx::call(getActiveModel(), "shadow_info");
    VALUE keys = NIL_P(info) ? Qnil : rbx::call(info, "keys");
    if (!RB_TYPE_P(keys, T_ARRAY)) return state;
    for (long i = 0; i < RARRAY_LEN(keys); ++i) {
        std::string key, value;
        rbx::toString(RARRAY_AREF(keys, i), key);
        rbx::toString(rbx::call(rbx::call(info, "[]", {RARRAY_AREF(keys, i)}), "inspect"), value);
        state += key + "=" + value + "\n";
    }
    return state;
}

bool LimnexToolInstance::cameraMoved() {
    std::vector<double> information;
    getViewInformation(information);
    if (information == m_viewInformation) return false;
    m_viewInformation = information;
    return true;
}

bool LimnexToolInstance::isOwnChange(HostChange change) {
    if (change == HostChange::View) {
        if (m_ownView.empty()) return false;
        std::vector<double> now;
        getViewInformation(now);
        if (now == m_ownView) return true;
        m_ownView.clear();
    } else if (change == HostChange::Shadows) {
        if (m_ownShadows.empty()) return false;
        if (shadowState() == m_ownShadows) return true;
        m_ownShadows.clear();
    }
    return false;
}

void LimnexToolInstance::viewChanged(HostChange change) {
    if (!m_productModel) return;
    const boost::shared_ptr<limnex::LayerProcessor> processor = layerProcessor();
    if (m_bChangingHost || isOwnChange(change)) return;
    // While a batch or animation runs the view is the run's: a scene the user shows meanwhile is replaced by
    // the run's own.
    if (rendererRunning()) {
        if (change == HostChange::View) productModel()->m_renderRun->viewDisturbed();
        return;
    }
    if (processor->startedByAPI()) return;
    if (m_bSteppedWhileProcessing && !processor->canModifyViewPosition()) {
        if (!cameraMoved()) return;
        if (productModel()->autoUpdate()) {
            m_bRestartWhenDone = true;
            refreshViewport();
            processor->clearImages();
        } else {
            m_model->toggle_tool("NULL");
        }
        return;
    }
    if (!processor->multiPass()) {
        processor->clearCache();
        processor->makeDirty();
        return;
    }
    // A multi-pass stack keeps refining its picture while the camera stays; with no run going, a camera
    // that moved needs a new one, or the view would keep the old camera's picture.
    if (processor->running() || change != HostChange::View || !cameraMoved()) return;
    processor->clearCache();
    processor->makeDirty();
}

namespace limnex {

bool selectPagesTime(float time) {
    VALUE model = getActiveModel();
    if (NIL_P(model)) return false;
    long long count = 0;
    rbx::toInt(rbx::call(rbx::call(model, "pages"), "count"), count);
    if (count <= 0) return false;
    // The time goes to the timer as a value; no Ruby source is made from it.
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", double(time));
    VALUE module = theExtension() ? theExtension()->m_module : Qnil;
    if (NIL_P(module)) return false;
    bool ok = false;
    VALUE scheduled = rbx::call(module, "show_frame_later", {DBL2NUM(std::strtod(text, nullptr))}, &ok);
    return ok && RTEST(scheduled);
}

bool selectPage(int index) {
    VALUE model = getActiveModel();
    if (NIL_P(model) || index < 0) return false;
    long long count = 0;
    rbx::toInt(rbx::call(rbx::call(model, "pages"), "count"), count);
    if (count <= 0 || index >= count) return false;
    // A scene left out of the animation has no time at which it is shown.
    const float time = getPageTime(index, true);
    return time >= 0.0f && selectPagesTime(time);
}

int getSelectedPage() {
    VALUE model = getActiveModel();
    if (NIL_P(model)) return -1;
    VALUE pages = rbx::call(model, "pages");
    VALUE selected = rbx::call(pages, "selected_page");
    if (NIL_P(selected)) return -1;
    long long count = 0;
    rbx::toInt(rbx::call(pages, "count"), count);
    for (long long i = 0; i < count; ++i)
        if (rbx::call(pages, "[]", {LL2NUM(i)}) == selected) return int(i);
    return -1;
}

} // namespace limnex
