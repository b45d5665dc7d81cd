#pragma once

#include "host/HostRenderDialogHost.h"
#include "host/LimnexTool.h"
#include "host/SketchUpExtensionModel.h"
#include "params/ParameterMap.h"
#include "render/RendererHost.h"
#include "ui/LayerStackFrame.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>
#include <string>

class Extension;

namespace limnex {
class LayerStack;
class LayerProcessor;
class batch_renderer_t;
class animation_renderer_t;
class RenderRun;
} // namespace limnex

// The product's object for the active model: the model's layer stack, which the model file keeps as a
// project stream, the processor that evaluates it over the view, the layer-stack window (created hidden;
// the tool shows it) and the batch and animation renderers with the run that the tool's timer ticks.
class ExtensionModel : public SketchUpExtensionModel,
                       public limnex::LayerStackFrameOwner,
                       public limnex::RendererHost {
public:
    explicit ExtensionModel(Extension* extension);
    ~ExtensionModel() override;

    void on_layer_changed(VALUE, VALUE) override { viewChanged(HostChange::Model); }
    void on_material_change(VALUE, VALUE) override { viewChanged(HostChange::Model); }
    void on_material_remove(VALUE, VALUE) override { viewChanged(HostChange::Model); }
    void on_shadow_info_changed(VALUE, VALUE) override { viewChanged(HostChange::Shadows); }
    void on_view_changed(VALUE) override { viewChanged(HostChange::View); }
    void on_timer() override;
    // Once the stored stack is read: a model the user comes back to gets its window's preset name again,
    // and the tool the host still holds active for it is chosen again, so that the window, the picture
    // and the tool's work come back as they were.
    void init() override;

    // Loads the stored project stream into the stack; a stream that cannot be read leaves the stack
    // empty and the stored data in the model.
    void set_file_data(const std::vector<char>& data) override;
    void get_file_data(std::vector<char>& data) override;

    VALUE applyEffect();
    VALUE AOProgressCallback(VALUE progress, VALUE rendererId);
    void updateProgress(int progress, const std::string& text);

    // Renders the view through the stack into fileName; options {"resolution" => [w, h]} are required, each
    // side within 64 to 16000 pixels and in the view's proportions. Refused (false, the reason in the log)
    // while a run of the user's goes or one of our dialogs is open (userRunRefusal), when the model's
    // stored stack could not be read, or when the stack is empty even after the tool came up (a model's
    // first activation fills it with the window's default preset).
    // Progress goes to callback.call(progress, callbackData) on every timer tick; the last call carries
    // 1.0 when the image file was written and -1.0 when the run failed or was stopped, and then the
    // callback is released.
    VALUE renderFrameStart(VALUE fileName, VALUE options, VALUE callback, VALUE callbackData);
    VALUE renderFramePause(VALUE) { return Qtrue; }
    VALUE renderFrameResume(VALUE) { return Qtrue; }
    // Stops the processor's run; refused (false, the reason in the log) while a run of the user's goes or one
    // of our dialogs is open.
    VALUE renderFrameStop(VALUE);

    // Whether the view follows every change: the window's setting, or without a window (no user
    // interface) "auto_update" in the extension's settings, default on.
    bool autoUpdate() const;

    // What the layer-stack window asks of its model object (the renderers ask the folder, the host's windows
    // and the log too).
    kt::parameter_map_t& settings() override;
    void refreshViewport() override;
    void openHelp() override;
    void webLog(const std::string& type, const std::string& params) override;
    std::string extensionFolder() const override;
    bool storedStackRefused() const override { return keepsStoredData(); }
    bool renderersRunning() const override;
    bool renderersIdle() const override;
    void stopRenderers() override;
    void reportError(const std::string& message) override;
    void showStatus(const std::string& text) override;
    // What the window's batch and animation commands ask of it.
    const limnex::RenderDialogHost& renderDialogHost() const override { return m_renderDialogHost; }
    std::string videosFolder() const override;
    void renderAnimation(const kt::parameter_map_t& parameters, int width, int height) override;
    void renderBatch(const kt::parameter_map_t& parameters, int width, int height) override;
    // What the batch and animation renderers ask of it.
    int sceneCount() const override;
    std::string sceneName(int scene) const override;
    float sceneTransitionTime() const override;
    float sceneTime(int scene, bool includeDelay) const override;
    double animationLength() const override;
    void selectScene(int scene) override;
    void showFrameAt(double time) override;
    void showAsBefore() override { m_showAsBefore = true; }
    std::string renderingsFolder() const override;
    std::string modelPath() const override;
    // The model's tool instance of the product while it is the current tool; null otherwise.
    LimnexToolInstance* currentLimnexTool() const;

    boost::shared_ptr<limnex::LayerStack> m_layerStack;
    boost::shared_ptr<limnex::LayerProcessor> m_layerProcessor;
    // Null when the extension runs without a user interface.
    boost::shared_ptr<limnex::LayerStackFrame> m_layerStackFrame;
    boost::shared_ptr<limnex::batch_renderer_t> m_batchRenderer;
    boost::shared_ptr<limnex::animation_renderer_t> m_animationRenderer;
    // Drives whichever renderer runs; null without renderers.
    std::unique_ptr<limnex::RenderRun> m_renderRun;
    VALUE m_renderCallback = Qnil;
    VALUE m_renderCallbackData = Qnil;

private:
    void viewChanged(HostChange change);
    // What another extension's request or stop must leave alone: the user's batch, animation or print-size
    // run, or a modal dialog of ours waiting for the user (a request would select the tool again and rebuild
    // the window under it; a Save image asks for its file in one). Empty when there is none.
    std::string userRunRefusal() const;
    // Why a render request of width x height cannot start now; empty when it can.
    std::string renderRequestRefusal(int width, int height) const;
    // Tells the render request its outcome and releases its callback.
    void finishRenderRequest(bool success, const std::string& failure);
    static void endRenderRequest(SketchUpExtension* extension, VALUE callback, VALUE data, bool success,
                                 const std::string& failure);

    class RunProcessor;
    std::unique_ptr<RunProcessor> m_runProcessor;
    bool m_renderStopped = false;
    // Set until the next scene the run shows, which is put back as the run last had it.
    bool m_showAsBefore = false;
    void restoreShownView();
    // Shows a scene or frame for the run through show, as the run last had it after showAsBefore.
    void showForRun(const std::function<void()>& show);
    limnex::HostRenderDialogHost m_renderDialogHost;
};
