#pragma once

#include "engine/LayerImage.h"

namespace limnex {

// One picture of the animated move between two scenes: each pass asks the host for the next time of the
// transition (and, mixing styles, for a scene's style), the following pass captures the view and lays it
// over the frames so far with an opacity rising from the start value to the end value.
class LayerImageSceneTransition : public LayerImage {
public:
    explicit LayerImageSceneTransition(int id);

    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int getRequiredSteps() const override;
    void clearProcess() override;

    // While styles are mixed: the frame in the first scene's style, then the mix of both.
    boost::shared_ptr<Image> m_styleMixImage;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;

private:
    bool capture(boost::shared_ptr<Image>& frame);
};

} // namespace limnex
