#pragma once

#include "engine/Filter.h"
#include "layers/common/LayerFilter.h"
#include "layers/filters/FilterFunctorChannelTable.h"

#include <cstdint>
#include <vector>

namespace limnex {

// Per-channel sums of every byte of the image (alpha included). Sums are exact integers, so the averages
// do not depend on how the rows were split between workers.
class FilterFunctorGetAverage : public FilterFunctor {
public:
    FilterFunctorGetAverage(unsigned char* data, int channels);
    void operator()(int x, int y, size_t index);
    void row(int y, int x0, int x1, size_t index0);
    void combine(const FilterFunctor& other, int worker) override;

    // The mean byte of each channel, truncated.
    std::vector<unsigned char> averageBytes() const;

    std::vector<uint64_t> m_sums;
};

// Scales each colour byte around its channel's average byte by the contrast, then adds the brightness.
class FilterFunctorBrightnessContrast : public FilterFunctorChannelTable {
public:
    FilterFunctorBrightnessContrast(unsigned char* data, int channels,
                                    const std::vector<unsigned char>& averages, float brightness,
                                    float contrast);

    float m_brightness;
    float m_contrast;
};

class LayerBrightnessContrast : public LayerFilter {
public:
    static constexpr int kType = 2;

    explicit LayerBrightnessContrast(int id);

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
