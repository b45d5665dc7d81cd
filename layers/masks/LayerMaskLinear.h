#pragma once

#include "engine/Filter.h"
#include "layers/masks/LayerMask.h"
#include "params/ParameterMap.h"

#include <cstddef>
#include <vector>

namespace limnex {

// A straight ramp: 0 on one side of the line through the centre turned by the angle, rising to 1 over
// "size" image heights on the other side. Horizontal offsets are measured in image heights.
class FilterFunctorMaskLinear : public FilterFunctor {
public:
    FilterFunctorMaskLinear(unsigned char* data, int channels, const unsigned char* data2, int channels2,
                            const kt::parameter_map_t& parameters);

    float getMaskValue(int x, int y, size_t) const {
        const float dx = float(x) / float(m_width) - m_centerX;
        const float dy = float(y) / float(m_height) - m_centerY;
        const float t = m_cos * dy + m_negSin * (m_aspect * dx);
        // Selections rather than branches, so that a row of values runs in vector lanes.
        const float ramp = t / m_size;
        const float inside = t >= m_size ? 1.0f : ramp;
        return t > 0.0f ? inside : 0.0f;
    }

    float m_size;
    float m_centerX;
    float m_centerY;
    float m_negSin;
    float m_cos;
};

class LayerMaskLinear : public LayerMask {
public:
    explicit LayerMaskLinear(int id);

    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
