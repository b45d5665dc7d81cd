/*
 * Blends in the view of another scene over at least two passes. Step 0 publishes the scene's time
 * in m_frameTime and returns LayerAgain, which gives the host a chance to show it; step 1 captures
 * the view. Later steps skip both and go on blending the kept m_layerImage.
 */
#include "layers/sources/LayerImageScene.h"

#include "engine/HostView.h"
#include "engine/Image.h"
#include "engine/Translate.h"
#include "layers/sources/SourceDescriptors.h"

namespace limnex {

std::vector<kt::parameter_map_t> LayerImageScene::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerImageScene::getParameterDescriptors() {
    return imageLayerDescriptors(*this, m_parameterDescriptors, [] {
        return std::vector<kt::parameter_map_t>{intFieldDescriptor("Scene", "scene", 1, 1, 10000)};
    });
}

LayerImageScene::LayerImageScene(int id) : LayerImage(id) {
    m_type = 12;
    makeDefaultParameters(LayerImageScene::getParameterDescriptors());
}

int LayerImageScene::process(boost::shared_ptr<Image>& image, int step, int& steps) {
    m_errorMessage.clear();
    steps = 0;
    if (step == 0) {
        startProcess();
        steps = 1;
        if (!image) Layer::initImageFromViewport(image, false, false, false);
        int scene = 1;
        kt::get_param("scene", m_parameters, scene);
        HostView* view = hostView();
        // Scenes count from 1 in the settings and from 0 in the host view, so scene 1 asks for
        // page 0. A missing view gives −1, which fails below like any negative time.
        m_frameTime = view ? view->pageTime(scene - 1, true) : -1.0f;
        if (m_frameTime >= 0.0f) return LayerAgain;
        m_errorMessage = translate("Unable to get scene");
        return LayerFailed;
    }
    if (step == 1) {
        steps = 1;
        initImageFromViewport(m_layerImage);
        // Asked afresh by the next run, so that the processor waits for the host to show the scene again.
        m_frameTime = -1.0f;
        if (!m_layerImage || !m_layerImage->isOk()) {
            m_errorMessage = translate("Unable to get scene");
            return LayerFailed;
        }
    }
    // Also reached by steps after 1, which must find the image captured at step 1 still in
    // m_layerImage.
    return combineImage(image, m_layerImage, step, steps);
}

} // namespace limnex
