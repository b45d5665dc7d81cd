#include "layers/sources/LayerImageGradient.h"

#include "engine/Image.h"
#include "engine/Translate.h"
#include "layers/sources/SourceDescriptors.h"

#include <memory>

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
    m_errorMessage.clear();
    steps = 0;
    if (step == 0) {
        steps = 1;
        std::unique_ptr<unsigned char[]> mask;
        if (!beginSourceStep(*this, image, mask, translate("Invalid image"))) return LayerFailed;
        // The 8-bit depth has one byte per pixel of the processing size; of another size it is not used.
        const unsigned char* depth = getViewportDepth();
        int width = 0, height = 0;
        getProcessingSize(width, height);
        if (width != image->width || height != image->height) depth = nullptr;
        if (getGradient(image, depth, mask.get(), m_parameters, m_layerImage) == 2) {
            m_errorMessage = translate("Unable to compute the gradient");
            return LayerFailed;
        }
    }
    return combineImage(image, m_layerImage, step, steps);
}

} // namespace limnex
