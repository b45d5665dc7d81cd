#pragma once

#include "engine/Filter.h"
#include "layers/common/kernels/Mask.h"
#include "layers/masks/LayerMask.h"
#include "params/ParameterMap.h"

#include <cstddef>
#include <vector>

namespace limnex {

// A ring ramp around the centre: 0 inside "start_r", 1 beyond "end_r", linear between, with radii in
// image heights. "aspect" stretches horizontal offsets and shrinks vertical ones, making an ellipse.
class FilterFunctorMaskRadial : public FilterFunctorMaskShape<mask::Radial> {
public:
    FilterFunctorMaskRadial(unsigned char* data, int channels, const unsigned char* data2, int channels2,
                            const kt::parameter_map_t& parameters);
};

class LayerMaskRadial : public LayerMask {
public:
    explicit LayerMaskRadial(int id);

    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
