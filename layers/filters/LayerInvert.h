/*
 * Declares the inverting layer and the functor it runs over an image's own bytes, with no
 * parameters beyond those every LayerFilter has.
 */
#pragma once

#include "engine/Filter.h"
#include "layers/common/LayerFilter.h"

namespace limnex {

// Turns the colour bytes into their complement; alpha is kept.
class FilterFunctorInvert : public FilterFunctor {
public:
    FilterFunctorInvert(unsigned char* data, int channels);
    void operator()(int x, int y, size_t index);
    void row(int y, int x0, int x1, size_t index0);

    // Bytes to invert in each pixel, at most 3; the step from pixel to pixel is still m_channels.
    int m_colorChannels;
};

class LayerInvert : public LayerFilter {
public:
    static constexpr int kType = 24;

    explicit LayerInvert(int id);

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
