#include "layers/sources/LayerImageColor.h"

#include "engine/Image.h"
#include "engine/Translate.h"
#include "layers/filters/LayerFilter.h"
#include "layers/sources/SourceDescriptors.h"
#include "params/MathTypes.h"

#include <memory>

namespace limnex {

std::vector<kt::parameter_map_t> LayerImageColor::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerImageColor::getParameterDescriptors() {
    return imageLayerDescriptors(*this, m_parameterDescriptors, [] {
        kt::parameter_map_t color = colorDescriptor("Color", "color", 1.0f, 1.0f, 1.0f, 1.0f);
        return std::vector<kt::parameter_map_t>{color};
    });
}

LayerImageColor::LayerImageColor(int id) : LayerImage(id) {
    m_type = 15;
    makeDefaultParameters(LayerImageColor::getParameterDescriptors());
}

int LayerImageColor::process(boost::shared_ptr<Image>& image, int step, int& steps) {
    m_errorMessage.clear();
    steps = 0;
    if (step == 0) {
        steps = 1;
        std::unique_ptr<unsigned char[]> mask;
        if (!beginSourceStep(*this, image, mask, translate("Unable to generate image"))) return LayerFailed;
        kt::math::vec4<float> color(1.0f, 1.0f, 1.0f, 1.0f);
        kt::get_param("color", m_parameters, color);
        m_layerImage.reset(new Image(image->width, image->height, color, mask.get()));
        if (!m_layerImage->isOk()) {
            m_errorMessage = translate("Unable to generate image");
            return LayerFailed;
        }
    }
    return combineImage(image, m_layerImage, step, steps);
}

} // namespace limnex
