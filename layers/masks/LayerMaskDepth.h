#pragma once

#include "engine/Filter.h"
#include "layers/common/kernels/Mask.h"
#include "layers/masks/LayerMask.h"
#include "params/ParameterMap.h"

#include <cstddef>
#include <vector>

namespace limnex {

// Distance from the eye: 0 nearer than "start", rising to 1 at "end" (both in model units here; the layer
// turns fractions of the visible depth range into distances first). The view's depth, near and far come
// in the parameters under "depth_buffer" (a float*), "near" and "far".
class FilterFunctorMaskDepth : public FilterFunctorMaskShape<mask::Distance> {
public:
    FilterFunctorMaskDepth(unsigned char* data, int channels, const unsigned char* data2, int channels2,
                           const kt::parameter_map_t& parameters);
};

// Masks by distance from the camera, read from the view's float depth.
class LayerMaskDepth : public LayerMask {
public:
    explicit LayerMaskDepth(int id);

    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
