#pragma once

#include "engine/Image.h"
#include "params/ParameterMap.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace limnex {

// The edge-strength picture shared by the gradient image and gradient mask layers, which derive from this
// class beside their own layer base: the normalised gradient magnitude of the colour image, of the 8-bit
// depth buffer, or of both.
class LayerGradient {
public:
    // "power", "mode" and "grayscale", for the two layers to append to their own lists.
    static std::vector<kt::parameter_map_t>& getParameterDescriptors();

    // Replaces result with a picture of the source's size: black, with the alpha bytes as a fourth channel
    // when given, then the gradient magnitude in its colour channels. 0 when a picture was computed, 2 when
    // the mode selected no input (an unknown mode, or a depth mode without depth bytes).
    int getGradient(boost::shared_ptr<Image> source, const unsigned char* depth, const unsigned char* alpha,
                    const kt::parameter_map_t& parameters, boost::shared_ptr<Image>& result) const;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
