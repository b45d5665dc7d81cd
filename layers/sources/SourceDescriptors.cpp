/*
 * Gives source layers their common parts: descriptors for their parameters and the sequence of
 * passes for a layer that builds its own picture. imageLayerDescriptors joins the base class's
 * descriptors with the layer's own, once per list. runSourceStep prepares the image and the depth
 * mask in step 0, has the caller's function build the picture, and combines the layer's image in
 * that step and the later ones.
 */
#include "layers/sources/SourceDescriptors.h"

#include "engine/Image.h"
#include "engine/Layer.h"
#include "engine/LayerImage.h"
#include "engine/Translate.h"
#include "params/MathTypes.h"

#include <string>

namespace limnex {

kt::parameter_map_t intFieldDescriptor(const char* label, const char* bind, int def, int min, int max) {
    kt::parameter_map_t d;
    d["name"] = translate(label);
    d["bind"] = std::string(bind);
    d["type"] = std::string("int");
    d["size"] = kt::math::vec2<int>(getParamDescriptorsWidth(), -1);
    d["default"] = def;
    d["min"] = min;
    d["max"] = max;
    return d;
}

kt::parameter_map_t fileDescriptor(const char* label, const char* bind) {
    kt::parameter_map_t d;
    d["name"] = translate(label);
    d["bind"] = std::string(bind);
    d["type"] = std::string("file");
    d["callback_button"] = translate(">");
    d["size"] = kt::math::vec2<int>(200, -1);
    d["span"] = kt::math::vec2<int>(1, 5);
    d["default"] = std::string();
    return d;
}

std::vector<kt::parameter_map_t>&
imageLayerDescriptors(LayerImage& layer, std::vector<kt::parameter_map_t>& list,
                      const std::function<std::vector<kt::parameter_map_t>()>& extra) {
    if (list.empty()) {
        // The call names the base class on purpose: the virtual one would lead back here through
        // the layer's own override, without end.
        std::vector<kt::parameter_map_t> built = layer.LayerImage::getParameterDescriptors();
        const std::vector<kt::parameter_map_t> own = extra();
        built.insert(built.end(), own.begin(), own.end());
        // Swapped in only when both parts are ready, so an exception in extra leaves the list
        // empty and the next call tries again.
        list.swap(built);
    }
    return list;
}

bool takeDepthMask(const LayerImage& layer, const Image& image, std::unique_ptr<unsigned char[]>& mask) {
    mask.reset(layer.getDepthMask());
    // No mask is a valid answer, and mask stays null. One of 800 by 600 for an image of 400 by 300
    // is freed and refused.
    if (!mask) return true;
    int width = 0, height = 0;
    layer.getProcessingSize(width, height);
    if (width == image.width && height == image.height) return true;
    mask.reset();
    return false;
}

int runSourceStep(
    LayerImage& layer, boost::shared_ptr<Image>& image, int step, int& steps, const std::string& invalidImage,
    const std::function<bool(const boost::shared_ptr<Image>& image, const unsigned char* mask)>& build) {
    layer.m_errorMessage.clear();
    steps = 0;
    if (step == 0) {
        steps = 1;
        layer.startProcess();
        if (!image) layer.Layer::initImageFromViewport(image, false, false, false);
        if (!image || !image->isOk()) {
            layer.m_errorMessage = invalidImage;
            return LayerFailed;
        }
        std::unique_ptr<unsigned char[]> mask;
        if (!takeDepthMask(layer, *image, mask)) {
            layer.m_errorMessage = translate("The depth does not match the image size");
            return LayerFailed;
        }
        // The mask may be null and is freed when this block ends, so build must not keep the
        // pointer. No error text is set here for a failure; it has to come from build.
        if (!build(image, mask.get())) return LayerFailed;
    }
    return layer.combineImage(image, layer.m_layerImage, step, steps);
}

} // namespace limnex
