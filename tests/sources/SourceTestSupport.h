/*
 * Drives a single layer without a layer stack and inspects the pixels it leaves. A test builds a
 * uniform image, changes one parameter at a time, runs the passes, then reads single pixels as
 * three integers. The image pointer is passed by reference, so a layer may replace the image as
 * well as write into it.
 */
#pragma once

#include "engine/Image.h"
#include "engine/Layer.h"

#include <boost/shared_ptr.hpp>

#include <array>
#include <cstddef>
#include <string>

namespace sourcetest {

// Runs a layer's passes on image until it is done or fails; the last result, with the steps summed.
inline int runLayer(limnex::Layer& layer, boost::shared_ptr<limnex::Image>& image, int& steps,
                    int maxPasses = 64) {
    steps = 0;
    int result = limnex::LayerAgain;
    // The pass number starts at 0 and the limit ends a layer that keeps asking for more; the
    // caller then gets LayerAgain.
    for (int pass = 0; pass < maxPasses && result == limnex::LayerAgain; ++pass) {
        int s = 0;
        result = layer.process(image, pass, s);
        steps += s;
    }
    return result;
}

inline boost::shared_ptr<limnex::Image> solid(int width, int height, int channels, unsigned char value) {
    return boost::shared_ptr<limnex::Image>(new limnex::Image(width, height, channels, value));
}

inline std::array<int, 3> rgbAt(const limnex::Image& image, int x, int y) {
    const unsigned char* p =
        image.data + (size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels);
    return {p[0], p[1], p[2]};
}

inline void setParameter(limnex::Layer& layer, const std::string& key, const boost::any& value) {
    kt::parameter_map_t parameters = layer.getParameters();
    parameters[key] = value;
    layer.setParameters(parameters);
}

} // namespace sourcetest
