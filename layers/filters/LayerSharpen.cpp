#include "layers/filters/LayerSharpen.h"

#define cimg_display 0
#include <CImg.h>

namespace limnex {

std::vector<kt::parameter_map_t> LayerSharpen::m_parameterDescriptors;
std::vector<kt::parameter_map_t> LayerSharpen::m_shockFilterDescriptors;

namespace {

void appendCommon(std::vector<kt::parameter_map_t>& list) {
    list.push_back(
        choiceDescriptor("Algorithm", "algorithm", "inverse_diffusion",
                         {{"Inverse diffusion", "inverse_diffusion"}, {"Shock filter", "shock_filter"}}));
    list.push_back(sliderDescriptor("Size", "size", 100.0f, 1.0f, 1000.0f));
}

} // namespace

std::vector<kt::parameter_map_t>& LayerSharpen::inverseDiffusionDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        appendCommon(m_parameterDescriptors);
    }
    return m_parameterDescriptors;
}

std::vector<kt::parameter_map_t>& LayerSharpen::shockFilterDescriptors() {
    if (m_shockFilterDescriptors.empty()) {
        m_shockFilterDescriptors = LayerFilter::getParameterDescriptors();
        appendCommon(m_shockFilterDescriptors);
        m_shockFilterDescriptors.push_back(sliderDescriptor("Edge", "edge", 1.0f, 0.0f, 50.0f));
        m_shockFilterDescriptors.push_back(sliderDescriptor("Alpha", "alpha", 0.0f, 0.0f, 50.0f));
        m_shockFilterDescriptors.push_back(sliderDescriptor("Sigma", "sigma", 0.0f, 0.0f, 500.0f));
    }
    return m_shockFilterDescriptors;
}

std::vector<kt::parameter_map_t>& LayerSharpen::getParameterDescriptors() {
    kt::get_param("algorithm", m_parameters, m_algorithm);
    return m_algorithm == "shock_filter" ? shockFilterDescriptors() : inverseDiffusionDescriptors();
}

bool LayerSharpen::requireNewDescriptors(const kt::parameter_map_t& parameters) const {
    std::string algorithm;
    kt::get_param("algorithm", parameters, algorithm);
    return algorithm != m_algorithm;
}

LayerSharpen::LayerSharpen(int id) : LayerFilter(id), m_algorithm("inverse_diffusion") {
    m_type = kType;
    makeDefaultParameters(getParameterDescriptors());
}

int LayerSharpen::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    // The shock filter's list holds every parameter either algorithm reads.
    const kt::parameter_map_t parameters = parametersInRange(shockFilterDescriptors());
    std::string algorithm;
    kt::get_param("algorithm", parameters, algorithm);
    const float amplitude = getRelativeDimension("size", parameters, image, 1.0f);
    const float alpha = getRelativeDimension("alpha", parameters, image, 0.0f);
    const float sigma = getRelativeDimension("sigma", parameters, image, 0.0f);
    float edge = 1.0f;
    kt::get_param("edge", parameters, edge);

    cimg_library::CImg<unsigned char> planes;
    image->getRGB(planes);
    planes.sharpen(amplitude, algorithm == "shock_filter", edge, alpha, sigma);
    image->setRGB(planes);
    return 1;
}

} // namespace limnex
