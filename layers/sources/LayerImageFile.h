#pragma once

#include "engine/LayerImage.h"

namespace limnex {

// A picture file fitted to the image below (stretched, or cropped to its proportion first) and blended
// onto it.
class LayerImageFile : public LayerImage {
public:
    explicit LayerImageFile(int id);

    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
