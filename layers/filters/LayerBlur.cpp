#include "layers/filters/LayerBlur.h"

#include "layers/filters/RecursiveBlur.h"

#define cimg_display 0
#include <CImg.h>

namespace limnex {

std::vector<kt::parameter_map_t> LayerBlur::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerBlur::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(sliderDescriptor("Size", "size", 3.0f, 3.0f, 60.0f));
    }
    return m_parameterDescriptors;
}

LayerBlur::LayerBlur(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerBlur::getParameterDescriptors());
}

int LayerBlur::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    const kt::parameter_map_t parameters = parametersInRange(getParameterDescriptors());
    const int radius = getRelativeDimension("size", parameters, image, 2);

    cimg_library::CImg<unsigned char> planes;
    image->getRGB(planes);
    recursiveBlur(planes, float(radius) / 3.0f);
    image->setRGB(planes);
    return 1;
}

} // namespace limnex
