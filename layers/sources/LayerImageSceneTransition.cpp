/*
 * Builds one image from views captured between the times of two scenes. A pass sets m_frameTime,
 * and m_style when styles are mixed, for the capture made by the pass after it, so request and
 * capture lie one step apart. Step 0 just asks, step 1 starts m_layerImage from a copy of the
 * input, and later steps blend captures into it until the last one hands it to combineImage. A
 * failed check or capture before that calls clearProcess(), which also drops the style state.
 */
#include "layers/sources/LayerImageSceneTransition.h"

#include "engine/HostView.h"
#include "engine/Image.h"
#include "engine/Translate.h"
#include "layers/common/LayerFilter.h"
#include "layers/sources/SourceDescriptors.h"

#include <algorithm>
#include <cfloat>

namespace limnex {

std::vector<kt::parameter_map_t> LayerImageSceneTransition::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerImageSceneTransition::getParameterDescriptors() {
    return imageLayerDescriptors(*this, m_parameterDescriptors, [] {
        // Colour burn is not offered for laying frames over one another.
        kt::parameter_map_t blend =
            choiceDescriptor("Transition blend mode", "transition_blend_mode", "normal",
                             {{"Normal", "normal"},
                              {"Overlay", "overlay"},
                              {"Multiply", "multiply"},
                              {"Add", "add"},
                              {"Subtract", "subtract"},
                              {"Difference", "difference"},
                              {"Hard light", "hard_light"},
                              {"Screen", "screen"}});
        kt::parameter_map_t start =
            sliderDescriptor("Transition start opacity", "transition_start_opacity", 0.2f, 0.0f, 1.0f);
        kt::parameter_map_t end =
            sliderDescriptor("Transition end opacity", "transition_end_opacity", 0.5f, 0.0f, 1.0f);
        // Has to happen before the list is built, because the braces copy the maps.
        start.erase("control_type");
        end.erase("control_type");
        return std::vector<kt::parameter_map_t>{
            intFieldDescriptor("Scene 1", "scene_1", 1, 1, 1000),
            intFieldDescriptor("Scene 2", "scene_2", 2, 1, 1000),
            intFieldDescriptor("Steps", "steps", 10, 2, 100),
            blend,
            start,
            end,
            choiceDescriptor("Style mix mode", "style_mix_mode", "default",
                             {{"Default", "default"}, {"Blend", "blend"}})};
    });
}

LayerImageSceneTransition::LayerImageSceneTransition(int id) : LayerImage(id) {
    m_type = 13;
    makeDefaultParameters(LayerImageSceneTransition::getParameterDescriptors());
}

namespace {

// The transition's settings read in one place, so that getRequiredSteps() and process() work from
// the same values. Style mixing is on for "blend" and off for any other mode.
struct Transition {
    int scene1 = 1, scene2 = 1, steps = 0;
    std::string blendMode;
    float startOpacity = 0.0f, endOpacity = 1.0f;
    bool mixStyles = false;

    explicit Transition(const kt::parameter_map_t& p) {
        kt::get_param("scene_1", p, scene1);
        kt::get_param("scene_2", p, scene2);
        kt::get_param("steps", p, steps);
        kt::get_param("transition_blend_mode", p, blendMode);
        kt::get_param("transition_start_opacity", p, startOpacity);
        kt::get_param("transition_end_opacity", p, endOpacity);
        std::string mode;
        kt::get_param("style_mix_mode", p, mode);
        mixStyles = mode == "blend";
    }
};

} // namespace

// Ten steps give 11, or 22 with style mixing, where a frame is captured once per style.
int LayerImageSceneTransition::getRequiredSteps() const {
    const Transition t(parametersInRange(m_parameterDescriptors));
    const int steps = std::max(t.steps, 0);
    return t.mixStyles ? 2 * steps + 2 : steps + 1;
}

// Puts the style back to −1, the value that requests no particular scene's style, and releases the
// half-mixed frame.
void LayerImageSceneTransition::clearProcess() {
    LayerImage::clearProcess();
    m_style = -1;
    m_styleMixImage.reset();
}

bool LayerImageSceneTransition::capture(boost::shared_ptr<Image>& frame) {
    initImageFromViewport(frame);
    if (frame && frame->isOk()) return true;
    m_errorMessage = translate("Unable to capture the view");
    return false;
}

int LayerImageSceneTransition::process(boost::shared_ptr<Image>& image, int step, int& steps) {
    m_errorMessage.clear();
    steps = 0;
    if (step == 0) startProcess();
    // State 2 goes straight to blending the stored picture, without asking the host for anything.
    if (m_processState == 2) return combineImage(image, m_layerImage, step, steps);
    if (m_processState != 1) {
        steps = 1;
        return LayerAgain;
    }
    if (!image) Layer::initImageFromViewport(image, false, false, false);

    const Transition t(parametersInRange(m_parameterDescriptors));
    HostView* view = hostView();
    const int s1 = t.scene1 - 1, s2 = t.scene2 - 1;
    const float t1 = view ? view->pageTime(s1, true) : -1.0f;
    const float t2 = view ? view->pageTime(s2, false) : -1.0f;
    // Both times must exist and the second must be later; equal times or scenes in reverse order
    // end here.
    if (t1 < 0.0f || t2 < 0.0f || t2 - t1 <= FLT_EPSILON) {
        m_errorMessage = translate("Unable to get scene transition");
        clearProcess();
        return LayerFailed;
    }
    // Frame times divide by the number of steps; without one there is no transition to lay.
    if (t.steps < 1) {
        m_errorMessage = translate("The transition needs at least one step");
        clearProcess();
        return LayerFailed;
    }

    // With style mixing two steps share a frame: step 1 still belongs to frame 0, steps 2 and 3 to
    // frame 1.
    const int frame = t.mixStyles ? step / 2 : step;
    m_style = -1;
    // Odd steps request the second scene's style and even ones the first's. As the capture comes a
    // step later, an odd step captures the first style and an even one the second.
    if (t.mixStyles && view) m_style = view->pageStyleIndex(step % 2 == 1 ? s2 : s1);
    // From time 2 to 6 in 4 steps, frame 1 asks for 3. The min keeps the request from passing the
    // second scene.
    m_frameTime = std::min(t1 + (t2 - t1) * (float(frame) / float(t.steps)), t2);
    if (step == 0) {
        steps = 1;
        return LayerAgain;
    }

    // v reaches 1 at frame steps + 1, the last one, where the opacity meets its end value. With 10
    // steps and opacities 0.2 to 0.5, frame 1 gives 0.2 + 0.3 / 11, about 0.227, and frame 11
    // gives 0.5.
    const float v = float(frame) / float(t.steps + 1);
    const float opacity = t.startOpacity + (t.endOpacity - t.startOpacity) * v;
    boost::shared_ptr<Image> captured;
    if (step == 1) {
        if (!image || !image->isOk()) {
            m_errorMessage = translate("Invalid image");
            clearProcess();
            return LayerFailed;
        }
        // A copy, so that frames pile up here while the input stays as it was for the final blend.
        // With style mixing the view is then captured a second time, as a separate image for step
        // 2 to blend the other style into.
        m_layerImage.reset(new Image(*image));
        if (!capture(captured) ||
            combineImageNoChildren(m_layerImage, captured, t.blendMode, opacity) != LayerDone ||
            (t.mixStyles && !capture(m_styleMixImage))) {
            clearProcess();
            return LayerFailed;
        }
    } else if (!t.mixStyles) {
        if (!capture(captured) ||
            combineImageNoChildren(m_layerImage, captured, t.blendMode, opacity) != LayerDone) {
            clearProcess();
            return LayerFailed;
        }
    } else if (step % 2 == 1) {
        // Holds this frame in the first scene's style until the next even step; nothing is laid
        // onto m_layerImage yet.
        if (!capture(m_styleMixImage)) {
            clearProcess();
            return LayerFailed;
        }
    } else {
        // The frame in the second scene's style over the one in the first's, its weight rising.
        if (!capture(captured) ||
            combineImageNoChildren(m_styleMixImage, captured, "normal", v * v) != LayerDone ||
            combineImageNoChildren(m_layerImage, m_styleMixImage, t.blendMode, opacity) != LayerDone) {
            clearProcess();
            return LayerFailed;
        }
    }

    // With 10 steps this comes at step 11, or at step 22 with style mixing, after that step's
    // capture has been laid.
    if (frame > t.steps) {
        // The next run asks for its first time afresh, so the processor waits for the host to show it.
        m_frameTime = -1.0f;
        m_style = -1;
        return combineImage(image, m_layerImage, step, steps);
    }
    steps = 1;
    return LayerAgain;
}

} // namespace limnex
