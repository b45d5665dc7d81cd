/*
 * Blurs an image in place: process turns the size parameter into a radius that follows the image's
 * dimensions, then leaves the work to recursiveBlurChannels.
 */
#include "layers/filters/LayerBlur.h"

#include "layers/common/RecursiveBlur.h"

#include <algorithm>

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

    // An image without data or channels is skipped and still counts as done. At most three
    // channels are blurred, which leaves out the alpha of a four-channel image. A radius of 3
    // gives a sigma of 1.
    if (image->data && image->channels > 0)
        recursiveBlurChannels(image->data, image->width, image->height, image->channels,
                              std::min(image->channels, 3), float(radius) / 3.0f);
    return 1;
}

} // namespace limnex
