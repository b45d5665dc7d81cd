/*
 * Fills an image the size of the one below with a single colour and leaves the blending to
 * runSourceStep. The constructor takes its defaults from the descriptor list, and process() reads
 * the colour back under the same "color" key.
 */
#include "layers/sources/LayerImageColor.h"

#include "engine/Image.h"
#include "engine/Translate.h"
#include "layers/common/LayerFilter.h"
#include "layers/sources/SourceDescriptors.h"
#include "params/MathTypes.h"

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
    // Translated before the call and borrowed by the callback by reference, together with this
    // object, so the callback must not outlive process().
    const std::string failed = translate("Unable to generate image");
    return runSourceStep(*this, image, step, steps, failed,
                         [&](const boost::shared_ptr<Image>& below, const unsigned char* mask) {
                             kt::math::vec4<float> color(1.0f, 1.0f, 1.0f, 1.0f);
                             kt::get_param("color", m_parameters, color);
                             m_layerImage.reset(new Image(below->width, below->height, color, mask));
                             if (m_layerImage->isOk()) return true;
                             // Returning false reports the failure, with the same text
                             // runSourceStep was given.
                             m_errorMessage = failed;
                             return false;
                         });
}

} // namespace limnex
