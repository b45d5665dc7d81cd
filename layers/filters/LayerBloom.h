#pragma once

#include "engine/Filter.h"
#include "layers/common/LayerFilter.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace limnex {

// Adds (blurred / 255)^2 x 255 x brightness to each colour byte of the source; the blurred planes are
// made once by setSize and shared, read-only, by every worker, as is the table of every sum.
class FilterFunctorBloom : public FilterFunctor {
public:
    FilterFunctorBloom(const unsigned char* source, int sourceChannels, unsigned char* target,
                       int targetChannels, int size, float brightness);
    void setSize(int width, int height) override;
    void row(int y, int x0, int x1, size_t index0);

    int m_colorChannels;
    int m_size;
    float m_brightness;
    float m_weight = 1.0f;
    // The glow added for every blurred value 0..255.
    float m_glow[256];
    // The byte for blurred value b and source byte s at b x 256 + s: the clamped sum, so a pixel's channel
    // costs one look-up.
    boost::shared_ptr<const std::vector<unsigned char>> m_sums;
    // The colour planes of the source that are written, blurred, one after the other.
    boost::shared_ptr<const unsigned char> m_planes;
};

class LayerBloom : public LayerFilter {
public:
    static constexpr int kType = 7;

    explicit LayerBloom(int id);

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
