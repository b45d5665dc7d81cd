#pragma once

#include "layers/common/LayerFilter.h"

#include <string>

namespace limnex {

// Sharpens the colour channels with CImg's inverse diffusion or shock filter. The descriptors depend on
// the algorithm: the shock filter adds "edge", "alpha" and "sigma".
class LayerSharpen : public LayerFilter {
public:
    static constexpr int kType = 27;

    explicit LayerSharpen(int id);

    // The list of the layer's own algorithm; records that algorithm as the one the panel was built for.
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    bool requireNewDescriptors(const kt::parameter_map_t& parameters) const override;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;

    std::vector<kt::parameter_map_t>& inverseDiffusionDescriptors();
    std::vector<kt::parameter_map_t>& shockFilterDescriptors();

    std::string m_algorithm;
    // One list per algorithm, so two sharpen layers of different algorithms never see each other's list.
    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
    static std::vector<kt::parameter_map_t> m_shockFilterDescriptors;
};

} // namespace limnex
