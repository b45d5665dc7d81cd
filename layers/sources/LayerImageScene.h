#pragma once

#include "engine/LayerImage.h"

namespace limnex {

// The picture of another scene of the model: the first pass asks the host to show the scene, the next
// captures the view and blends it.
class LayerImageScene : public LayerImage {
public:
    explicit LayerImageScene(int id);

    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int getRequiredSteps() const override { return 2; }

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
