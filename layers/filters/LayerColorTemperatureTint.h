#pragma once

#include "layers/common/LayerFilter.h"
#include "layers/filters/FilterFunctorChannelTable.h"

namespace limnex {

// Adds the temperature to red and takes it from blue, adds the tint to green.
class FilterFunctorColorTemperatureTint : public FilterFunctorChannelTable {
public:
    FilterFunctorColorTemperatureTint(unsigned char* data, int channels, float temperature, float tint);

    float m_temperature;
    float m_tint;
};

class LayerColorTemperatureTint : public LayerFilter {
public:
    static constexpr int kType = 21;

    explicit LayerColorTemperatureTint(int id);

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
