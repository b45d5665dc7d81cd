#pragma once

#include "layers/common/LayerFilter.h"

namespace limnex {

// Softens the colour channels with CImg's recursive blur; sigma is a third of the radius, which follows
// the larger image side.
class LayerBlur : public LayerFilter {
public:
    static constexpr int kType = 5;

    explicit LayerBlur(int id);

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
