#pragma once

#include "host/SketchUpTool.h"
#include "host/StackTexture.h"
#include "params/MathTypes.h"
#include "params/ParameterMap.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <vector>

class ExtensionModel;

namespace limnex {
class LayerStack;
class LayerProcessor;
class batch_renderer_t;
class animation_renderer_t;
class LayerStackFrame;
} // namespace limnex

// What a host notification reports as changed: the camera, the shadow settings, or the model's content
// (layers, materials), which the tool itself never changes.
enum class HostChange { View, Shadows, Model };

// The product's tool; its per-model instance draws the processed view.
class LimnexTool : public SketchUpTool {
public:
    LimnexTool() : SketchUpTool("Limnex") {}
    SketchUpToolInstance* create_instance(SketchUpExtensionModel* model) override;
};

// The tool of one model. The host's redraws are the product's main loop: each one runs one step of the
// model's layer processor and draws its image over the view; the host timer carries out what the layers
// ask of the host (scene time, style, display options) and keeps the redraws coming while a run is on.
class LimnexToolInstance : public SketchUpToolInstance {
public:
    LimnexToolInstance(SketchUpTool* tool, SketchUpExtensionModel* model);
    ~LimnexToolInstance() override;

    void on_activate(VALUE view) override;
    void on_deactivate(VALUE view) override;
    void on_suspend(VALUE) override {}
    void on_resume(VALUE view) override;
    void on_draw(VALUE view) override;
    void on_get_menu(VALUE) override {}
    bool auto_refresh() override { return false; }

    // The product's model object; null when the tool is used with another kind of model object, and
    // the tool then does nothing.
    ExtensionModel* productModel() const;
    boost::shared_ptr<limnex::LayerStack> layerStack() const;
    boost::shared_ptr<limnex::LayerProcessor> layerProcessor() const;
    // Null when the extension runs without a user interface, and so are the renderers.
    boost::shared_ptr<limnex::LayerStackFrame> layerStackFrame() const;
    boost::shared_ptr<limnex::batch_renderer_t> batchRenderer() const;
    boost::shared_ptr<limnex::animation_renderer_t> animationRenderer() const;

    bool rendererRunning() const;
    // Carries out a change of the host's view that is the run's own, not the user's: the notifications it
    // raises, now or later, are not taken for the user's.
    void changeHost(const std::function<void()>& change);
    void startProcessor(const kt::parameter_map_t& apiParameters);
    // After a render request: the live view runs again at the current camera, as after a change of it.
    void resumeUserView();
    // Asks the host for a tick of the timer as soon as this callback returns.
    void tickSoon();
    void drawStackImage();
    void initContext();
    void cleanupContext();

    void on_timer();
    void viewChanged(HostChange change);
    void getViewInformation(std::vector<double>& out) const;

    unsigned m_textureId = 0;
    limnex::StackTexture m_stackTexture;
    bool m_bStartPending = false;
    bool m_bHoldAutoStart = false;
    bool m_bGlewInitialised = false;
    bool m_bSteppedWhileProcessing = false;
    bool m_bRestartWhenDone = false;
    std::vector<double> m_viewInformation;
    // Set while the timer changes the host's scene, style and display options for the processor: the
    // notifications those changes raise are the run's own doing, not the user's.
    bool m_bChangingHost = false;
    // The camera and shadow settings as the timer's last change left them. A host may deliver the
    // notifications of that change later, once the flag above is down; one that finds the host still so is
    // the run's own. Dropped when the user's change is seen.
    std::vector<double> m_ownView;
    std::string m_ownShadows;

private:
    ExtensionModel* m_productModel;

    kt::math::matrix4x4<float> readProjection();
    void writeDisplayOptions(VALUE model);
    std::string shadowState() const;
    bool isOwnChange(HostChange change);
    // Keeps the camera and shadows as the tool's own change of the host left them.
    void noteOwnView();
    // Whether the camera differs from the one last seen, which it then becomes.
    bool cameraMoved();
};

namespace limnex {

// The projection of the host's shader uniforms: the model-view-projection matrix times the inverse of
// the model-view matrix, in OpenGL's convention.
kt::math::matrix4x4<float> projectionFromUniforms(const kt::math::matrix4x4<float>& modelViewProjection,
                                                  const kt::math::matrix4x4<float>& modelView);
// The horizontal texture offset that makes an image of imageWidth x imageHeight fill a viewport of
// width x height by its height, centred: positive when the view is relatively wider (the texture range
// reaches past both image edges), negative when it is narrower (cropped equally left and right).
int stackImageOffset(int imageWidth, int imageHeight, int width, int height);

// Scenes of the active model. selectPagesTime moves them to an animation time from a one-shot host timer,
// after the current callback; selectPage to the time of one scene. getSelectedPage is -1 without one.
bool selectPagesTime(float time);
bool selectPage(int index);
int getSelectedPage();

} // namespace limnex
