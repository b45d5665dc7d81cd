#pragma once

#include "engine/LayerImage.h"
#include "layers/common/LayerGradient.h"

namespace limnex {

// The edges of the image below (colour, depth or both) as an image of its own, blended onto it.
class LayerImageGradient : public LayerImage, public LayerGradient {
public:
    explicit LayerImageGradient(int id);

    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
