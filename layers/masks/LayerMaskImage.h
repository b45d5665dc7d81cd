#pragma once

#include "engine/Filter.h"
#include "layers/common/kernels/Mask.h"
#include "layers/masks/LayerMask.h"
#include "params/ParameterMap.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace limnex {

// The plain mean of the first colour bytes (at most three) of the same pixel of a second picture of the
// target's size: data2 with channels2 bytes a pixel. Not a luminance: red, green and blue weigh the same.
class FilterFunctorMaskImage : public FilterFunctorMaskShape<mask::PictureMean> {
public:
    FilterFunctorMaskImage(unsigned char* data, int channels, const unsigned char* data2, int channels2,
                           const kt::parameter_map_t&)
        : FilterFunctorMaskShape(data, channels, data2, channels2) {
        m_shape = mask::PictureMean{data2, channels2, std::max(1, std::min(channels2, 3))};
    }
};

// The alpha byte of the same pixel of a four-channel picture of the target's size.
class FilterFunctorMaskImageAlpha : public FilterFunctorMaskShape<mask::PictureAlpha> {
public:
    FilterFunctorMaskImageAlpha(unsigned char* data, int channels, const unsigned char* data2, int channels2,
                                const kt::parameter_map_t&)
        : FilterFunctorMaskShape(data, channels, data2, channels2) {
        m_shape = mask::PictureAlpha{data2};
    }
};

// A picture file stretched to exactly width x height, rows in the image order (row 0 at the bottom). The
// name is tried as it stands, then, when it is relative, in the model's folder and in the installed
// pictures folder. An image without pixels when none of them loads.
boost::shared_ptr<Image> loadMaskPicture(const std::string& name, int width, int height,
                                         std::string* error = nullptr);

// Masks by a picture file: the mean of its colours, or its alpha with "alpha_as_mask", per pixel.
class LayerMaskImage : public LayerMask {
public:
    explicit LayerMaskImage(int id);

    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
