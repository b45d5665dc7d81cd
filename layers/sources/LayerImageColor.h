#pragma once

#include "engine/LayerImage.h"

namespace limnex {

// One solid colour the size of the image below, blended onto it (through the depth mask when asked).
class LayerImageColor : public LayerImage {
public:
    explicit LayerImageColor(int id);

    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
