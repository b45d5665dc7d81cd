#include "layers/filters/LayerVignette.h"

#include <algorithm>
#include <cmath>

namespace limnex {

std::vector<kt::parameter_map_t> LayerVignette::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerVignette::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(sliderDescriptor("Radius", "r", 1.0f, 1.0f, 5.0f));
        m_parameterDescriptors.push_back(sliderDescriptor("Power", "p", 0.8f, 0.1f, 2.0f));
    }
    return m_parameterDescriptors;
}

FilterFunctorVignette::FilterFunctorVignette(unsigned char* data, int channels, float radius, float power)
    : FilterFunctor(data, channels), m_colorChannels(std::min(channels, 3)), m_radius(radius),
      m_power(power) {}

void FilterFunctorVignette::setSize(int width, int height) {
    FilterFunctor::setSize(width, height);
    m_centerX = float(width) * 0.5f;
    m_centerY = float(height) * 0.5f;
    m_reach = std::sqrt(m_centerX * m_centerX + m_centerY * m_centerY) * m_radius;
}

void FilterFunctorVignette::operator()(int x, int y, size_t index) {
    const float dx = float(x) - m_centerX, dy = float(y) - m_centerY;
    const float c = std::cos(std::sqrt(dx * dx + dy * dy) / m_reach * m_power);
    const float f = ((c * c) * c) * c;
    unsigned char* pixel = m_data + index * size_t(m_channels);
    for (int k = 0; k < m_colorChannels; ++k)
        pixel[k] = clampToByte(float(pixel[k]) * f);
}

LayerVignette::LayerVignette(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerVignette::getParameterDescriptors());
}

int LayerVignette::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    const kt::parameter_map_t parameters = parametersInRange(getParameterDescriptors());
    float radius = 1.0f, power = 0.8f;
    kt::get_param("r", parameters, radius);
    kt::get_param("p", parameters, power);

    Filter<FilterFunctorVignette> filter(image->width, image->height,
                                         FilterFunctorVignette(image->data, image->channels, radius, power));
    if (!filter.doWork()) return fail("Unable to apply vignette filter");
    return 1;
}

} // namespace limnex
