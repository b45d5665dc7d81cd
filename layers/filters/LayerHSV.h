#pragma once

#include "engine/Filter.h"
#include "layers/common/LayerFilter.h"

namespace limnex {

// Converts each pixel to hue, saturation and value on a byte scale (six hue sectors of 43 units: red at 0,
// green at 85, blue at 171), shifts the three and converts back. The hue wraps around its circle of
// 6 x 43 units.
class FilterFunctorHSV : public FilterFunctor {
public:
    FilterFunctorHSV(unsigned char* data, int channels, int hue, int saturation, int value);
    void operator()(int x, int y, size_t index);
    void row(int y, int x0, int x1, size_t index0);

    // One pixel's colour bytes, shifted in place.
    static void shift(unsigned char* rgb, int hue, int saturation, int value);

    int m_hue;
    int m_saturation;
    int m_value;
};

class LayerHSV : public LayerFilter {
public:
    static constexpr int kType = 1;

    explicit LayerHSV(int id);

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
