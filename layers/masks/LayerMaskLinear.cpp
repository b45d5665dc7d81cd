/*
 * Masks an image with a straight ramp placed by centre, size and angle. The functor's constructor
 * turns the parameters into a kernel shape once per run, so the pixel loop needs no parameter
 * lookup; processTemplate does the rest, including the capture of the view for an empty image.
 */
#include "layers/masks/LayerMaskLinear.h"

#include "layers/masks/MaskDescriptors.h"

#include <cmath>

namespace limnex {

std::vector<kt::parameter_map_t> LayerMaskLinear::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerMaskLinear::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        std::vector<kt::parameter_map_t> list = LayerMask::getParameterDescriptors();
        list.push_back(maskSliderDescriptor("Center X", "center_x", 0.5f, 0.0f, 1.0f));
        list.push_back(maskSliderDescriptor("Center Y", "center_y", 0.5f, 0.0f, 1.0f));
        list.push_back(maskSliderDescriptor("Size", "size", 0.2f, 0.0f, 2.0f));
        list.push_back(maskSliderDescriptor("Angle", "angle", 0.0f, 0.0f, 180.0f));
        // Applies to the entry pushed last, so the angle slider must stay directly above this
        // line.
        list.back()["unit"] = std::string("\u00b0");
        m_parameterDescriptors.swap(list);
    }
    return m_parameterDescriptors;
}

FilterFunctorMaskLinear::FilterFunctorMaskLinear(unsigned char* data, int channels,
                                                 const unsigned char* data2, int channels2,
                                                 const kt::parameter_map_t& parameters)
    : FilterFunctorMaskShape(data, channels, data2, channels2) {
    // The size and centre repeat the descriptors' defaults and hold when a key is absent. The two
    // zeros are overwritten below once the angle is known.
    m_shape = mask::Linear{0.2f, 0.5f, 0.5f, 0.0f, 0.0f};
    float angle = 0.0f;
    kt::get_param("center_x", parameters, m_shape.centerX);
    kt::get_param("center_y", parameters, m_shape.centerY);
    kt::get_param("angle", parameters, angle);
    kt::get_param("size", parameters, m_shape.size);
    // Degrees to radians: 90 gives about 1.5708, hence a negSine of -1 and a cosine of nearly 0.
    const float theta = angle / 180.0f * 3.1415927f;
    m_shape.negSine = -std::sin(theta);
    m_shape.cosine = std::cos(theta);
}

LayerMaskLinear::LayerMaskLinear(int id) : LayerMask(id) {
    m_type = 17;
    makeDefaultParameters(LayerMaskLinear::getParameterDescriptors());
}

int LayerMaskLinear::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    return processTemplate<FilterFunctorMaskLinear>(image, nullptr, 0);
}

} // namespace limnex
