#pragma once

#include "layers/common/LayerGradient.h"
#include "layers/masks/LayerMask.h"

#include <vector>

namespace limnex {

// Masks by the edges of the picture below the parent layer: the gradient strength of its colours, of the
// view's depth or of both, scaled to 0..1, is the shape value.
class LayerMaskGradient : public LayerMask, public LayerGradient {
public:
    explicit LayerMaskGradient(int id);

    using LayerMask::process;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    // source is the image whose edges are measured, image the one whose alpha the mask changes.
    int process(boost::shared_ptr<Image>& source, boost::shared_ptr<Image>& image, int step,
                int& steps) override;
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
