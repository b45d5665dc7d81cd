#pragma once

#include "engine/Layer.h"

#include <set>
#include <string>

namespace limnex {

// The blend-mode choice descriptor (bind "blend_mode", default "normal"), built anew on every call so
// that its labels follow the interface language.
kt::parameter_map_t getBlendModeDescriptor();

// Base of the layers that make an image of their own and blend it onto the image below: opacity, blend
// mode, depth as mask, and the mask layers attached as children, which shape the layer's image first.
class LayerImage : public Layer {
public:
    explicit LayerImage(int id);

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    bool canHaveChildren() const override { return true; }
    int getRequiredSteps() const override;
    // False when only blending parameters (opacity, blend mode, the depth-mask options) change.
    bool fullProcess(const kt::parameter_map_t& newParameters) const override;
    void setMustRecombineOnly() override;

    virtual void startProcess();
    virtual void clearProcess();

    // The depth mask selected by "depth_as_mask", "invert_mask" and "smooth_mask" at the processing size
    // (array new, owned by the caller); null when depth is not used as mask or no depth was handed in.
    unsigned char* getDepthMask() const;
    // Captures the view into image with the depth mask as alpha when "depth_as_mask" is set.
    using Layer::initImageFromViewport;
    void initImageFromViewport(boost::shared_ptr<Image>& image) const;

    // Runs the children on layerImage, then blends it onto base with the layer's blend mode and opacity.
    int combineImage(boost::shared_ptr<Image>& base, boost::shared_ptr<Image>& layerImage, int step,
                     int& steps);
    int combineImage(boost::shared_ptr<Image>& base, boost::shared_ptr<Image>& layerImage,
                     const std::string& blendMode, float opacity, int step, int& steps);
    int combineImageNoChildren(boost::shared_ptr<Image>& base, boost::shared_ptr<Image>& layerImage,
                               const std::string& blendMode, float opacity);

    std::set<std::string> m_recombineOnlyParameters;
    boost::shared_ptr<Image> m_parentImage;
    boost::shared_ptr<Image> m_layerImage;
    int m_processState = 0;
    int m_childIndex = 0;
    int m_childStartStep = 0;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
