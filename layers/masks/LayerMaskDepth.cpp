/*
 * Masks a picture by the distance of its pixels from the eye. process fetches the view's float
 * depth, checks that it fits the image, and puts it with near and far into a copy of the
 * parameters, which FilterFunctorMaskDepth unpacks into the kernel shape. With "normalize" set,
 * start and end are fractions of the visible depth range and are turned into distances on the way;
 * otherwise they are used as distances directly.
 */
#include "layers/masks/LayerMaskDepth.h"

#include "engine/Translate.h"
#include "layers/common/FilterFunctorDepth.h"
#include "layers/common/FilterFunctorGetRange.h"
#include "layers/masks/MaskDescriptors.h"
#include "params/MathTypes.h"

#include <algorithm>

namespace limnex {

// Storage separate from LayerMask's list of the same name. If it were shared, the emptiness test
// below would find the base entries already there and leave out the depth ones.
std::vector<kt::parameter_map_t> LayerMaskDepth::m_parameterDescriptors;

namespace {
kt::parameter_map_t distanceDescriptor(const char* label, const char* bind, float def) {
    kt::parameter_map_t d;
    d["name"] = translate(label);
    d["bind"] = std::string(bind);
    d["type"] = std::string("float");
    d["size"] = kt::math::vec2<int>(getParamDescriptorsWidth(), -1);
    d["default"] = def;
    d["min"] = 0.0f;
    d["max"] = 10000000.0f;
    return d;
}

const float* depthOf(const kt::parameter_map_t& parameters) {
    float* depth = nullptr;
    kt::get_param("depth_buffer", parameters, depth);
    return depth;
}

// fallback is a copy that get_param overwrites when the key is present, so it serves as both
// default and result.
float floatOf(const char* key, const kt::parameter_map_t& parameters, float fallback) {
    kt::get_param(key, parameters, fallback);
    return fallback;
}
} // namespace

std::vector<kt::parameter_map_t>& LayerMaskDepth::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        std::vector<kt::parameter_map_t> list = LayerMask::getParameterDescriptors();
        list.push_back(distanceDescriptor("Start", "start", 0.2f));
        list.push_back(distanceDescriptor("End", "end", 1.0f));
        list.push_back(maskBoolDescriptor("Normalize", "normalize", true));
        m_parameterDescriptors.swap(list);
    }
    return m_parameterDescriptors;
}

FilterFunctorMaskDepth::FilterFunctorMaskDepth(unsigned char* data, int channels, const unsigned char* data2,
                                               int channels2, const kt::parameter_map_t& parameters)
    : FilterFunctorMaskShape(data, channels, data2, channels2) {
    const float start = floatOf("start", parameters, 0.2f), end = floatOf("end", parameters, 1.0f);
    // The ramp length is kept above zero: start 0.8 with end 0.2 would give -0.6 and becomes
    // 1.1920929e-7 instead, which makes the ramp practically a step at start.
    m_shape = mask::Distance{depthOf(parameters), floatOf("near", parameters, 0.0f),
                             floatOf("far", parameters, 0.0f), start, std::max(end - start, 1.1920929e-7f)};
}

LayerMaskDepth::LayerMaskDepth(int id) : LayerMask(id) {
    m_type = 19;
    makeDefaultParameters(LayerMaskDepth::getParameterDescriptors());
}

int LayerMaskDepth::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    float* depth = getViewportDepthFloat();
    if (!depth) {
        m_errorMessage = translate("Unable to get depth");
        return LayerFailed;
    }
    captureViewIfEmpty(image);
    if (!image || !image->isOk() || image->width < 1 || image->height < 1) {
        m_errorMessage = translate("No image to process");
        return LayerFailed;
    }
    // The depth has one value per pixel of the processing size; the shape reads it by the image's index.
    int width = 0, height = 0;
    getProcessingSize(width, height);
    // Both sides are compared because equal pixel counts are not enough: 200 x 100 and 100 x 200
    // both hold 20000 values, but the rows would not line up.
    if (width != image->width || height != image->height) {
        m_errorMessage = translate("The depth does not match the image size");
        return LayerFailed;
    }

    // The shape reads the depth and the distances from a working copy, so the stored parameters never
    // hold the buffer or the normalised distances.
    kt::parameter_map_t parameters(m_parameters);
    // Stored as a plain float pointer, the type depthOf asks for.
    parameters["depth_buffer"] = depth;
    parameters["near"] = m_near;
    parameters["far"] = m_far;
    bool normalize = true;
    kt::get_param("normalize", m_parameters, normalize);
    if (normalize) {
        float nearest = 0.0f, farthest = 0.0f;
        if (!getDepthRange(depth, width, height, nearest, farthest)) {
            m_errorMessage = translate("Unable to get depth range");
            return LayerFailed;
        }
        const FilterFunctorDepth distance(depth, m_near, m_far);
        const float lo = distance.sceneDistance(nearest);
        const float span = distance.sceneDistance(farthest) - lo;
        float start = 0.0f, end = 0.0f;
        kt::get_param("start", m_parameters, start);
        kt::get_param("end", m_parameters, end);
        // With lo 10 and a farthest distance of 60 the span is 50, so start 0.2 becomes 20 and end
        // 1.0 becomes 60.
        parameters["start"] = start * span + lo;
        parameters["end"] = end * span + lo;
    }
    // Called directly because processTemplate would pass m_parameters, which lack the converted
    // distances.
    return applyMaskShape<FilterFunctorMaskDepth>(image, nullptr, 0, parameters, m_errorMessage);
}

} // namespace limnex
