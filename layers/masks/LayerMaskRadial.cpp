/*
 * Masks an image with a ramp between two radii around a centre, optionally stretched into an
 * ellipse. Parameters become a kernel shape in the functor's constructor, and processTemplate runs
 * that shape over the image with the layer's operation and invert flag.
 */
#include "layers/masks/LayerMaskRadial.h"

#include "layers/masks/MaskDescriptors.h"

namespace limnex {

std::vector<kt::parameter_map_t> LayerMaskRadial::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerMaskRadial::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        std::vector<kt::parameter_map_t> list = LayerMask::getParameterDescriptors();
        list.push_back(maskSliderDescriptor("Center X", "center_x", 0.5f, 0.0f, 1.0f));
        list.push_back(maskSliderDescriptor("Center Y", "center_y", 0.5f, 0.0f, 1.0f));
        list.push_back(maskSliderDescriptor("Start radius", "start_r", 0.2f, 0.0f, 2.0f));
        list.push_back(maskSliderDescriptor("End radius", "end_r", 0.5f, 0.0f, 2.0f));
        // The lower limit of 0.1 keeps the slider from reaching an aspect of zero.
        list.push_back(maskSliderDescriptor("Aspect", "aspect", 1.0f, 0.1f, 5.0f));
        m_parameterDescriptors.swap(list);
    }
    return m_parameterDescriptors;
}

FilterFunctorMaskRadial::FilterFunctorMaskRadial(unsigned char* data, int channels,
                                                 const unsigned char* data2, int channels2,
                                                 const kt::parameter_map_t& parameters)
    : FilterFunctorMaskShape(data, channels, data2, channels2) {
    // The values are positional and repeat the descriptors' defaults, so a change to a default has
    // to be made in both places.
    m_shape = mask::Radial{0.5f, 0.5f, 0.2f, 0.5f, 1.0f};
    kt::get_param("center_x", parameters, m_shape.centerX);
    kt::get_param("center_y", parameters, m_shape.centerY);
    kt::get_param("start_r", parameters, m_shape.startR);
    kt::get_param("end_r", parameters, m_shape.endR);
    // This is the ellipse's own aspect, separate from m_aspect, which maskFrame passes to the
    // kernel for the picture.
    kt::get_param("aspect", parameters, m_shape.ellipseAspect);
}

LayerMaskRadial::LayerMaskRadial(int id) : LayerMask(id) {
    m_type = 16;
    // LayerMask's constructor has already run with the shorter common list; this call covers the
    // radial entries as well.
    makeDefaultParameters(LayerMaskRadial::getParameterDescriptors());
}

int LayerMaskRadial::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    return processTemplate<FilterFunctorMaskRadial>(image, nullptr, 0);
}

} // namespace limnex
