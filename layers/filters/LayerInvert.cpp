/*
 * Replaces the colour bytes of an image by their complement, in place. process() wraps the image's
 * bytes in a functor and a Filter runs it over the picture, pixel by pixel or in runs handed to
 * the invert kernel.
 */
#include "layers/filters/LayerInvert.h"
#include "layers/common/kernels/Invert.h"

#include <algorithm>

namespace limnex {

std::vector<kt::parameter_map_t> LayerInvert::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerInvert::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) m_parameterDescriptors = LayerFilter::getParameterDescriptors();
    return m_parameterDescriptors;
}

// Capping the count at 3 keeps alpha out of the loop in operator(): 4 channels give 3 colour
// bytes, a single channel gives 1.
FilterFunctorInvert::FilterFunctorInvert(unsigned char* data, int channels)
    : FilterFunctor(data, channels), m_colorChannels(std::min(channels, 3)) {}

// A byte of 200 becomes 55 and a second pass turns it back into 200, so the operation is its own
// inverse.
void FilterFunctorInvert::operator()(int, int, size_t index) {
    unsigned char* pixel = m_data + index * size_t(m_channels);
    for (int c = 0; c < m_colorChannels; ++c)
        pixel[c] = static_cast<unsigned char>(255 - pixel[c]);
}

void FilterFunctorInvert::row(int, int x0, int x1, size_t index0) {
    invert::colours(m_data + index0 * size_t(m_channels), size_t(x1 - x0), m_channels);
}

LayerInvert::LayerInvert(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerInvert::getParameterDescriptors());
}

int LayerInvert::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    Filter<FilterFunctorInvert> filter(image->width, image->height,
                                       FilterFunctorInvert(image->data, image->channels));
    if (!filter.doWork()) return fail("Unable to apply invert filter");
    return 1;
}

} // namespace limnex
