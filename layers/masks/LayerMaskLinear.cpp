#include "layers/masks/LayerMaskLinear.h"

#include <cmath>

namespace limnex {

FilterFunctorMaskLinear::FilterFunctorMaskLinear(unsigned char* data, int channels,
                                                 const unsigned char* data2, int channels2,
                                                 const kt::parameter_map_t& parameters)
    : FilterFunctor(data, channels, data2, channels2), m_size(0.2f), m_centerX(0.5f), m_centerY(0.5f) {
    float angle = 0.0f;
    kt::get_param("center_x", parameters, m_centerX);
    kt::get_param("center_y", parameters, m_centerY);
    kt::get_param("angle", parameters, angle);
    kt::get_param("size", parameters, m_size);
    const float theta = angle / 180.0f * 3.1415927f;
    m_negSin = -std::sin(theta);
    m_cos = std::cos(theta);
}

} // namespace limnex
