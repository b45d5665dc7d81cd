#include "layers/filters/LayerColor.h"

#include "params/MathTypes.h"

namespace limnex {

std::vector<kt::parameter_map_t> LayerColor::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerColor::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(colorDescriptor("Color", "color", 1.0f, 1.0f, 1.0f, 1.0f));
    }
    return m_parameterDescriptors;
}

FilterFunctorColor::FilterFunctorColor(unsigned char* data, int channels, const unsigned char* rgb)
    : FilterFunctor(data, channels), m_rgb{rgb[0], rgb[1], rgb[2]} {}

void FilterFunctorColor::operator()(int, int, size_t index) {
    unsigned char* pixel = m_data + index * size_t(m_channels);
    pixel[0] = m_rgb[0];
    pixel[1] = m_rgb[1];
    pixel[2] = m_rgb[2];
}

void FilterFunctorColor::row(int, int x0, int x1, size_t index0) {
    unsigned char* pixel = m_data + index0 * size_t(m_channels);
    for (int x = x0; x < x1; ++x, pixel += m_channels) {
        pixel[0] = m_rgb[0];
        pixel[1] = m_rgb[1];
        pixel[2] = m_rgb[2];
    }
}

LayerColor::LayerColor(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerColor::getParameterDescriptors());
}

int LayerColor::process(boost::shared_ptr<Image>& image, int, int& steps) {
    m_errorMessage.clear();
    steps = 1;
    if (!acquireImage(image)) return 2;
    kt::math::vec4<float> color(1.0f, 1.0f, 1.0f, 1.0f);
    kt::get_param("color", m_parameters, color);
    const unsigned char rgb[3] = {clampToByte(color.x * 255.0f), clampToByte(color.y * 255.0f),
                                  clampToByte(color.z * 255.0f)};
    if (image->channels <= 2) return fail("Invalid image format");

    Filter<FilterFunctorColor> filter(image->width, image->height,
                                      FilterFunctorColor(image->data, image->channels, rgb));
    if (!filter.doWork()) return fail("Unable to apply color filter");
    return 1;
}

} // namespace limnex
