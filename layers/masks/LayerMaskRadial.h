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
        // The centre itself (and a NaN distance) is 0.
        if (!(d > 1.1920929e-7f)) return 0.0f;
        const float r = std::sqrt(d);
        if (m_startR > r) return 0.0f;
        if (r > m_endR) return 1.0f;
        if (m_endR > m_startR) return (r - m_startR) / (m_endR - m_startR);
        return m_startR < r ? 1.0f : 0.0f;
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
