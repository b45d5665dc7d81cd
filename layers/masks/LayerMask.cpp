/*
 * Holds what the mask layers share: builders for float slider and bool descriptors, the common
 * parameter list, and the preparation of an image before its alpha is changed. Derived layers copy
 * the list built here and append their own entries. At run time applyMaskShape calls
 * ensureMaskAlpha first and creates the shape functor afterwards, because the functor holds a
 * pointer to pixels that the conversion may replace.
 */
#include "layers/masks/LayerMask.h"

#include "engine/Translate.h"
#include "layers/masks/MaskDescriptors.h"
#include "params/MathTypes.h"

#include <utility>
#include <vector>

namespace limnex {

std::vector<kt::parameter_map_t> LayerMask::m_parameterDescriptors;

kt::parameter_map_t maskSliderDescriptor(const char* label, const char* bind, float def, float min,
                                         float max) {
    kt::parameter_map_t d;
    d["name"] = translate(label);
    d["bind"] = std::string(bind);
    d["type"] = std::string("float");
    d["control_type"] = std::string("slider");
    d["slider_size"] = getParamDescriptorsSliderWidth();
    d["size"] = kt::math::vec2<int>(getParamDescriptorsWidth(), -1);
    d["default"] = def;
    d["min"] = min;
    d["max"] = max;
    return d;
}

kt::parameter_map_t maskBoolDescriptor(const char* label, const char* bind, bool def) {
    kt::parameter_map_t d;
    d["name"] = translate(label);
    d["bind"] = std::string(bind);
    d["type"] = std::string("bool");
    d["size"] = kt::math::vec2<int>(getParamDescriptorsWidth(), -1);
    d["default"] = def;
    return d;
}

std::string maskOperationError() {
    return translate("Unable to apply mask");
}

bool ensureMaskAlpha(boost::shared_ptr<Image>& image, std::string& error) {
    if (!image || !image->isOk() || image->width < 1 || image->height < 1) {
        error = translate("No image to process");
        return false;
    }
    if (image->channels == 4) return true;
    if (image->channels != 3) {
        error = translate("Unsupported image format");
        return false;
    }
    const std::vector<unsigned char> opaque(image->pixelCount(), 255);
    // The new image is constructed from the old one's pixels before reset gives up the old one, so
    // the two steps must stay in this order.
    image.reset(new Image(image->width, image->height, image->data, opaque.data()));
    return true;
}

// A usable image is left alone, so a second call after a successful capture does nothing.
void LayerMask::captureViewIfEmpty(boost::shared_ptr<Image>& image) const {
    if (!image || !image->isOk()) initImageFromViewport(image, false, false, false);
}

LayerMask::LayerMask(int id) : Layer(id) {
    makeDefaultParameters(LayerMask::getParameterDescriptors());
}

std::vector<kt::parameter_map_t>& LayerMask::getParameterDescriptors() {
    // The list is assembled aside and swapped in once complete, so an exception halfway leaves the
    // static empty and the next call starts over.
    if (m_parameterDescriptors.empty()) {
        std::vector<kt::parameter_map_t> list = Layer::getParameterDescriptors();
        list.push_back(maskBoolDescriptor("Invert mask", "invert_mask", false));
        kt::parameter_map_t operation;
        operation["name"] = translate("Mask operation");
        operation["bind"] = std::string("operation");
        operation["type"] = std::string("choice");
        // Each pair is the translated label followed by a fixed key. runMaskOperation compares the
        // key exactly, so the keys must stay untranslated.
        operation["choices"] =
            std::vector<std::pair<std::string, std::string>>{{translate("Intersect"), "intersect"},
                                                             {translate("Add"), "add"},
                                                             {translate("Subtract"), "subtract"}};
        operation["default"] = std::string("intersect");
        list.push_back(operation);
        m_parameterDescriptors.swap(list);
    }
    return m_parameterDescriptors;
}

bool LayerMask::getOperation(std::string& operation) const {
    return kt::get_param("operation", m_parameters, operation);
}

} // namespace limnex
