#pragma once

#include "layers/common/LayerFilter.h"
#include "layers/filters/FilterFunctorChannelTable.h"

namespace limnex {

// Raises every normalised colour byte to the gamma and scales it by the exposure:
// 255 x (v / 255)^gamma x exposure, the identity at gamma 1 and exposure 1.
class FilterFunctorGammaExposure : public FilterFunctorChannelTable {
public:
    FilterFunctorGammaExposure(unsigned char* data, int channels, float gamma, float exposure);

    float m_gamma;
    float m_exposure;
};

class LayerGammaExposure : public LayerFilter {
public:
    static constexpr int kType = 3;

    explicit LayerGammaExposure(int id);

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
