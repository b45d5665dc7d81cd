#include "layers/masks/LayerMaskRadial.h"

namespace limnex {

FilterFunctorMaskRadial::FilterFunctorMaskRadial(unsigned char* data, int channels,
                                                 const unsigned char* data2, int channels2,
                                                 const kt::parameter_map_t& parameters)
    : FilterFunctor(data, channels, data2, channels2), m_centerX(0.5f), m_centerY(0.5f), m_startR(0.2f),
      m_endR(0.5f), m_ellipseAspect(1.0f) {
    kt::get_param("center_x", parameters, m_centerX);
    kt::get_param("center_y", parameters, m_centerY);
    kt::get_param("start_r", parameters, m_startR);
    kt::get_param("end_r", parameters, m_endR);
    kt::get_param("aspect", parameters, m_ellipseAspect);
}

} // namespace limnex
