/*
 * Uses the edges of a source picture as the mask shape for an image of the same size.
 * LayerGradient supplies the edge parameters and getGradient, which fills a separate picture;
 * FilterFunctorMaskImage then reads that picture as it would a mask loaded from a file.
 */
#include "layers/masks/LayerMaskGradient.h"

#include "engine/Translate.h"
#include "layers/masks/LayerMaskImage.h"
#include "params/DescriptorLookup.h"
#include "params/ParameterMapVector.h"

namespace limnex {

std::vector<kt::parameter_map_t> LayerMaskGradient::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerMaskGradient::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        std::vector<kt::parameter_map_t> list = LayerMask::getParameterDescriptors();
        const std::vector<kt::parameter_map_t>& gradient = LayerGradient::getParameterDescriptors();
        list.insert(list.end(), gradient.begin(), gradient.end());
        // The mask always takes the colour channels one by one.
        kt::eraseDescriptorByBind("grayscale", kt::ParameterMapVector(list), "");
        m_parameterDescriptors.swap(list);
    }
    return m_parameterDescriptors;
}

LayerMaskGradient::LayerMaskGradient(int id) : LayerMask(id) {
    m_type = 23;
    makeDefaultParameters(LayerMaskGradient::getParameterDescriptors());
}

// The image serves as both source and target here. Its edges are measured before its alpha is
// written, so the mask does not feed back into the gradient.
int LayerMaskGradient::process(boost::shared_ptr<Image>& image, int step, int& steps) {
    return process(image, image, step, steps);
}

int LayerMaskGradient::process(boost::shared_ptr<Image>& source, boost::shared_ptr<Image>& image, int,
                               int& steps) {
    steps = 1;
    m_errorMessage.clear();
    // An empty image fails here, before processTemplate could capture the view into it. Only the
    // source's sides are tested against 1, since the next check requires the image to have the
    // same ones.
    if (!image || !image->isOk() || !source || !source->isOk() || source->width < 1 || source->height < 1) {
        m_errorMessage = translate("No image to process");
        return LayerFailed;
    }
    // The shape addresses the gradient picture with the target's pixel index.
    if (source->width != image->width || source->height != image->height) {
        m_errorMessage = translate("The image below does not match the image size");
        return LayerFailed;
    }
    // The 8-bit depth has one byte per pixel of the processing size; of another size it is not used.
    const unsigned char* depth = getViewportDepth();
    int width = 0, height = 0;
    getProcessingSize(width, height);
    // A depth of the wrong size does not fail the layer; getGradient is called with null in its
    // place.
    if (width != source->width || height != source->height) depth = nullptr;

    // Must outlive the processTemplate call, since the functor reads these pixels through a raw
    // pointer.
    boost::shared_ptr<Image> gradient;
    if (getGradient(source, depth, nullptr, m_parameters, gradient) == 2 || !gradient || !gradient->isOk()) {
        m_errorMessage = translate("Unable to compute the gradient");
        return LayerFailed;
    }
    return processTemplate<FilterFunctorMaskImage>(image, gradient->data, gradient->channels);
}

} // namespace limnex
