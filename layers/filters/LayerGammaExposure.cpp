/*
 * Applies a gamma curve and then a brightness factor to the colour channels through lookup tables.
 * process reads the two sliders, the functor's constructor computes the 256 possible results, and
 * the inherited table functor applies them in place. powf therefore runs 256 times per call,
 * whatever the image size.
 */
#include "layers/filters/LayerGammaExposure.h"

#include <cmath>

namespace limnex {

std::vector<kt::parameter_map_t> LayerGammaExposure::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerGammaExposure::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(sliderDescriptor("Gamma", "gamma", 1.0f, 0.1f, 2.0f));
        m_parameterDescriptors.push_back(sliderDescriptor("Exposure", "exposure", 1.0f, 0.0f, 5.0f));
    }
    return m_parameterDescriptors;
}

FilterFunctorGammaExposure::FilterFunctorGammaExposure(unsigned char* data, int channels, float gamma,
                                                       float exposure)
    : FilterFunctorChannelTable(data, channels), m_gamma(gamma), m_exposure(exposure) {
    // Exposure multiplies the result of the curve, not its input. With gamma 2 and exposure 2, a
    // value of 102 is 0.4 of full scale, becomes 0.16, and ends at 81.6 before clampToByte. For
    // gamma above 0, entry 0 stays 0, so black is unchanged at any exposure.
    for (int v = 0; v < 256; ++v) {
        const unsigned char out = clampToByte(255.0f * powf(float(v) / 255.0f, gamma) * exposure);
        m_table[0][v] = m_table[1][v] = m_table[2][v] = out;
    }
}

LayerGammaExposure::LayerGammaExposure(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerGammaExposure::getParameterDescriptors());
}

int LayerGammaExposure::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    const kt::parameter_map_t parameters = parametersInRange(getParameterDescriptors());
    float gamma = 0.0f, exposure = 0.0f;
    kt::get_param("gamma", parameters, gamma);
    kt::get_param("exposure", parameters, exposure);

    Filter<FilterFunctorGammaExposure> filter(
        image->width, image->height,
        FilterFunctorGammaExposure(image->data, image->channels, gamma, exposure));
    filter.m_minBandPixels = tableBandPixels();
    if (!filter.doWork()) return fail("Unable to apply gamma, exposure filter");
    return 1;
}

} // namespace limnex
