#pragma once

#include "engine/Filter.h"
#include "layers/masks/LayerMask.h"
#include "params/ParameterMap.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace limnex {

// A ring ramp around the centre: 0 inside "start_r", 1 beyond "end_r", linear between, with radii in
// image heights. "aspect" stretches horizontal offsets and shrinks vertical ones, making an ellipse.
class FilterFunctorMaskRadial : public FilterFunctor {
public:
    FilterFunctorMaskRadial(unsigned char* data, int channels, const unsigned char* data2, int channels2,
                            const kt::parameter_map_t& parameters);

    float getMaskValue(int x, int y, size_t) const {
        const float u = (float(x) / float(m_width) - m_centerX) * m_ellipseAspect * m_aspect;
        const float v = (float(y) / float(m_height) - m_centerY) / m_ellipseAspect;
        const float d = u * u + v * v;
        // Selections rather than branches, so that a row of values runs in vector lanes. The centre itself
        // (and a NaN distance) is 0.
        const float r = std::sqrt(d);
        const float ramp = (r - m_startR) / (m_endR - m_startR);
        const float step = m_startR < r ? 1.0f : 0.0f;
        const float between = m_endR > m_startR ? ramp : step;
        const float outside = r > m_endR ? 1.0f : between;
        const float ring = m_startR > r ? 0.0f : outside;
        return d > 1.1920929e-7f ? ring : 0.0f;
    }

    float m_centerX;
    float m_centerY;
    float m_startR;
    float m_endR;
    float m_ellipseAspect;
};

class LayerMaskRadial : public LayerMask {
public:
    explicit LayerMaskRadial(int id);

    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
