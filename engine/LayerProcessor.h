#pragma once

#include "engine/ImageBuffers.h"
#include "engine/LayerStack.h"
#include "params/MathTypes.h"
#include "params/ParameterMap.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>

namespace limnex {

class Image;

// Evaluates a layer stack over the host's view a little at a time: the host's drawing callback calls
// doWork once per redraw, and each call runs steps while they fit in the frame budget, until a step needs
// the host to draw first (a scene, style or display-option change, a custom-size render), one fails, or
// the stack is done. Between calls the host shows getImage() and carries out the scene and style the
// current layer asks for. Main thread only.
class LayerProcessor {
public:
    enum State { Idle = 0, Start = 1, Processing = 2, Finishing = 3, Done = 4, Dirty = 5 };

    explicit LayerProcessor(boost::shared_ptr<LayerStack> stack);

    void start(const kt::parameter_map_t& apiParameters);
    int doWork();
    void stop();

    int getState() const { return m_state; }
    // Whether work remains that the next redraw can do at once, with nothing for the host's timer to
    // carry out first; the tool then asks for that redraw without waiting for the timer.
    bool wantsRedraw() const;
    // The time one doWork call may spend on steps: it starts another step only while the one before
    // would still end within it. At most 0 runs one step per call. The clock gives seconds.
    void setFrameBudget(double seconds) { m_frameBudget = seconds; }
    void setClock(boost::function<double()> clock) { m_clock = clock; }
    // The longest single step since the last start, in the clock's seconds.
    double longestStep() const { return m_longestStep; }
    void makeDirty() {
        m_state = Dirty;
        dropDepth();
    }
    bool isDirty() const;
    void setForceUpdate();
    bool running() const { return m_state != Idle && m_state != Done; }
    bool stoppable() const { return m_state == Processing; }
    bool startedByAPI() const { return !m_apiParameters.empty(); }
    bool usingAPI() const { return !m_apiParameters.empty(); }

    boost::shared_ptr<Image> getImage() const;
    // Changes whenever getImage()'s pixels may have: a step ran or the images were replaced. The view
    // uploads the image again only when it changed.
    unsigned imageVersion() const { return m_imageVersion; }
    void clearImages();
    void clearCache();
    float getProgress() const;
    bool multiPass() const;
    bool canModifyViewPosition() const;

    void setProjectionMatrix(const kt::math::matrix4x4<float>& projection) { m_projection = projection; }
    // Near and far distances of the projection; parallel projections give their box, a degenerate
    // matrix gives 0 and 0.
    void getOpenGLPlanes(float& nearPlane, float& farPlane) const;
    void setStatusText(const std::string& text) const;
    const std::string& getStatusText() const { return m_statusText; }
    void updateProgressStatus() const;
    // Writes the working image to the API's "output_image_file_name"; false (with a status text) when
    // it cannot be written, true when written or nothing was asked.
    bool saveOutputImage();
    // Whether the last run of the render API wrote its output image.
    bool outputSaved() const { return m_outputSaved; }
    // Whether the last run went through every layer: false after a failure or a stop, whose picture is
    // unfinished or an earlier run's.
    bool completed() const { return m_completed; }
    // Whether the finished run waits for the scene it started on while another is shown, which nothing
    // gives back: the run asked for no scene time, so no step of it shows the start's scene again.
    bool startSceneTaken() const;
    // Why the last run of the render API failed, kept when the user's own run starts after it; empty
    // when it did not fail.
    const std::string& apiFailure() const { return m_apiFailure; }

    // The ambient-occlusion bridge: progress reported by the sibling extension for a renderer id, whether
    // the current layer waits for a render, and abandoning the renders of the stack.
    bool AOProgressCallback(float progress, int rendererId);
    bool AORunning() const;
    void stopAO();
    // The host could not carry out what the current layer asked for (a style it refused): the run ends
    // with text as its failure.
    void requestFailed(const std::string& text);

    // Output resolution and the host-facing queries.
    void getResolution(int& width, int& height) const;
    // Whether a render of the API can be rx x ry over the current view: each side within 64 to 16000, and
    // the view's proportions (within the rounding of the view's own size). False with the reason.
    bool apiResolutionFits(int rx, int ry, std::string& reason) const;
    bool customResolution() const;
    bool viewportMaxSizeExceeded() const;
    bool updateGLResolution();
    bool updateCurrentSize();
    float getFrameTime() const;
    const std::string& getStyleToAdd() const;
    int getStyle() const;
    void styleChanged();
    bool hasDisplayOption(const std::string& name) const;
    bool getDisplayOption(const std::string& name) const;
    void updateStartDisplayParameters();
    void getSelectedStyle(std::string& name) const;
    bool isDisplayingShadows() const;
    bool isDisplaying(const std::string& option) const;

    bool m_frameTimeChanged = false;
    bool m_forceUpdate = false;
    boost::function<void(int, const std::string&)> m_progressCallback;

private:
    boost::shared_ptr<LayerStack> m_stack;
    int m_currentLayer = -1;
    int m_pass = -1;
    int m_doneSteps = 0;
    boost::shared_ptr<Image> m_image;
    boost::shared_ptr<Image> m_resultImage;
    boost::shared_ptr<Image> m_parentImage;
    unsigned m_imageVersion = 0;
    int m_state = Idle;
    int m_startPage = -1;
    std::string m_startStyle;
    kt::parameter_map_t m_startDisplayParameters;
    std::string m_noStyle;
    int m_totalSteps = 0;
    std::string m_statusText;
    int m_width = 0;
    int m_height = 0;
    mutable bool m_frameTimeRequested = false;
    bool m_styleChanged = false;
    kt::parameter_map_t m_apiParameters;
    bool m_outputSaved = false;
    bool m_completed = false;
    std::string m_apiFailure;
    kt::math::matrix4x4<float> m_projection;
    int m_glWidth = 0;
    int m_glHeight = 0;
    double m_frameBudget = 0.040;
    double m_longestStep = 0.0;
    boost::function<double()> m_clock;
    // The host's custom-size renders counted at the start of this doWork, and whether one happened since.
    unsigned m_rendersAtCall = 0;
    bool m_hostRendered = false;
    // The view's depth, read at the first redraw of a run and lent to the layers at each: the view stays
    // as it was until the run ends, the view changes or the host draws something for the run, and a read
    // of a large view costs more than a step.
    imagebuffers::Pooled<unsigned char> m_depthBytes;
    imagebuffers::Pooled<float> m_depthFloats;
    int m_depthWidth = 0;
    int m_depthHeight = 0;
    bool readDepth();
    void dropDepth();
    bool m_hostAsked = false;

    double now() const;
    int evaluate();
    bool startSceneShown() const;
    int finishingCheck();
    void fail(const std::string& text);
    void complete();
    boost::shared_ptr<Layer> currentLayer() const;
    // The view's size: the GL viewport's once known, else the host's.
    void viewSize(int& width, int& height) const;
};

} // namespace limnex
