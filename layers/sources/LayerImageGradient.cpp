/*
 * Computes an edge image from the image below and hands it to runSourceStep for blending. The
 * settings come from LayerGradient's own descriptors, and the whole parameter map goes to
 * getGradient, so this class never reads the settings itself.
 */
#include "layers/sources/LayerImageGradient.h"

#include "engine/Image.h"
#include "engine/Translate.h"
#include "layers/sources/SourceDescriptors.h"

namespace limnex {

std::vector<kt::parameter_map_t> LayerImageGradient::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerImageGradient::getParameterDescriptors() {
    return imageLayerDescriptors(*this, m_parameterDescriptors,
                                 [] { return LayerGradient::getParameterDescriptors(); });
}

LayerImageGradient::LayerImageGradient(int id) : LayerImage(id) {
    m_type = 22;
    makeDefaultParameters(LayerImageGradient::getParameterDescriptors());
}

int LayerImageGradient::process(boost::shared_ptr<Image>& image, int step, int& steps) {
    return runSourceStep(*this, image, step, steps, translate("Invalid image"),
                         [this](const boost::shared_ptr<Image>& below, const unsigned char* mask) {
                             // The 8-bit depth has one byte per pixel of the processing size; of another
                             // size it is not used.
                             const unsigned char* depth = getViewportDepth();
                             // For example, a processing size of 800 × 600 over a 400 × 300 image
                             // drops the depth, since its rows would not line up with the pixels.
                             int width = 0, height = 0;
                             getProcessingSize(width, height);
                             if (width != below->width || height != below->height) depth = nullptr;
                             // Result 2 alone counts as failure; any other value lets the step go
                             // on with m_layerImage.
                             if (getGradient(below, depth, mask, m_parameters, m_layerImage) != 2)
                                 return true;
                             m_errorMessage = translate("Unable to compute the gradient");
                             return false;
                         });
}

} // namespace limnex
