#pragma once

#include "engine/Filter.h"
#include "layers/common/LayerFilter.h"

namespace limnex {

// Overwrites the colour bytes of every pixel with one colour; alpha is kept.
class FilterFunctorColor : public FilterFunctor {
public:
    FilterFunctorColor(unsigned char* data, int channels, const unsigned char* rgb);
    void operator()(int x, int y, size_t index);
    void row(int y, int x0, int x1, size_t index0);

    unsigned char m_rgb[3];
};

class LayerColor : public LayerFilter {
public:
    static constexpr int kType = 26;

    explicit LayerColor(int id);

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
