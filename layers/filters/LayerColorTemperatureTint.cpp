/*
 * Shifts red, green and blue by fixed offsets, using one 256-entry table per channel. process
 * reads the two sliders and builds the functor, whose constructor does all the arithmetic. The
 * inherited table functor, run over the image by Filter, then changes the pixels in place.
 */
#include "layers/filters/LayerColorTemperatureTint.h"

namespace limnex {

std::vector<kt::parameter_map_t> LayerColorTemperatureTint::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerColorTemperatureTint::getParameterDescriptors() {
    // The static list is filled on the first call and shared by all instances. The base
    // descriptors come first, so the sliders follow the common parameters.
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(
            sliderDescriptor("Temperature", "temperature", 0.0f, -100.0f, 100.0f));
        m_parameterDescriptors.push_back(sliderDescriptor("Tint", "tint", 0.0f, -100.0f, 100.0f));
    }
    return m_parameterDescriptors;
}

FilterFunctorColorTemperatureTint::FilterFunctorColorTemperatureTint(unsigned char* data, int channels,
                                                                     float temperature, float tint)
    : FilterFunctorChannelTable(data, channels), m_temperature(temperature), m_tint(tint) {
    // With temperature 30 and tint -10, a grey of 100 becomes red 130, green 90 and blue 70. Sums
    // outside 0..255, such as 240 + 30, are left to clampToByte.
    for (int v = 0; v < 256; ++v) {
        m_table[0][v] = clampToByte(float(v) + temperature);
        m_table[1][v] = clampToByte(float(v) + tint);
        m_table[2][v] = clampToByte(float(v) - temperature);
    }
}

LayerColorTemperatureTint::LayerColorTemperatureTint(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerColorTemperatureTint::getParameterDescriptors());
}

int LayerColorTemperatureTint::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    const kt::parameter_map_t parameters = parametersInRange(getParameterDescriptors());
    float temperature = 0.0f, tint = 0.0f;
    kt::get_param("temperature", parameters, temperature);
    kt::get_param("tint", parameters, tint);

    Filter<FilterFunctorColorTemperatureTint> filter(
        image->width, image->height,
        FilterFunctorColorTemperatureTint(image->data, image->channels, temperature, tint));
    filter.m_minBandPixels = tableBandPixels();
    if (!filter.doWork()) return fail("Unable to apply color tempeture, tint");
    return 1;
}

} // namespace limnex
