#pragma once

#include "engine/Filter.h"
#include "layers/common/kernels/Mask.h"
#include "layers/masks/LayerMask.h"
#include "params/ParameterMap.h"

#include <cstddef>
#include <vector>

namespace limnex {

// A straight ramp: 0 on one side of the line through the centre turned by the angle, rising to 1 over
// "size" image heights on the other side. Horizontal offsets are measured in image heights.
class FilterFunctorMaskLinear : public FilterFunctorMaskShape<mask::Linear> {
public:
    FilterFunctorMaskLinear(unsigned char* data, int channels, const unsigned char* data2, int channels2,
                            const kt::parameter_map_t& parameters);
};

class LayerMaskLinear : public LayerMask {
public:
    explicit LayerMaskLinear(int id);

    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
