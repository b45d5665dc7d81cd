#pragma once

#include "engine/Image.h"
#include "engine/Layer.h"
#include "layers/common/kernels/Bytes.h"
#include "params/ParameterMap.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace limnex {

// Descriptor builders for the tables of the layers; every label goes through the translation catalogue.
kt::parameter_map_t sliderDescriptor(const char* label, const char* bind, float def, float min, float max);
kt::parameter_map_t sliderDescriptor(const char* label, const char* bind, int def, int min, int max);
// A float typed into a plain value field (no slider).
kt::parameter_map_t fieldDescriptor(const char* label, const char* bind, float def, float min, float max);
// A colour, kt::math::vec4<float> with components from 0 to 1.
kt::parameter_map_t colorDescriptor(const char* label, const char* bind, float r, float g, float b, float a);
kt::parameter_map_t boolDescriptor(const char* label, const char* bind, bool def, bool withSize);
kt::parameter_map_t choiceDescriptor(const char* label, const char* bind, const char* def,
                                     const std::vector<std::pair<const char*, const char*>>& choices);

// Base of the layers that change the image below them in place.
class LayerFilter : public Layer {
public:
    explicit LayerFilter(int id);

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    bool affectPreviousOnly() const override;
    // Filters read the depth bytes at most; the fog and the depth of field say otherwise.
    bool usesDepthFloats() const override { return false; }

protected:
    // Captures the view when the image is empty; false, with the error text set, when there is still no
    // picture to work on.
    bool acquireImage(boost::shared_ptr<Image>& image);
    // Fails the step with a translated message.
    int fail(const char* message);

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
